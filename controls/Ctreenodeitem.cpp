#include "Ctreenodeitem.h"

#include "Quilletconsts.h"

#include <QTreeWidgetItem>
#include <QVariant>

#include <algorithm>

namespace {
// The node data role that carries the record's address.
constexpr int RecordRole = Qt::UserRole + 1;
}

CTreeNodeItem::CTreeNodeItem() = default;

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
    if (index < 0)
        return;
    if (lineVals) {
        // One letter of its own: every letter becomes a text of its own.
        QStringList texts(LETTER_COUNT);
        for (int i = 0; i < LETTER_COUNT; ++i)
            texts[i] = getVal(char('a' + i));
        lineVals.reset();
        vals = std::move(texts);
    }
    if (vals.isEmpty())
        vals.resize(LETTER_COUNT);
    vals[index] = text;
}

QString CTreeNodeItem::getVal(char letter) const
{
    const int index = letterIndex(letter);
    if (index < 0)
        return QString();
    if (lineVals) {
        const Slice &slice = lineVals->slices[index];
        return slice.from < 0 ? QString() : lineVals->text.mid(slice.from, slice.length);
    }
    return index < vals.size() ? vals.at(index) : QString();
}

void CTreeNodeItem::setVals(QStringList values)
{
    lineVals.reset();
    if (std::all_of(values.cbegin(), values.cend(), [](const QString &value) { return value.isEmpty(); })) {
        vals.clear();
        return;
    }
    values.resize(LETTER_COUNT);
    vals = std::move(values);
}

void CTreeNodeItem::setValSlices(const QString &text, const Slices &slices)
{
    vals.clear();
    if (std::all_of(slices.cbegin(), slices.cend(), [](const Slice &slice) { return slice.from < 0; })) {
        lineVals.reset();
        return;
    }
    lineVals = std::make_unique<LineVals>(LineVals{text, slices});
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
    if (node->type() == Node::Type)
        return static_cast<const Node *>(node)->record;
    return reinterpret_cast<CTreeNodeItem *>(node->data(0, RecordRole).value<quintptr>());
}

void CTreeNodeItem::attachTo(QTreeWidgetItem *node)
{
    if (node->type() == Node::Type) {
        static_cast<Node *>(node)->record = this;
        return;
    }
    node->setData(0, RecordRole, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
}
