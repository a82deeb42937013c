#pragma once

#include "Guifont.h"
#include "Quilletexport.h"

#include <QEvent>
#include <QResizeEvent>
#include <QSize>
#include <QSizePolicy>
#include <QWidget>

#include <functional>

namespace Quillet {

// Whether a Qt layout (the widget's parent's, or one nested in it) or a
// splitter gives the widget its geometry.
QUILLET_EXPORT bool placedByLayout(const QWidget *widget);

// Whether a style sheet (the widget's own, an ancestor's or the
// application's) styles the widget.
QUILLET_EXPORT bool styledBySheet(const QWidget *widget);

// Runs layOut once the events being delivered now are done, once however
// often it is asked for until then, and not at all when the control is gone
// by then. Controls inside others run first: a control's layout reads the
// sizes its own controls laid themselves out to.
QUILLET_EXPORT void layOutWhenSettled(QWidget *control, std::function<void()> layOut);

// A control that places its own children and sizes itself around them. A Qt
// layout it sits in learns that size as the control's size hint and minimum
// size hint, and the fixed size policy keeps the layout from stretching it:
// a laid-out form shows every control whole and apart. Until its first layout
// pass (a radio box without choices, say) it hints the size it was given
// before a layout or splitter took it, and keeps that size there. Base is the
// widget class the control derives from.
//
// When the font the control inherits changes (its form's, the
// application's), the control lays itself out again, as the same control
// built with that font would be; its own font settings keep what they set.
// So does a font a style sheet gives it, once its children have theirs too.
template <class Base>
class QUILLET_EXPORT SelfSizing : public Base
{
public:
    QSize sizeHint() const override { return m_laidOut.isValid() ? m_laidOut : givenSize(); }
    QSize minimumSizeHint() const override { return sizeHint(); }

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
        if (event->type() != QEvent::FontChange || m_applyingSettings)
            return;
        fontChanged();
        // A style sheet gives each widget its font on its own, the control
        // before its children, whose font its layout reads.
        if (styledBySheet(this))
            layOutWhenSettled(this, [this] { fontChanged(); });
    }
    void resizeEvent(QResizeEvent *event) override
    {
        Base::resizeEvent(event);
        if (!placedByLayout(this))
            m_given = this->size();
    }

private:
    // A layout asks for the hint before it first places the control: the
    // size the control has then is the one it was given.
    QSize givenSize() const
    {
        if (!m_given.isValid() || !placedByLayout(this))
            m_given = this->size();
        return m_given;
    }

    QSize m_laidOut;
    mutable QSize m_given;
    bool m_applyingSettings = false;
};

} // namespace Quillet
