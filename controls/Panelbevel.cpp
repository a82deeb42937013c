#include "Panelbevel.h"

#include <QPainter>
#include <QPalette>
#include <QRect>

namespace Quillet {

PanelBevels panelBevels(int style)
{
    using B = TBevelCut;
    switch (style) {
    case TGUIComInf::psRaised:
        return {B::bvRaised, B::bvNone};
    case TGUIComInf::psLowered:
        return {B::bvLowered, B::bvNone};
    case TGUIComInf::psRaisedRaised:
        return {B::bvRaised, B::bvRaised};
    case TGUIComInf::psRaisedLowered:
        return {B::bvRaised, B::bvLowered};
    case TGUIComInf::psLoweredRaised:
        return {B::bvLowered, B::bvRaised};
    default:
        return {};
    }
}

namespace {

// Light on the top and left of a raised bevel, dark on the bottom and right;
// the other way round for a lowered one.
void paintBevel(QPainter &painter, const QRect &rect, const QPalette &palette, TBevelCut cut)
{
    if (cut == TBevelCut::bvNone || rect.width() < 1 || rect.height() < 1)
        return;
    const QColor light = palette.color(QPalette::Light);
    const QColor dark = palette.color(QPalette::Dark);
    const QColor topLeft = cut == TBevelCut::bvRaised ? light : dark;
    const QColor bottomRight = cut == TBevelCut::bvRaised ? dark : light;
    painter.setPen(topLeft);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
}

} // namespace

void paintPanelBevels(QPainter &painter, const QRect &rect, const QPalette &palette, PanelBevels bevels)
{
    QRect edge = rect;
    if (bevels.outer != TBevelCut::bvNone) {
        paintBevel(painter, edge, palette, bevels.outer);
        edge.adjust(1, 1, -1, -1);
    }
    paintBevel(painter, edge, palette, bevels.inner);
}

} // namespace Quillet
