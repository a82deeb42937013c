#include "Cstructformatmanager.h"

#include "Ccommonattribute.h"
#include "Cjokencombinationmanager.h"
#include "Clevelattritem.h"
#include "Ctreenodeitem.h"
#include "Quilletconsts.h"

#include "platform/Application.h"
#include "platform/MessageBox.h"
#include "platform/StringOps.h"

#include <QSet>
#include <QTreeWidget>

#include <array>
#include <vector>

using namespace Quillet::StructText;

namespace {

const QString ZERO = QStringLiteral("0");

// Tag tests, built once from the keywords.
const QString NODE_BLOCK_START = TAG_OPEN + RG + ZERO;
const QString NODE_BLOCK_END = TAG_OPEN + SLASH + RG + ZERO;
const QString NODE_START = TAG_OPEN + RG;
const QString NODE_END = TAG_OPEN + SLASH + RG;
const QString VAL_LINE = TAG_OPEN + VAL;
const QString SELF_CLOSE = SLASH + TAG_CLOSE;
const QString DRTINP_LINE = TAG_OPEN + DRTINP;
const QString ATTR_START = TAG_OPEN + ATTR + TAG_CLOSE;
const QString ATTR_END = TAG_OPEN + SLASH + ATTR + TAG_CLOSE;
const QString COMM_START = TAG_OPEN + COMM + TAG_CLOSE;
const QString COMM_END = TAG_OPEN + SLASH + COMM + TAG_CLOSE;
const QString TNCLST_START = TAG_OPEN + TNCLST + TAG_CLOSE;
const QString TNCLST_END = TAG_OPEN + SLASH + TNCLST + TAG_CLOSE;
const QString COMCP_LINE = TAG_OPEN + COMCP;
const QString COMVL_LINE = TAG_OPEN + COMVL;
const QString LV_TAG = TAG_OPEN + LV;

const QString SYNTAX_ERROR_TEXT = QStringLiteral(" 行目に構文の誤りが見つかりました。");
const QString SYNTAX_ERROR_ABORT = QStringLiteral("書式の取り込みを中止します。");
const QString SYNTAX_ERROR_CAPTION = QStringLiteral("構文エラー");

constexpr char16_t QUOTE_CHAR = u'"';
constexpr char16_t TAG_CLOSE_CHAR = u'>';
constexpr char16_t SLASH_CHAR = u'/';
constexpr char16_t BLANK_CHAR = u' ';
constexpr char16_t EQUAL_CHAR = u'=';

bool isSkipped(const QString &trimmed)
{
    return trimmed.isEmpty() || trimmed.startsWith(COMMENT);
}

// Does some character of line[from, from + count) equal c (clipped to the line)?
bool windowHas(const QString &line, qsizetype from, qsizetype count, char16_t c)
{
    const qsizetype end = std::min(line.size(), from + count);
    for (qsizetype i = std::max<qsizetype>(from, 0); i < end; ++i) {
        if (line.at(i) == c)
            return true;
    }
    return false;
}

bool lineSyntaxOk(const QString &line)
{
    if (!line.contains(TAG_OPEN) || !line.contains(TAG_CLOSE))
        return false;
    if (line.contains(VAL_LINE) && !line.contains(SELF_CLOSE))
        return false;
    if (line.contains(RG) && !line.contains(SLASH)) {
        // A node start line: "cap" and "inpdef" must be followed by a quoted value.
        const qsizetype cap = line.indexOf(CAP);
        if (cap < 0 || !windowHas(line, cap + 1, 4, QUOTE_CHAR))
            return false;
        const qsizetype inpdef = line.indexOf(INPDEF);
        if (inpdef >= 0 && !windowHas(line, inpdef + 1, 7, QUOTE_CHAR))
            return false;
    }
    for (qsizetype i = line.indexOf(EQUAL_CHAR); i >= 0; i = line.indexOf(EQUAL_CHAR, i + 1)) {
        if ((i > 0 && line.at(i - 1) == BLANK_CHAR) || (i + 1 < line.size() && line.at(i + 1) == BLANK_CHAR))
            return false;
    }
    return true;
}

const std::array<QString, CTreeNodeItem::LETTER_COUNT> &letterNames()
{
    static const std::array<QString, CTreeNodeItem::LETTER_COUNT> names = [] {
        std::array<QString, CTreeNodeItem::LETTER_COUNT> result;
        for (int i = 0; i < CTreeNodeItem::LETTER_COUNT; ++i)
            result[i] = QString(QChar(u'a' + i));
        return result;
    }();
    return names;
}

} // namespace

