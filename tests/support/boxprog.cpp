// Shows one message box through the platform's application object on a real
// X display, as the programs show theirs, and reports on standard output:
//   "shown <window id> <button text>|<button text>|..." once the box is up
//   and has the keyboard
//   (window id in decimal, button texts left to right as they read), then
//   "answer <code>" with the Windows answer code once it is answered.
// Arguments: <flags> <text> <caption>; flags in decimal or 0x hex.
#include <platform/Application.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

// Reports the box once it is on the screen, drawn and holding the keyboard:
// input sent before then would reach no box (the modal box runs its own loop).
void reportWhenShown()
{
    QTimer::singleShot(20, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !box->windowHandle() || !box->windowHandle()->isExposed()
            || !box->isActiveWindow())
            return reportWhenShown();
        // Left to right as the button box lays them out.
        QList<QAbstractButton *> buttons = box->findChild<QDialogButtonBox *>()->buttons();
        std::sort(buttons.begin(), buttons.end(), [](QAbstractButton *a, QAbstractButton *b) { return a->x() < b->x(); });
        QStringList texts;
        for (QAbstractButton *button : buttons)
            texts << button->text();
        QGuiApplication::sync(); // the display has drawn it before anyone looks
        say(QStringLiteral("shown %1 %2").arg(box->winId()).arg(texts.join(u'|')));
    });
}

} // namespace

int main(int argc, char *argv[])
{
    platform::Application::prepare(argc, argv);
    QApplication qtApp(argc, argv);
    platform::Application *app = platform::Application::instance();
    if (app->paramCount() != 3) {
        say(QStringLiteral("usage: boxprog <flags> <text> <caption>"));
        return 2;
    }
    bool ok = false;
    const unsigned flags = app->paramStr(1).toUInt(&ok, 0);
    reportWhenShown();
    const int answer = app->messageBox(app->paramStr(2), app->paramStr(3), flags);
    say(QStringLiteral("answer %1").arg(answer));
    return 0;
}
