#pragma once

#include "Quilletexport.h"
#include "Tguicominf.h"

class QPainter;
class QPalette;
class QRect;

namespace Quillet {

// One bevel of a panel, drawn as a one-pixel 3D frame.
enum class TBevelCut { bvNone, bvLowered, bvRaised };

// A panel's two bevels: the outer one on its edge, the inner one just inside.
struct PanelBevels {
    TBevelCut inner = TBevelCut::bvNone;
    TBevelCut outer = TBevelCut::bvNone;
    bool operator==(const PanelBevels &) const = default;
};

// The bevels a panel style draws.
QUILLET_EXPORT PanelBevels panelBevels(TPanelStyle style);

// Draws the outer bevel on the edge rectangle and the inner one inside it.
QUILLET_EXPORT void paintPanelBevels(QPainter &painter, const QPalette &colours, QRect edge, PanelBevels bevels);

} // namespace Quillet
