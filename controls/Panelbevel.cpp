/*
 * Maps a panel style to its outer and inner bevels and paints them as nested one-pixel frames.
 * paintPanelBevels hands its own copy of the edge rectangle to drawBevel twice, outer first, so
 * each bevel shrinks it for the next.
 */
#include "Panelbevel.h"

#include <QPainter>
#include <QPalette>
#include <QRect>

namespace Quillet {

namespace {

// Draws one bevel on the rectangle's edge and shrinks the rectangle past it.
void drawBevel(QPainter &painter, const QPalette &colours, QRect &rect, TBevelCut cut)
{
    if (cut == TBevelCut::bvNone)
        return;
    const QColor light = colours.color(QPalette::Light);
    const QColor dark = colours.color(QPalette::Dark);
    // A raised bevel is light on top and left and dark on bottom and right; a lowered one swaps
    // the two colours.
    const QColor topLeft = cut == TBevelCut::bvRaised ? light : dark;
    const QColor bottomRight = cut == TBevelCut::bvRaised ? dark : light;
    painter.setPen(topLeft);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
    // With an outer bevel on a 10x10 edge at (0,0), the inner bevel is drawn on 8x8 at (1,1).
    rect.adjust(1, 1, -1, -1);
}

} // namespace

PanelBevels panelBevels(TPanelStyle style)
{
    using enum TBevelCut;
    switch (style) {
    case TGUIComInf::psNormal:
        return {bvNone, bvNone};
    case TGUIComInf::psRaised:
        return {bvRaised, bvNone};
    case TGUIComInf::psLowered:
        return {bvLowered, bvNone};
    case TGUIComInf::psRaisedRaised:
        return {bvRaised, bvRaised};
    case TGUIComInf::psRaisedLowered:
        return {bvRaised, bvLowered};
    case TGUIComInf::psLoweredRaised:
        return {bvLowered, bvRaised};
    }
    // A style value outside the listed cases draws no bevel.
    return {};
}

void paintPanelBevels(QPainter &painter, const QPalette &colours, QRect edge, PanelBevels bevels)
{
    // An outer bvNone returns before shrinking, so the inner bevel then lies on the edge itself.
    drawBevel(painter, colours, edge, bevels.outer);
    drawBevel(painter, colours, edge, bevels.inner);
}

} // namespace Quillet
