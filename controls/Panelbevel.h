#pragma once

#include "Tguicominf.h"

class QPainter;
class QPalette;
class QRect;

namespace Quillet {

// One bevel of a panel: none, sunk in or standing out.
enum class TBevelCut { bvNone, bvLowered, bvRaised };

// A panel's two bevels: the outer one at its edge, the inner one just inside.
struct PanelBevels {
    TBevelCut inner = TBevelCut::bvNone;
    TBevelCut outer = TBevelCut::bvNone;
    bool operator==(const PanelBevels &) const = default;
};

// The bevels a panel style stands for; a number that names no style gives none.
PanelBevels panelBevels(int style);

// Paints the bevels, one pixel each, the outer one on the edge of `rect`.
void paintPanelBevels(QPainter &painter, const QRect &rect, const QPalette &palette, PanelBevels bevels);

} // namespace Quillet
