#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace platform {

// Windows message-box flag values and answer codes; callers keep speaking them
// so the flag sums in the dialogs' texts stay recognisable.
namespace mb {
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0xF,

    MB_ICONHAND = 0x10,
    MB_ICONSTOP = MB_ICONHAND,
    MB_ICONERROR = MB_ICONHAND,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = MB_ICONEXCLAMATION,
    MB_ICONASTERISK = 0x40,
    MB_ICONINFORMATION = MB_ICONASTERISK,
    MB_ICONMASK = 0xF0,

    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_DEFMASK = 0xF00,

    MB_APPLMODAL = 0x0000,
    MB_SYSTEMMODAL = 0x1000,
    MB_TASKMODAL = 0x2000,

    MB_SETFOREGROUND = 0x10000,
    MB_TOPMOST = 0x40000,
};

enum : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};
} // namespace mb

// Shows one message box and returns the Windows answer code of the button pressed.
class MessageBoxService
{
public:
    virtual ~MessageBoxService() = default;
    virtual int show(QWidget *owner, const QString &text, const QString &caption, unsigned flags) = 0;
    // True when the service answers in place of a person for a whole program
    // run (recorded boxes, or a run without a screen): a dialog of the
    // program's own that waits for an answer then asks through the service,
    // since nobody could answer the dialog itself.
    virtual bool answersForPerson() const { return false; }

    // Answer of the default button for the flags' button set (what Enter would give).
    static int defaultAnswer(unsigned flags);
    // Answer codes of the buttons for the flags' button set, left to right.
    static QList<int> buttonAnswers(unsigned flags);
};

// The service the application object uses. Never null: a Qt box unless replaced.
MessageBoxService &messageBoxService();
// Replaces the service (tests install a scripted one); nullptr restores the Qt box.
void setMessageBoxService(MessageBoxService *service);
// For the programs: while they run without a screen (the offscreen or minimal
// platform), boxes that would be Qt boxes go to standard error and are answered
// as declined (ConsoleMessageBox). Recorded boxes and a replaced service win.
void setConsoleBoxesWithoutScreen(bool on);

} // namespace platform
