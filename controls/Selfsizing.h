#pragma once

#include "Guifont.h"
#include "Quilletexport.h"

#include <QEvent>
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
//
// When the font the control inherits changes (its form's, the
// application's), the control lays itself out again, as the same control
// built with that font would be; its own font settings keep what they set.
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
    bool hasLaidOut() const { return m_laidOut.isValid(); }

    // The control's font settings go into its own font. The setters that
    // change them lay the control out themselves afterwards.
    void applyFontSettings(const GuiFont &settings)
    {
        m_applyingSettings = true;
        applyGuiFont(this, settings);
        m_applyingSettings = false;
    }
    // Lays the control out for the font it now shows. Its children have
    // their new font already: Qt tells them before their parent.
    virtual void fontChanged() = 0;

    void changeEvent(QEvent *event) override
    {
        Base::changeEvent(event);
        if (event->type() == QEvent::FontChange && !m_applyingSettings)
            fontChanged();
    }

private:
    QSize m_laidOut;
    bool m_applyingSettings = false;
};

} // namespace Quillet
