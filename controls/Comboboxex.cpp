#include "Comboboxex.h"

#include "Palette.h"

#include <QComboBox>
#include <QStandardItemModel>

namespace Quillet {

namespace {
// The size a drop-down list has before anything sets it.
constexpr int COMBO_WIDTH = 145;
constexpr int COMBO_HEIGHT = 20;

// A drop-down list shows no item after its items were replaced.
void assignItems(QComboBox *combo, const QStringList &items)
{
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(-1);
}
} // namespace

TComboBoxEx::TComboBoxEx(QWidget *parent)
    : TLabelledPanel(parent)
{
    comboBox = new QComboBox(this);
    comboBox->setEditable(false);
    comboBox->resize(COMBO_WIDTH, COMBO_HEIGHT);
    // Only the user's choices; setting the index from code raises nothing.
    connect(comboBox, &QComboBox::activated, this, [this] { ChangeEvent(comboBox); });
    adoptBox(comboBox, true, false);

    extendedComboBox = new QComboBox;
    ItemsEx = qobject_cast<QStandardItemModel *>(extendedComboBox->model());
}

TComboBoxEx::~TComboBoxEx()
{
    delete extendedComboBox;
}

void TComboBoxEx::setItems(const QStringList &items)
{
    m_items = items;
    assignItems(comboBox, m_items);
}

void TComboBoxEx::setItemIndex(int index)
{
    itemIndex = index;
    comboBox->setCurrentIndex(index);
}

void TComboBoxEx::ChangeEvent(QObject *)
{
    setItemIndex(comboBox->currentIndex());
}

void TComboBoxEx::loadItems()
{
    if (!m_items.isEmpty())
        assignItems(comboBox, m_items);
}

} // namespace Quillet

namespace Comboboxex {

void Register()
{
    Quillet::RegisterComponent(QStringLiteral("Quillet"), QStringLiteral("QComboBox"),
                               [](QWidget *parent) { return new QComboBox(parent); });
    Quillet::RegisterComponent(QStringLiteral("Quillet"), QStringLiteral("Quillet::TComboBoxEx"),
                               [](QWidget *parent) { return new Quillet::TComboBoxEx(parent); });
}

} // namespace Comboboxex
