/*
 * Holds a message-box form and its window handle, and Restore writes the saved handlers back to
 * the form and forgets it.
 */
#include "CAddTaskBar.h"

#include "Tadvancedmessagebox.h"

namespace Nimbrel {

CAddTaskBar::CAddTaskBar(TAdvancedMessageBox *control)
    : control(control)
    , handle(control ? control->winId() : 0)
{
}

CAddTaskBar::~CAddTaskBar()
{
    Restore();
}

void CAddTaskBar::Restore()
{
    // Restore nulls control, so a second call, such as the destructor's, does nothing.
    if (!control)
        return;
    control->OnActivate = savedOnActivate;
    control->OnDeactivate = savedOnDeactivate;
    control->OnDestroy = savedOnDestroy;
    savedOnActivate = nullptr;
    savedOnDeactivate = nullptr;
    savedOnDestroy = nullptr;
    handle = 0;
    control = nullptr;
}

} // namespace Nimbrel
