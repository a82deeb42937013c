#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// Top-level windows of other programs on the X display named by DISPLAY.
// Without a display (DISPLAY unset, or the server does not answer) there are
// no windows: lists are empty and actions return false.
namespace platform {

// An X window id; 0 is no window.
using WindowId = quint32;

struct WindowInfo {
    WindowId id = 0;
    qint64 pid = 0;       // from _NET_WM_PID; 0 when the program did not set it
    bool visible = false; // mapped with all its ancestors, or minimised by a window manager
    WindowId owner = 0;   // WM_TRANSIENT_FOR, 0 when it has none
    QString title;

    bool operator==(const WindowInfo &) const = default;
};

// Top-level windows in stacking order, topmost first; pid 0 lists every program's.
// Under a reparenting window manager the program's own window inside each frame
// is listed, not the frame.
QList<WindowInfo> topLevelWindows(qint64 pid = 0);

// The visible dialog that `window` owns, directly or through other dialogs, and
// that is not itself blocked by a dialog of its own; the topmost when there are
// several. 0 when there is none.
WindowId enabledPopup(WindowId window);

// Raises the window and gives it the input focus as far as the display allows.
bool bringToFront(WindowId window);

// Asks the window to close, as the close box of a window manager would
// (WM_DELETE_WINDOW). False when the window does not take that request.
bool closeWindowPolitely(WindowId window);

} // namespace platform
