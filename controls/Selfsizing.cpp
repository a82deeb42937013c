#include "Selfsizing.h"

#include <QLayout>
#include <QSplitter>

namespace Quillet {

namespace {

// Whether the layout holds the widget, itself or in a nested layout.
bool holds(const QLayout *layout, const QWidget *widget)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget || (item->layout() && holds(item->layout(), widget)))
            return true;
    }
    return false;
}

} // namespace

bool placedByLayout(const QWidget *widget)
{
    const QWidget *parent = widget->isWindow() ? nullptr : widget->parentWidget();
    if (!parent)
        return false;
    if (qobject_cast<const QSplitter *>(parent))
        return true;
    return parent->layout() && holds(parent->layout(), widget);
}

} // namespace Quillet
