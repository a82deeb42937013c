#include "QtMessageBox.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace platform {

namespace {

QMessageBox::StandardButton standardButton(int answer)
{
    switch (answer) {
    case mb::IDOK:
        return QMessageBox::Ok;
    case mb::IDCANCEL:
        return QMessageBox::Cancel;
    case mb::IDABORT:
        return QMessageBox::Abort;
    case mb::IDRETRY:
        return QMessageBox::Retry;
    case mb::IDIGNORE:
        return QMessageBox::Ignore;
    case mb::IDYES:
        return QMessageBox::Yes;
    case mb::IDNO:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon icon(unsigned flags)
{
    switch (flags & mb::MB_ICONMASK) {
    case mb::MB_ICONHAND:
        return QMessageBox::Critical;
    case mb::MB_ICONQUESTION:
        return QMessageBox::Question;
    case mb::MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case mb::MB_ICONASTERISK:
        return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// A box whose buttons hold no Cancel and are more than one (Yes/No,
// Abort/Retry/Ignore) has no answer for Escape or the close box, as on
// Windows; Qt would otherwise take the No button for it.
class Box : public QMessageBox
{
public:
    Box(Icon icon, const QString &caption, const QString &text, QWidget *owner)
        : QMessageBox(icon, caption, text, NoButton, owner)
    {
        // An answered box takes no more input: a busy program still holds the
        // keys and clicks that came after the one that answered it (Return
        // behind Escape or the close box), and those would press another button.
        connect(this, &QDialog::finished, this, [this] { setEnabled(false); });
    }
    bool escapeAnswers = true;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!escapeAnswers && event->matches(QKeySequence::Cancel))
            return event->accept();
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent *event) override
    {
        if (!escapeAnswers)
            return event->ignore();
        QMessageBox::closeEvent(event);
    }
};

} // namespace

int QtMessageBox::show(QWidget *owner, const QString &text, const QString &caption, unsigned flags)
{
    Box box(icon(flags), caption, text, owner);
    const QList<int> answers = buttonAnswers(flags);
    for (int answer : answers)
        box.addButton(standardButton(answer));
    box.setDefaultButton(standardButton(defaultAnswer(flags)));
    // A box with a Cancel button answers Escape and the close box with Cancel;
    // a single OK button answers them with OK, as on Windows.
    if (answers.contains(mb::IDCANCEL))
        box.setEscapeButton(standardButton(mb::IDCANCEL));
    else if (answers.size() == 1)
        box.setEscapeButton(standardButton(answers.first()));
    else
        box.escapeAnswers = false;
    // The modality first: setting it gives the box its window flags anew,
    // which would drop staying on top.
    box.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    if (flags & (mb::MB_TOPMOST | mb::MB_SYSTEMMODAL))
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();

    QAbstractButton *clicked = box.clickedButton();
    if (!clicked) // ended without a button, by the program rather than a person
        return answers.contains(mb::IDCANCEL) ? int(mb::IDCANCEL) : answers.last();
    const auto pressed = box.standardButton(clicked);
    for (int answer : answers)
        if (standardButton(answer) == pressed)
            return answer;
    return answers.first();
}

} // namespace platform
