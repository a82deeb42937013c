#include "Listboxex.h"

#include "Palette.h"

#include <QKeyEvent>
#include <QListWidget>

#include <functional>

namespace Quillet {

namespace {
// The size a list has before anything sets it.
constexpr int LIST_WIDTH = 121;
constexpr int LIST_HEIGHT = 97;

void assignItems(QListWidget *list, const QStringList &items)
{
    list->clear();
    list->addItems(items);
}

// A list that reports the current item moved by the keys, as a click would.
// Focus alone marks the first item current without choosing it.
class ListBox : public QListWidget
{
public:
    ListBox(QWidget *parent, std::function<void()> moved)
        : QListWidget(parent)
        , m_moved(std::move(moved))
    {
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const int before = currentRow();
        QListWidget::keyPressEvent(event);
        if (currentRow() != before)
            m_moved();
    }

private:
    std::function<void()> m_moved;
};
} // namespace

TListBoxEx::TListBoxEx(QWidget *parent)
    : TLabelledPanel(parent)
{
    listBox = new ListBox(this, [this] { ClickEvent(listBox); });
    listBox->resize(LIST_WIDTH, LIST_HEIGHT);
    // A click on an item; the index set from code raises nothing.
    connect(listBox, &QListWidget::clicked, this, [this] { ClickEvent(listBox); });
    adoptBox(listBox, false, true);
}

TListBoxEx::~TListBoxEx() = default;

void TListBoxEx::setBoxHeight(int height)
{
    storeBoxHeight(height);
    layOut();
}

void TListBoxEx::setItems(const QStringList &items)
{
    m_items = items;
    assignItems(listBox, m_items);
}

void TListBoxEx::setItemIndex(int index)
{
    itemIndex = index;
    listBox->setCurrentRow(index);
}

void TListBoxEx::Resize()
{
    if (settingObjects)
        return;
    storeBoxHeight(listBox->height());
    const int width = listBox->width();
    setBoxHeight(boxHeightSetting());
    setBoxWidth(width);
}

void TListBoxEx::ClickEvent(QObject *)
{
    setItemIndex(listBox->currentRow());
}

void TListBoxEx::loadItems()
{
    if (!m_items.isEmpty())
        assignItems(listBox, m_items);
}

} // namespace Quillet

namespace Listboxex {

void Register()
{
    Quillet::RegisterComponent(QStringLiteral("Quillet"), QStringLiteral("Quillet::TListBoxEx"),
                               [](QWidget *parent) { return new Quillet::TListBoxEx(parent); });
}

} // namespace Listboxex
