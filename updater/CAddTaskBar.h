#pragma once

#include <QObject>
#include <QWidget>

#include <functional>

namespace Nimbrel {

class TAdvancedMessageBox;

// A form event handler, called with the form as sender.
using TNotifyEvent = std::function<void(QObject *sender)>;

// A record the message-box form holds for its whole life: the form, its window
// handle, and the activation, deactivation and destruction handlers it hands
// back to the form when it is restored (none are ever saved, so restoring
// leaves the form without them).
class CAddTaskBar
{
public:
    // Takes the form's window handle, which creates its window.
    explicit CAddTaskBar(TAdvancedMessageBox *control);
    ~CAddTaskBar();
    CAddTaskBar(const CAddTaskBar &) = delete;
    CAddTaskBar &operator=(const CAddTaskBar &) = delete;

    void Restore();

    TAdvancedMessageBox *control = nullptr; // not owned
    WId handle = 0;
    TNotifyEvent savedOnActivate;
    TNotifyEvent savedOnDeactivate;
    TNotifyEvent savedOnDestroy;
};

} // namespace Nimbrel