CStructFormatManager::CStructFormatManager(QTreeWidget *view)
    : view(view)
    , commonAttr(std::make_unique<CCommonAttribute>())
    , combiManager(std::make_unique<CJokenCombinationManager>(view))
{
}

CStructFormatManager::~CStructFormatManager()
{
    clearAll();
}

void CStructFormatManager::clearAll()
{
    clearTree();
    clearLevelAttrs();
    lines.clear();
    lineCursor = 0;
    idList.clear();
    commonAttr = std::make_unique<CCommonAttribute>();
}

void CStructFormatManager::clearTree()
{
    if (view) {
        // Children go before their parent, so that every node taken apart is
        // already a leaf: the items' own destructor and takeChildren walk
        // whole subtrees, which turns a deep tree quadratic.
        const QList<QTreeWidgetItem *> tops = view->invisibleRootItem()->takeChildren();
        std::vector<std::pair<QTreeWidgetItem *, bool>> stack;
        for (QTreeWidgetItem *top : tops)
            stack.emplace_back(top, false);
        while (!stack.empty()) {
            auto &[node, expanded] = stack.back();
            QTreeWidgetItem *current = node;
            if (!expanded) {
                expanded = true;
                for (int i = 0; i < current->childCount(); ++i)
                    stack.emplace_back(current->child(i), false);
                continue;
            }
            stack.pop_back();
            qDeleteAll(current->takeChildren());
        }
        qDeleteAll(tops);
    }
    nodeItems.clear();
    hasIdList = false;
}

void CStructFormatManager::clearLevelAttrs()
{
    levelAttrs.clear();
}

bool CStructFormatManager::checkSyntax(const QStringList &text, int &lineNumber)
{
    lineNumber = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QString line = platform::trimControl(text.at(i));
        if (isSkipped(line))
            continue;
        if (!lineSyntaxOk(line)) {
            lineNumber = int(i + 1);
            return false;
        }
    }
    return true;
}

QString CStructFormatManager::syntaxErrorText(int lineNumber)
{
    return QString::number(lineNumber) + SYNTAX_ERROR_TEXT + CRLF + SYNTAX_ERROR_ABORT;
}

QString CStructFormatManager::getQuotedValue(const QString &line, const QString &name)
{
    const qsizetype start = line.indexOf(name + EQUAL);
    if (start < 0)
        return QString();
    // The line's last character is never part of a value: it closes the tag.
    const qsizetype end = line.size() - 1;
    qsizetype i = line.indexOf(QUOTE_CHAR, start);
    if (i < 0 || i >= end)
        return QString();
    const qsizetype from = ++i;
    while (i < end && line.at(i) != QUOTE_CHAR && line.at(i) != TAG_CLOSE_CHAR)
        ++i;
    return line.mid(from, i - from);
}

QString CStructFormatManager::getAttrValue(const QString &line, const QString &name)
{
    const qsizetype found = line.indexOf(name + EQUAL);
    if (found < 0)
        return QString();
    const qsizetype from = found + name.size() + 1;
    if (from >= line.size())
        return QString();
    // The first character counts whatever it is.
    qsizetype i = from + 1;
    while (i < line.size()) {
        const QChar c = line.at(i);
        if (c == TAG_CLOSE_CHAR || c == BLANK_CHAR || c == SLASH_CHAR)
            break;
        ++i;
    }
    return line.mid(from, i - from);
}

int CStructFormatManager::getLevelNumber(const QString &line)
{
    const qsizetype found = line.indexOf(LV_TAG);
    if (found < 0)
        return -1;
    const qsizetype at = found + LV_TAG.size();
    if (at >= line.size())
        return -1;
    const char16_t c = line.at(at).unicode();
    return (c >= u'0' && c <= u'9') ? int(c - u'0') : -1;
}

