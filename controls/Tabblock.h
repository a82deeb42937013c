#pragma once

#include "Quilletexport.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace Quillet {

// Makes a control that builds its own focusable controls (a radio box's
// choices, a selector's levels) one stop in its window's tab order, the way Qt
// keeps its own compound widgets (a spin box, a date edit): the control's
// focus proxy is one of its children, and the controls it builds stay right
// behind it in the window's focus chain. QWidget::setTabOrder, and with it the
// tab stops a form writes (Designer, uic, QUiLoader), then moves the control
// with everything it holds, and Designer numbers it. Tab into the control goes
// to its stop; the control itself never holds the focus.
//
// Made in the control's constructor before any other child: the head it makes
// must be the control's first child, as Qt puts a compound widget right before
// its first child in the focus chain whenever its focus proxy changes.
class QUILLET_EXPORT TabBlock
{
public:
    explicit TabBlock(QWidget *control);
    Q_DISABLE_COPY_MOVE(TabBlock)

    // The child that holds the control's place in the focus chain, and the
    // control's stop while no control it built holds it. Invisible; it takes
    // no click and passes every key on to the control.
    QWidget *head() const { return m_head; }
    // Whether Tab stops at the head itself (a selector whose first level has
    // a choice); otherwise only the stop set below is reached.
    void setHeadIsStop(bool on);
    // Where Tab into the control goes: `stop`, or the head when null. A
    // control its owner took out of the tab order (Qt::NoFocus) gets none.
    void setStop(QWidget *stop);
    QWidget *stop() const;
    // Puts the controls, in this order, right behind the head (those that
    // take no focus at all are left where they are).
    void keep(const QList<QWidget *> &controls);

private:
    QPointer<QWidget> m_control;
    QPointer<QWidget> m_head;
    // Made right after the head and never moved: every control kept lies
    // between the two, so a control still to be put there always has one
    // that can take the focus before it (Qt leaves a control in place when
    // the nearest such one before it is already the one it should follow).
    QPointer<QWidget> m_tail;
};

// Ends the block a control that stands in for one of its children (its focus
// proxy) makes in its window's focus chain, for a control without a TabBlock:
// a hidden child that takes the focus by a click alone, made after the
// control's other children. QWidget::setTabOrder moves such a control with
// its children only up to the last of them that takes the focus; the rest
// stay where they were, and one passing the focus on to the proxy (a list's
// viewport does) becomes a stop Shift+Tab finds there. Made when the control
// has made its children.
QUILLET_EXPORT void endTabBlock(QWidget *control);

} // namespace Quillet
