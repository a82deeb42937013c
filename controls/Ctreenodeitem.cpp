#include "Ctreenodeitem.h"

#include "Quilletconsts.h"

#include <QTreeWidgetItem>
#include <QVariant>

namespace {
// The node data role that carries the record's address.
constexpr int RecordRole = Qt::UserRole + 1;
}

CTreeNodeItem::CTreeNodeItem()
    : vals(LETTER_COUNT, QString())
{
}

CTreeNodeItem::~CTreeNodeItem() = default;

int CTreeNodeItem::letterIndex(char letter)
{
    if (letter >= 'a' && letter <= 'z')
        return letter - 'a';
    if (letter >= 'A' && letter <= 'Z')
        return letter - 'A';
    return -1;
}

void CTreeNodeItem::setVal(char letter, const QString &text)
{
    const int index = letterIndex(letter);
    if (index >= 0)
        vals[index] = text;
}

QString CTreeNodeItem::getVal(char letter) const
{
    const int index = letterIndex(letter);
    return index >= 0 ? vals.at(index) : QString();
}

void CTreeNodeItem::setUnavailableList(const QString &text)
{
    if (text.isEmpty())
        return;
    if (!unavailableList)
        unavailableList = std::make_unique<QStringList>();
    if (!text.contains(Quillet::StructText::COMMA)) {
        unavailableList->append(text);
        return;
    }
    unavailableList->append(text.split(Quillet::StructText::COMMA, Qt::SkipEmptyParts));
}

CTreeNodeItem *CTreeNodeItem::fromNode(const QTreeWidgetItem *node)
{
    if (!node)
        return nullptr;
    return reinterpret_cast<CTreeNodeItem *>(node->data(0, RecordRole).value<quintptr>());
}

void CTreeNodeItem::attachTo(QTreeWidgetItem *node)
{
    node->setData(0, RecordRole, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
}
