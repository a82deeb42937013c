/*
 * Backs the self-sizing controls: it tells whether a layout or splitter places a widget, whether a
 * style sheet styles it, and keeps one shared queue of deferred layout passes. layOutWhenSettled
 * queues at most one pass per control and posts a single queued call when the queue was empty.
 * layOutPending then takes the whole queue and runs it deepest control first, skipping controls
 * destroyed meanwhile.
 */
#include "Selfsizing.h"

#include <QApplication>
#include <QLayout>
#include <QList>
#include <QPointer>
#include <QSplitter>
#include <QStyle>

#include <algorithm>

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

struct PendingLayout {
    QPointer<QWidget> control;
    std::function<void()> layOut;
};

QList<PendingLayout> &pendingLayouts()
{
    static QList<PendingLayout> pending;
    return pending;
}

int depthOf(const QWidget *widget)
{
    int depth = 0;
    for (; widget; widget = widget->parentWidget())
        ++depth;
    return depth;
}

void layOutPending()
{
    QList<PendingLayout> due;
    // Emptying the shared queue first lets a pass that asks again start a fresh queue and post a
    // new call.
    due.swap(pendingLayouts());
    // Deepest first: a control at depth 4 runs before its parent at depth 3, and equal depths keep
    // request order.
    std::stable_sort(due.begin(), due.end(), [](const PendingLayout &a, const PendingLayout &b) {
        return depthOf(a.control) > depthOf(b.control);
    });
    for (const PendingLayout &pending : std::as_const(due))
        if (pending.control)
            pending.layOut();
}

} // namespace

bool styledBySheet(const QWidget *widget)
{
    return widget->style()->inherits("QStyleSheetStyle");
}

void layOutWhenSettled(QWidget *control, std::function<void()> layOut)
{
    QList<PendingLayout> &pending = pendingLayouts();
    // A repeat request keeps the first queued layOut.
    for (const PendingLayout &waiting : std::as_const(pending))
        if (waiting.control == control)
            return;
    if (pending.isEmpty())
        QMetaObject::invokeMethod(qApp, &layOutPending, Qt::QueuedConnection);
    pending.append({control, std::move(layOut)});
}

bool placedByLayout(const QWidget *widget)
{
    // A window is never placed by its parent's layout.
    const QWidget *parent = widget->isWindow() ? nullptr : widget->parentWidget();
    if (!parent)
        return false;
    if (qobject_cast<const QSplitter *>(parent))
        return true;
    return parent->layout() && holds(parent->layout(), widget);
}

} // namespace Quillet
