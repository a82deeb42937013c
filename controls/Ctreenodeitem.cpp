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

CTreeNodeItem::Extra &CTreeNodeItem::extraData()
{
    if (!extra) {
        extra = std::make_unique<Extra>();
        extra->alignStyle = extra->inputStyle = QStringLiteral("0");
    }
    return *extra;
}

void CTreeNodeItem::setId(const QString &text)
{
    if (extra || !text.isEmpty())
        extraData().id = text;
}

void CTreeNodeItem::setInputValUnit(const QString &text)
{
    if (extra || !text.isEmpty())
        extraData().inputValUnit = text;
}

void CTreeNodeItem::setDefaultVal(const QString &text)
{
    if (extra || !text.isEmpty())
        extraData().defaultVal = text;
}

void CTreeNodeItem::setAlignStyle(const QString &text)
{
    extraData().alignStyle = text;
}

QString CTreeNodeItem::getAlignStyle() const
{
    return extra ? extra->alignStyle : QStringLiteral("0");
}

void CTreeNodeItem::setInputStyle(const QString &text)
{
    extraData().inputStyle = text;
}

QString CTreeNodeItem::getInputStyle() const
{
    return extra ? extra->inputStyle : QStringLiteral("0");
}

void CTreeNodeItem::setVal(char letter, const QString &text)
{
    const int index = letterIndex(letter);
    if (index < 0)
        return;
    if (valFrom >= 0) {
        // One letter of its own: every letter becomes a text of its own.
        QStringList texts(LETTER_COUNT);
        for (int i = 0; i < LETTER_COUNT; ++i)
            texts[i] = getVal(char('a' + i));
        valText.clear();
        valFrom = -1;
        extraData().vals = std::move(texts);
    }
    QStringList &vals = extraData().vals;
    if (vals.isEmpty())
        vals.resize(LETTER_COUNT);
    vals[index] = text;
}

QString CTreeNodeItem::getVal(char letter) const
{
    const int index = letterIndex(letter);
    if (index < 0)
        return QString();
    if (valFrom >= 0) {
        const QStringView line = QStringView(valText).sliced(valFrom, valLength);
        const char16_t wanted = char16_t(u'a' + index);
        for (qsizetype i = 0; i + 1 < line.size(); ++i) {
            if (line.at(i).unicode() != wanted || line.at(i + 1) != u'=')
                continue;
            const qsizetype from = i + 2;
            if (from >= line.size())
                return QString();
            return valText.mid(valFrom + from, Quillet::StructText::unquotedValueEnd(line, from) - from);
        }
        return QString();
    }
    if (!extra)
        return QString();
    return index < extra->vals.size() ? extra->vals.at(index) : QString();
}

void CTreeNodeItem::setVals(QStringList values)
{
    valText.clear();
    valFrom = -1;
    if (std::all_of(values.cbegin(), values.cend(), [](const QString &value) { return value.isEmpty(); })) {
        if (extra)
            extra->vals.clear();
        return;
    }
    values.resize(LETTER_COUNT);
    extraData().vals = std::move(values);
}

void CTreeNodeItem::setValLine(const QString &text, qsizetype from, qsizetype length)
{
    if (extra)
        extra->vals.clear();
    valText = text;
    valFrom = qint32(from);
    valLength = qint32(length);
}

void CTreeNodeItem::setUnavailableList(const QString &text)
{
    if (text.isEmpty())
        return;
    auto &unavailableList = extraData().unavailableList;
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
