/*
 * Chooses the service that shows message boxes (an installed one, then a recorded one, then a
 * console one when asked for and no screen exists, else a Qt box) and maps flag bits to the
 * buttons' answer codes.
 */
#include "MessageBox.h"

#include "ConsoleMessageBox.h"
#include "QtMessageBox.h"
#include "RecordedMessageBox.h"

#include <QGuiApplication>

namespace platform {

namespace {
MessageBoxService *g_service = nullptr;
bool g_consoleWithoutScreen = false;

// Nobody sees a box on these platforms; a modal one would wait for ever.
bool runsWithoutScreen()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return true;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}
} // namespace

QList<int> MessageBoxService::buttonAnswers(unsigned flags)
{
    using namespace mb;
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

int MessageBoxService::defaultAnswer(unsigned flags)
{
    const QList<int> answers = buttonAnswers(flags);
    // The default-button bits become a 0-based index: MB_YESNO|MB_DEFBUTTON2 (0x100) gives 1, so
    // IDNO; an index past the buttons, such as MB_DEFBUTTON3 with MB_OK, falls back to the first
    // answer.
    const int index = int((flags & mb::MB_DEFMASK) >> 8);
    return answers.value(index, answers.first());
}

MessageBoxService &messageBoxService()
{
    if (g_service)
        return *g_service;
    // Looked up once, on the first call that gets this far; later changes to the environment are
    // not seen.
    static MessageBoxService *const recorded = RecordedMessageBox::fromEnvironment();
    if (recorded)
        return *recorded;
    if (g_consoleWithoutScreen && runsWithoutScreen()) {
        static ConsoleMessageBox console;
        return console;
    }
    static QtMessageBox qtBox;
    return qtBox;
}

void setMessageBoxService(MessageBoxService *service)
{
    g_service = service;
}

void setConsoleBoxesWithoutScreen(bool on)
{
    g_consoleWithoutScreen = on;
}

} // namespace platform
