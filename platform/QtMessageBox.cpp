#include "QtMessageBox.h"

#include <QAbstractButton>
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

} // namespace

int QtMessageBox::show(QWidget *owner, const QString &text, const QString &caption, unsigned flags)
{
    QMessageBox box(icon(flags), caption, text, QMessageBox::NoButton, owner);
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
    if (flags & (mb::MB_TOPMOST | mb::MB_SYSTEMMODAL))
        box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.setWindowModality(owner ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();

    QAbstractButton *clicked = box.clickedButton();
    if (!clicked) // closed without a button: only possible when Escape has no button
        return answers.contains(mb::IDCANCEL) ? int(mb::IDCANCEL) : answers.last();
    const auto pressed = box.standardButton(clicked);
    for (int answer : answers)
        if (standardButton(answer) == pressed)
            return answer;
    return answers.first();
}

} // namespace platform