bool CStructFormatManager::readFormat(const QStringList &text)
{
    int lineNumber = 0;
    if (!checkSyntax(text, lineNumber)) {
        platform::Application::instance()->messageBox(syntaxErrorText(lineNumber), SYNTAX_ERROR_CAPTION,
                                                      platform::mb::MB_OK | platform::mb::MB_ICONSTOP);
        return false;
    }

    clearTree();
    clearLevelAttrs();
    idList.clear();
    // Lines of a block left open by an earlier text belong to no block of this one.
    lines.clear();
    lineCursor = 0;

    bool inBlock = false;
    for (const QString &raw : text) {
        const QString line = platform::trimControl(raw);
        if (isSkipped(line))
            continue;
        if (line.contains(NODE_BLOCK_START)) {
            inBlock = true;
            lines.append(line);
        } else if (line.contains(NODE_BLOCK_END)) {
            inBlock = false;
            lines.append(line);
            makeTopLevelNode();
            lines.clear();
        } else if (line.contains(ATTR_START)) {
            inBlock = true;
        } else if (line.contains(ATTR_END)) {
            inBlock = false;
            readLevelAttributes();
            lines.clear();
        } else if (line.contains(COMM_START)) {
            inBlock = true;
        } else if (line.contains(COMM_END)) {
            inBlock = false;
            readCommonAttributes();
            lines.clear();
        } else if (line.contains(TNCLST_START)) {
            inBlock = true;
        } else if (line.contains(TNCLST_END)) {
            inBlock = false;
            readNodeIdList();
            lines.clear();
        } else if (inBlock) {
            lines.append(line);
        }
    }
    // A block still open at the end is dropped, so that it cannot join the
    // first block of the next read.
    lines.clear();
    lineCursor = 0;

    if (view && view->topLevelItemCount() > 0)
        view->setCurrentItem(view->topLevelItem(0));
    combiManager->rebuildCombinations();
    return true;
}

void CStructFormatManager::makeTopLevelNode()
{
    if (!view || lines.isEmpty())
        return;
    const QString &first = lines.first();
    // The node is filled while detached and then added in one step, which
    // spares the view one insertion per child.
    auto node = std::make_unique<QTreeWidgetItem>(QStringList{getQuotedValue(first, CAP)});
    CTreeNodeItem *item = makeNodeItem(node.get(), first, view->topLevelItemCount());
    lineCursor = 1;
    buildLevelNodes(node.get(), item);
    view->addTopLevelItem(node.release());
}

void CStructFormatManager::buildLevelNodes(QTreeWidgetItem *node, CTreeNodeItem *item)
{
    // One frame per open node, instead of one call: nesting depth is up to the text.
    struct Frame {
        QTreeWidgetItem *node;
        CTreeNodeItem *item;
        int childCount;
        QSet<int> unavailable;
    };
    auto unavailableOf = [](const CTreeNodeItem *owner) {
        QSet<int> result;
        if (const QStringList *list = owner->getUnavailableList()) {
            for (const QString &entry : *list)
                result.insert(platform::strToIntDef(entry, -1));
        }
        return result;
    };

    std::vector<Frame> stack;
    stack.push_back({node, item, 0, unavailableOf(item)});
    for (; lineCursor < lines.size(); ++lineCursor) {
        const QString &line = lines.at(lineCursor);
        Frame &frame = stack.back();
        if (line.contains(NODE_START)) {
            const int position = frame.childCount++;
            auto *child = new QTreeWidgetItem(frame.node, QStringList{getQuotedValue(line, CAP)});
            CTreeNodeItem *childItem = makeNodeItem(child, line, position);
            // Hand-over from the parent.
            if (frame.unavailable.contains(position))
                childItem->setUnavailable(true);
            if (frame.item->getInputIndex() == position) {
                childItem->setInputIndex(position);
                if (!frame.item->getDefaultVal().isEmpty())
                    childItem->setDefaultVal(frame.item->getDefaultVal());
                frame.item->setInputIndex(-1);
                frame.item->setDefaultVal(QString());
            }
            QSet<int> unavailable = unavailableOf(childItem);
            stack.push_back({child, childItem, 0, std::move(unavailable)});
        } else if (line.contains(NODE_END)) {
            stack.pop_back();
            if (stack.empty()) {
                ++lineCursor;
                return;
            }
        } else if (line.contains(VAL_LINE)) {
            const auto &names = letterNames();
            for (int i = 0; i < CTreeNodeItem::LETTER_COUNT; ++i)
                frame.item->setVal(char('a' + i), getAttrValue(line, names[i]));
        } else if (line.contains(DRTINP_LINE)) {
            frame.item->setDirectInput(true);
            frame.item->setDefaultVal(getQuotedValue(line, INPDEF));
            frame.item->setInputValUnit(getQuotedValue(line, INPUNIT));
            const QString align = getAttrValue(line, INPALIGN);
            if (!align.isEmpty())
                frame.item->setAlignStyle(align);
            const QString style = getAttrValue(line, INPSTYLE);
            if (!style.isEmpty())
                frame.item->setInputStyle(style);
        }
    }
}

