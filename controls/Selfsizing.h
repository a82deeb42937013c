#pragma once

#include "Quilletexport.h"

#include <QSize>
#include <QSizePolicy>
#include <QWidget>

namespace Quillet {

// A control that places its own children and sizes itself around them. A Qt
// layout it sits in learns that size as the control's size hint and minimum
// size hint, and the fixed size policy keeps the layout from stretching it:
// a laid-out form shows every control whole and apart. Until its first layout
// pass the control hints as its base class does. Base is the widget class the
// control derives from.
template <class Base>
class QUILLET_EXPORT SelfSizing : public Base
{
public:
    QSize sizeHint() const override { return m_laidOut.isValid() ? m_laidOut : Base::sizeHint(); }
    QSize minimumSizeHint() const override { return m_laidOut.isValid() ? m_laidOut : Base::minimumSizeHint(); }

protected:
    explicit SelfSizing(QWidget *parent)
        : Base(parent)
    {
        this->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // The control's layout pass ends here with the size it laid itself out to;
    // a layout holding the control is told when that size changed.
    void fitLaidOutSize(const QSize &size)
    {
        this->resize(size);
        if (size == m_laidOut)
            return;
        m_laidOut = size;
        this->updateGeometry();
    }

private:
    QSize m_laidOut;
};

} // namespace Quillet
