#include "MessageBox.h"

#include "QtMessageBox.h"
#include "RecordedMessageBox.h"

namespace platform {

namespace {
MessageBoxService *g_service = nullptr;
}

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
    const int index = int((flags & mb::MB_DEFMASK) >> 8);
    return answers.value(index, answers.first());
}

MessageBoxService &messageBoxService()
{
    if (g_service)
        return *g_service;
    static MessageBoxService *const recorded = RecordedMessageBox::fromEnvironment();
    if (recorded)
        return *recorded;
    static QtMessageBox qtBox;
    return qtBox;
}

void setMessageBoxService(MessageBoxService *service)
{
    g_service = service;
}

} // namespace platform
