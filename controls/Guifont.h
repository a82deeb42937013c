#pragma once

#include "Quilletconsts.h"
#include "Quilletexport.h"

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

namespace Quillet {

// The font settings the controls publish (GUIFontSize, GUIFontColor, ...).
struct GuiFont {
    int size = DEFAULT_FONT_SIZE;
    QColor color = DEFAULT_FONT_COLOR;
    QString name = DEFAULT_FONT_NAME;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};

// Copies the settings into the widget's font and text colour, which its
// children inherit. A size of 0 or below keeps the font's own size;
// disabled children keep the style's grey.
QUILLET_EXPORT void applyGuiFont(QWidget *widget, const GuiFont &settings);

// Sizes a label to its text in the font it shows now. Qt measures a label
// that never had a text once, and keeps that size whatever its font does.
QUILLET_EXPORT void fitLabelToFont(QLabel *label);

} // namespace Quillet
