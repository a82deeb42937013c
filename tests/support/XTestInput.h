#pragma once

#include <platform/Windows.h>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

struct xcb_connection_t;

namespace testsupport {

// Real pointer and key input on the X display named by DISPLAY, through the
// server's XTEST extension: what a person's mouse and keyboard would send to
// another program's windows.
class XTestInput
{
public:
    XTestInput();
    ~XTestInput();
    XTestInput(const XTestInput &) = delete;
    XTestInput &operator=(const XTestInput &) = delete;

    // False, with skipReason() set, when there is no display or no XTEST.
    bool isValid() const { return m_connection != nullptr; }
    QString skipReason() const { return m_skipReason; }

    // Where the window lies on the screen; empty when it is gone.
    QRect geometry(platform::WindowId window) const;
    // The window's _NET_WM_STATE, as atom names ("_NET_WM_STATE_ABOVE", ...):
    // what a window manager keeps it in (above others, modal, ...).
    QStringList windowStates(platform::WindowId window) const;
    // The top-level window that holds the keyboard focus; 0 when none does.
    platform::WindowId focusWindow() const;
    // Whether the keyboard focus is in `window` or in a window inside it; also
    // under a window manager, whose frames hold the programs' windows.
    bool hasFocus(platform::WindowId window) const;
    // What the screen shows in `area`, as a person sees it; null on failure.
    QImage grab(const QRect &area) const;
    // Moves the pointer to `pos` (screen coordinates) and clicks the left button.
    bool click(QPoint pos);
    // Moves the pointer over `pos`, then presses and releases the key of `keysym`,
    // with the key of `modifierKeysym` (Alt_L, ...) held down when it is not 0.
    bool keyClick(QPoint pos, quint32 keysym, quint32 modifierKeysym = 0);
    // Asks the window manager to close `window`, as its close box or a task
    // bar does (_NET_CLOSE_WINDOW to the root window).
    bool requestClose(platform::WindowId window);

private:
    bool fake(quint8 type, quint8 detail, QPoint pos = {});
    // The key code that types `keysym`; 0 when the keyboard has none.
    quint8 keycode(quint32 keysym) const;

    struct Disconnect {
        void operator()(xcb_connection_t *connection) const;
    };
    std::unique_ptr<xcb_connection_t, Disconnect> m_connection;
    quint32 m_root = 0;
    QString m_skipReason;
};

} // namespace testsupport
