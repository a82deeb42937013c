/*
 * Keeps each node's record small: the caption, flags and indexes sit in the record itself, while
 * rarely set texts and letter lists live in an Extra made on first need. The 26 letter values
 * either stay a slice of a shared value line, read on each getVal, or are copied into a list of 26
 * texts once a letter is set on its own or the line is too long to slice. fromNode and attachTo
 * find a record by node type: held inside the node, pointed to by it, or stored as an address in
 * its data.
 */
#include "Ctreenodeitem.h"

#include "Quilletconsts.h"

#include <QTreeWidgetItem>
#include <QVariant>

#include <algorithm>
#include <limits>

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
        // The same "0" the getters give while there is no Extra, so making the Extra for another
        // field changes neither style.
        extra->alignStyle = extra->inputStyle = QStringLiteral("0");
    }
    return *extra;
}

void CTreeNodeItem::setId(const QString &text)
{
    // An empty text on a record with no Extra would read back empty anyway, so no Extra is made
    // for it.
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

namespace {
// The value of letter `index` in a value line: after the line's first
// "x=", up to the next ">", " " or "/". Null when the letter has none.
QStringView letterValue(QStringView line, int index)
{
    const char16_t wanted = char16_t(u'a' + index);
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        if (line.at(i).unicode() != wanted || line.at(i + 1) != u'=')
            continue;
        const qsizetype from = i + 2;
        if (from >= line.size())
            return QStringView();
        // Example: in "a=1 b=2>" index 1 finds "b=" at 4, starts at 6 and yields "2". An "=" at
        // the very end of the line gives a null view.
        return line.sliced(from, Quillet::StructText::unquotedValueEnd(line, from) - from);
    }
    return QStringView();
}
}

void CTreeNodeItem::setVal(char letter, const QString &text)
{
    const int index = letterIndex(letter);
    if (index < 0)
        return;
    // Leaving slice mode first keeps the other 25 letters; without it the list made below would
    // hold only this one.
    if (valFrom >= 0) {
        // One letter of its own: every letter becomes a text of its own.
        copyLetters(QStringView(valText).sliced(valFrom, valLength));
        valText.clear();
        valFrom = -1;
        valLength = 0;
    }
    Extra &data = extraData();
    if (!data.vals)
        data.vals = std::make_unique<QStringList>(LETTER_COUNT);
    (*data.vals)[index] = text;
}

void CTreeNodeItem::copyLetters(QStringView line)
{
    auto texts = std::make_unique<QStringList>(LETTER_COUNT);
    for (int i = 0; i < LETTER_COUNT; ++i)
        (*texts)[i] = letterValue(line, i).toString();
    extraData().vals = std::move(texts);
}

QString CTreeNodeItem::getVal(char letter) const
{
    const int index = letterIndex(letter);
    if (index < 0)
        return QString();
    if (valFrom >= 0) {
        const QStringView value = letterValue(QStringView(valText).sliced(valFrom, valLength), index);
        // Turns the found view back into an offset in valText, so the result is cut from the
        // shared text.
        return value.isNull() ? QString() : valText.mid(value.data() - valText.constData(), value.size());
    }
    if (!extra || !extra->vals)
        return QString();
    return extra->vals->at(index);
}

void CTreeNodeItem::setVals(QStringList values)
{
    valText.clear();
    valFrom = -1;
    valLength = 0;
    // With every value empty no list is kept, and getVal then gives a null text for each letter.
    if (std::all_of(values.cbegin(), values.cend(), [](const QString &value) { return value.isEmpty(); })) {
        if (extra)
            extra->vals.reset();
        return;
    }
    // Pads a short list with empty entries, or cuts a long one, to exactly 26.
    values.resize(LETTER_COUNT);
    extraData().vals = std::make_unique<QStringList>(std::move(values));
}

void CTreeNodeItem::setValLine(const QString &text, qsizetype from, qsizetype length)
{
    if (extra)
        extra->vals.reset();
    // The offset must fit valFrom's qint32 and the length valLength's 30 bits; beyond either, the
    // letters are copied at once.
    if (from > std::numeric_limits<qint32>::max() || length > MaxValLength) {
        valText.clear();
        valFrom = -1;
        valLength = 0;
        copyLetters(QStringView(text).sliced(from, length));
        return;
    }
    valText = text;
    valFrom = qint32(from);
    valLength = quint32(length);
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
    // Example: "a,,b" appends "a" and "b", skipping the empty entry.
    unavailableList->append(text.split(Quillet::StructText::COMMA, Qt::SkipEmptyParts));
}

CTreeNodeItem *CTreeNodeItem::fromNode(const QTreeWidgetItem *node)
{
    if (!node)
        return nullptr;
    if (node->type() == OwningNode::Type)
        return &const_cast<OwningNode *>(static_cast<const OwningNode *>(node))->record;
    if (node->type() == Node::Type)
        return static_cast<const Node *>(node)->record;
    // A node with nothing stored under RecordRole gives 0 here, hence null.
    return reinterpret_cast<CTreeNodeItem *>(node->data(0, RecordRole).value<quintptr>());
}

void CTreeNodeItem::attachTo(QTreeWidgetItem *node)
{
    Q_ASSERT(node->type() != OwningNode::Type);
    if (node->type() == Node::Type) {
        static_cast<Node *>(node)->record = this;
        return;
    }
    node->setData(0, RecordRole, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
}
