/*
 * Copies a GuiFont's settings onto a widget's font and text colours, and makes a label measure
 * itself again after its font changed.
 */
#include "Guifont.h"

#include <QLabel>
#include <QWidget>

namespace Quillet {

void applyGuiFont(QWidget *widget, const GuiFont &settings)
{
    QFont font = widget->font();
    if (settings.size > 0)
        font.setPointSize(settings.size);
    font.setFamily(settings.name);
    font.setBold(settings.bold);
    font.setItalic(settings.italic);
    font.setUnderline(settings.underline);
    font.setStrikeOut(settings.strikeOut);
    widget->setFont(font);

    QPalette colours = widget->palette();
    // Only the active and inactive groups get the colour, so the disabled group keeps the style's
    // own colour.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::WindowText, settings.color);
        colours.setColor(group, QPalette::Text, settings.color);
    }
    widget->setPalette(colours);
}

void fitLabelToFont(QLabel *label)
{
    if (!label)
        return;
    // Setting the indent, even to the same value, has the label measure
    // itself anew.
    label->setIndent(label->indent());
    label->adjustSize();
}

} // namespace Quillet