CTreeNodeItem *CStructFormatManager::makeNodeItem(QTreeWidgetItem *node, const QString &line, int nodeIndex)
{
    auto owned = std::make_unique<CTreeNodeItem>();
    CTreeNodeItem *item = owned.get();
    item->setCaption(node->text(0));
    item->setId(hasIdList ? getQuotedValue(line, TNID) : QString());
    if (line.contains(UAB)) {
        const QString list = getAttrValue(line, UAB);
        // A list of commas alone leaves the node without a list.
        if (!list.split(COMMA, Qt::SkipEmptyParts).isEmpty())
            item->setUnavailableList(list);
    }
    if (line.contains(INPIDX)) {
        item->setInputIndex(platform::strToIntDef(getAttrValue(line, INPIDX), -1));
        if (line.contains(INPDEF))
            item->setDefaultVal(getQuotedValue(line, INPDEF));
    }
    item->setNodeIndex(nodeIndex);
    item->attachTo(node);
    nodeItems.push_back(std::move(owned));
    return item;
}

void CStructFormatManager::readLevelAttributes()
{
    for (const QString &line : std::as_const(lines)) {
        const int level = getLevelNumber(line);
        if (level < 0)
            continue;
        CLevelAttrItem *record = addLevelAttr(level);
        record->setDirectionType(platform::strToIntDef(getAttrValue(line, BDT), 0));
        record->setCaption(getQuotedValue(line, BCPT));
        record->setObjectStyle(platform::strToIntDef(getAttrValue(line, BOS), 1));
        record->setBatValue(platform::strToIntDef(getAttrValue(line, BAT), 0));
    }
}

CLevelAttrItem *CStructFormatManager::addLevelAttr(int level)
{
    auto &record = levelAttrs[level];
    if (!record)
        record = std::make_unique<CLevelAttrItem>();
    return record.get();
}

void CStructFormatManager::readCommonAttributes()
{
    commonAttr = std::make_unique<CCommonAttribute>();
    const auto &names = letterNames();
    for (const QString &line : std::as_const(lines)) {
        if (line.contains(COMCP_LINE)) {
            for (int i = 0; i < CTreeNodeItem::LETTER_COUNT; ++i)
                commonAttr->setVal(char('a' + i), getQuotedValue(line, names[i]));
        }
        if (line.contains(COMVL_LINE))
            commonAttr->setMaxCapWidthMode(platform::strToIntDef(getAttrValue(line, MCWM), 0) == 1);
    }
}

void CStructFormatManager::readNodeIdList()
{
    idList = lines;
    hasIdList = !idList.isEmpty();
}

CLevelAttrItem *CStructFormatManager::getLevelAttr(int level) const
{
    const auto found = levelAttrs.find(level);
    return found == levelAttrs.end() ? nullptr : found->second.get();
}

bool CStructFormatManager::getMaxCapWidthMode() const
{
    return commonAttr->getMaxCapWidthMode();
}

void CStructFormatManager::beginCombiList()
{
    combiManager->beginCombiList();
}

void CStructFormatManager::nextCombiList()
{
    combiManager->nextCombiList();
}

bool CStructFormatManager::isEndCombiList() const
{
    return combiManager->isEndCombiList();
}

QString CStructFormatManager::getCombiList() const
{
    return combiManager->getCombiList();
}

QString CStructFormatManager::getCombiList(int index) const
{
    return combiManager->getCombiList(index);
}

int CStructFormatManager::getCombiCount() const
{
    return combiManager->getCombiCount();
}
