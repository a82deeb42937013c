#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A real window manager (openbox) on the X display named by DISPLAY, for tests
// of what a person does through one: new windows take the keyboard focus,
// Alt+F4 and the close box ask the focused window to close. It runs with the
// distribution's settings, writes nothing outside a temporary folder and dies
// with the test.
class WindowManager
{
public:
    WindowManager() = default;
    ~WindowManager();
    WindowManager(const WindowManager &) = delete;
    WindowManager &operator=(const WindowManager &) = delete;

    // True once it manages the display; false, with skipReason() set, when it
    // is not installed or did not take the display over.
    bool start();
    QString skipReason() const { return m_skipReason; }

private:
    QProcess m_process;
    QTemporaryDir m_home;
    QString m_skipReason;
};

} // namespace testsupport
