#include "Cstructformatmanager.h"

#include "Ccommonattribute.h"
#include "Cjokencombinationmanager.h"
#include "Clevelattritem.h"
#include "Ctreenodeitem.h"
#include "Quilletconsts.h"

#include "platform/Application.h"
#include "platform/MessageBox.h"
#include "platform/StringOps.h"

#include <QTreeWidget>

#include <algorithm>
#include <array>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <limits>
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

bool isSkipped(QStringView trimmed)
{
    return trimmed.isEmpty() || trimmed.front() == COMMENT.front();
}

// Does some character of line[from, from + count) equal c (clipped to the line)?
bool windowHas(QStringView line, qsizetype from, qsizetype count, char16_t c)
{
    const qsizetype end = std::min(line.size(), from + count);
    for (qsizetype i = std::max<qsizetype>(from, 0); i < end; ++i) {
        if (line.at(i) == c)
            return true;
    }
    return false;
}

// Plain searches: lines and keywords are short, and the library's general
// string search costs more to set up than such a line takes to walk.
bool textAt(QStringView line, qsizetype at, QStringView text)
{
    const qsizetype size = text.size();
    if (at < 0 || line.size() - at < size)
        return false;
    const QChar *here = line.data() + at;
    const QChar *wanted = text.data();
    for (qsizetype k = 0; k < size; ++k) {
        if (here[k] != wanted[k])
            return false;
    }
    return true;
}

qsizetype indexOfText(QStringView line, QStringView text, qsizetype from = 0)
{
    if (text.isEmpty())
        return from <= line.size() ? from : -1;
    const QChar first = text.front();
    const QChar *chars = line.data();
    const qsizetype last = line.size() - text.size();
    for (qsizetype i = std::max<qsizetype>(from, 0); i <= last; ++i) {
        if (chars[i] == first && textAt(line, i, text))
            return i;
    }
    return -1;
}

bool containsText(QStringView line, QStringView text)
{
    return indexOfText(line, text) >= 0;
}

// The tag texts a line is classified by, each "<" and a keyword.
enum LineTag : quint32 {
    NodeBlockStart = 1u << 0,
    NodeBlockEnd = 1u << 1,
    NodeStart = 1u << 2,
    NodeEnd = 1u << 3,
    ValLine = 1u << 4,
    DrtinpLine = 1u << 5,
    AttrStart = 1u << 6,
    AttrEnd = 1u << 7,
    CommStart = 1u << 8,
    CommEnd = 1u << 9,
    TnclstStart = 1u << 10,
    TnclstEnd = 1u << 11,
    ComcpLine = 1u << 12,
    ComvlLine = 1u << 13,
    // Not a tag: the line is blank or a comment.
    SkippedLine = 1u << 31,
};

struct TagText {
    const QString &text;
    LineTag tag;
};

const TagText TAG_TEXTS[] = {
    {NODE_BLOCK_START, NodeBlockStart}, {NODE_BLOCK_END, NodeBlockEnd}, {NODE_START, NodeStart},
    {NODE_END, NodeEnd},                {VAL_LINE, ValLine},            {DRTINP_LINE, DrtinpLine},
    {ATTR_START, AttrStart},            {ATTR_END, AttrEnd},            {COMM_START, CommStart},
    {COMM_END, CommEnd},                {TNCLST_START, TnclstStart},    {TNCLST_END, TnclstEnd},
    {COMCP_LINE, ComcpLine},            {COMVL_LINE, ComvlLine},
};

// The tag texts by the character that follows their "<".
struct TagsAfterOpen {
    std::array<std::vector<const TagText *>, 128> byChar;
    TagsAfterOpen()
    {
        for (const TagText &tag : TAG_TEXTS)
            byChar[tag.text.at(1).unicode()].push_back(&tag);
    }
};

// The characters the check's walk stops at: the rest of a line is passed over.
const std::array<bool, 128> SYNTAX_MARKS = [] {
    std::array<bool, 128> marks{};
    for (const QString *text : {&TAG_OPEN, &TAG_CLOSE, &SLASH, &EQUAL})
        marks[text->at(0).unicode()] = true;
    return marks;
}();

// Every test of the check, gathered in one walk over the line. The same walk
// finds the tag texts the line contains anywhere: every one begins with "<",
// so each "<" is looked at once, against the tags whose next character
// follows it.
bool lineSyntaxOk(QStringView line, quint32 &tags)
{
    static const TagsAfterOpen tagsAfterOpen;
    tags = 0;
    const char16_t open = TAG_OPEN.at(0).unicode();
    bool hasOpen = false, hasClose = false, hasSlash = false, selfClose = false, valTag = false;
    bool blankBesideEqual = false;
    const qsizetype n = line.size();
    const QChar *chars = line.data();
    auto visit = [&](qsizetype i) __attribute__((always_inline)) {
        const char16_t c = chars[i].unicode();
        if (c == open) {
            hasOpen = true;
            valTag = valTag || textAt(line, i, VAL_LINE);
            const char16_t next = i + 1 < n ? chars[i + 1].unicode() : 0;
            if (next < tagsAfterOpen.byChar.size()) {
                for (const TagText *tag : tagsAfterOpen.byChar[next]) {
                    if (!(tags & tag->tag) && textAt(line, i, tag->text))
                        tags |= tag->tag;
                }
            }
        } else if (c == TAG_CLOSE_CHAR) {
            hasClose = true;
        } else if (c == SLASH_CHAR) {
            hasSlash = true;
            selfClose = selfClose || textAt(line, i, SELF_CLOSE);
        } else if (c == EQUAL_CHAR) {
            blankBesideEqual = blankBesideEqual || (i > 0 && chars[i - 1] == BLANK_CHAR)
                || (i + 1 < n && chars[i + 1] == BLANK_CHAR);
        }
    };
    qsizetype i = 0;
#ifdef __SSE2__
    // Eight characters at a time: most of a line is none of the four.
    const __m128i openMark = _mm_set1_epi16(short(open));
    const __m128i closeMark = _mm_set1_epi16(short(TAG_CLOSE_CHAR));
    const __m128i slashMark = _mm_set1_epi16(short(SLASH_CHAR));
    const __m128i equalMark = _mm_set1_epi16(short(EQUAL_CHAR));
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + i));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, openMark), _mm_cmpeq_epi16(v, closeMark)),
                                          _mm_or_si128(_mm_cmpeq_epi16(v, slashMark), _mm_cmpeq_epi16(v, equalMark)));
        // Two mask bits per character.
        for (unsigned bits = unsigned(_mm_movemask_epi8(hits)); bits; bits &= bits - 1) {
            const int at = __builtin_ctz(bits);
            bits &= ~(1u << at);
            visit(i + at / 2);
        }
    }
#endif
    for (; i < n; ++i) {
        const char16_t c = chars[i].unicode();
        if (c < SYNTAX_MARKS.size() && SYNTAX_MARKS[c])
            visit(i);
    }
    if (!hasOpen || !hasClose)
        return false;
    if (valTag && !selfClose)
        return false;
    // "rg" anywhere in a line without "/" makes it a node start line, whose
    // "cap" and "inpdef" must be followed by a quoted value. Only such lines
    // are searched for the keywords.
    if (!hasSlash && containsText(line, RG)) {
        const qsizetype capAt = indexOfText(line, CAP);
        if (capAt < 0 || !windowHas(line, capAt + 1, 4, QUOTE_CHAR))
            return false;
        const qsizetype inpdefAt = indexOfText(line, INPDEF);
        if (inpdefAt >= 0 && !windowHas(line, inpdefAt + 1, 7, QUOTE_CHAR))
            return false;
    }
    return !blankBesideEqual;
}

// Where the first name + "=" stands in the line, or -1.
qsizetype findAttr(QStringView line, QStringView name)
{
    const qsizetype after = name.size();
    for (qsizetype at = indexOfText(line, name); at >= 0; at = indexOfText(line, name, at + 1)) {
        if (at + after < line.size() && line.at(at + after) == EQUAL_CHAR)
            return at;
    }
    return -1;
}

qsizetype attrValueEnd(QStringView line, qsizetype from)
{
    return Quillet::StructText::unquotedValueEnd(line, from);
}

QStringView attrView(QStringView line, QStringView name)
{
    const qsizetype found = findAttr(line, name);
    if (found < 0)
        return QStringView();
    const qsizetype from = found + name.size() + 1;
    if (from >= line.size())
        return QStringView();
    return line.sliced(from, attrValueEnd(line, from) - from);
}

QString attrValue(QStringView line, QStringView name)
{
    return attrView(line, name).toString();
}

QStringView quotedView(QStringView line, QStringView name)
{
    const qsizetype start = findAttr(line, name);
    if (start < 0)
        return QStringView();
    // The line's last character is never part of a value: it closes the tag.
    const qsizetype end = line.size() - 1;
    qsizetype i = start;
    while (i < end && line.at(i) != QUOTE_CHAR)
        ++i;
    if (i >= end)
        return QStringView();
    const qsizetype from = ++i;
    while (i < end && line.at(i) != QUOTE_CHAR && line.at(i) != TAG_CLOSE_CHAR)
        ++i;
    return line.sliced(from, i - from);
}

QString quotedValue(QStringView line, QStringView name)
{
    return quotedView(line, name).toString();
}

int levelNumber(QStringView line)
{
    const qsizetype found = indexOfText(line, LV_TAG);
    if (found < 0)
        return -1;
    const qsizetype at = found + LV_TAG.size();
    if (at >= line.size())
        return -1;
    const char16_t c = line.at(at).unicode();
    return (c >= u'0' && c <= u'9') ? int(c - u'0') : -1;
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

// The letters of a value line stay in their line: the record reads them when
// asked, which spares every node 26 pieces it will hardly ever read.
void readLetterValues(QStringView line, const QString &source, CTreeNodeItem *item)
{
    const qsizetype offset = line.data() - source.constData();
    if (source.size() > std::numeric_limits<qint32>::max()) {
        item->setValLine(line.toString(), 0, line.size());
        return;
    }
    item->setValLine(source, offset, line.size());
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
    clearLines();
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
        const QStringView line = platform::trimControlView(text.at(i));
        if (isSkipped(line))
            continue;
        quint32 tags;
        if (!lineSyntaxOk(line, tags)) {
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
    return quotedValue(line, name);
}

QString CStructFormatManager::getAttrValue(const QString &line, const QString &name)
{
    return attrValue(line, name);
}

int CStructFormatManager::getLevelNumber(const QString &line)
{
    return levelNumber(line);
}

bool CStructFormatManager::readFormat(const QStringList &text)
{
    // The check walks every line once and keeps what it found on the way
    // (the line's tags and where its trimmed text lies), so that reading
    // neither trims a line nor looks for its tags again.
    struct Scanned {
        quint32 tags;
        quint32 from;
        quint32 length;
    };
    std::vector<Scanned> scanned(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QString &raw = text.at(i);
        const QStringView line = platform::trimControlView(raw);
        Scanned &entry = scanned[size_t(i)];
        if (isSkipped(line)) {
            entry.tags = SkippedLine;
            continue;
        }
        constexpr qsizetype Unkept = std::numeric_limits<quint32>::max();
        const qsizetype from = line.data() - raw.constData();
        // A line too long to keep so is trimmed again.
        const bool kept = from < Unkept && line.size() < Unkept;
        entry.from = kept ? quint32(from) : 0;
        entry.length = kept ? quint32(line.size()) : quint32(Unkept);
        if (lineSyntaxOk(line, entry.tags))
            continue;
        platform::Application::instance()->messageBox(syntaxErrorText(int(i + 1)), SYNTAX_ERROR_CAPTION,
                                                      platform::mb::MB_OK | platform::mb::MB_ICONSTOP);
        return false;
    }

    clearTree();
    clearLevelAttrs();
    idList.clear();
    // Lines of a block left open by an earlier text belong to no block of this one.
    clearLines();

    bool inBlock = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const Scanned &entry = scanned[size_t(i)];
        const quint32 tags = entry.tags;
        if (tags & SkippedLine)
            continue;
        const QString *source = &text.at(i);
        const QStringView line = entry.length != std::numeric_limits<quint32>::max()
            ? QStringView(*source).sliced(entry.from, entry.length)
            : platform::trimControlView(*source);
        if (tags & NodeBlockStart) {
            inBlock = true;
            collect(line, tags, source);
        } else if (tags & NodeBlockEnd) {
            inBlock = false;
            collect(line, tags, source);
            makeTopLevelNode();
            clearLines();
        } else if (tags & AttrStart) {
            inBlock = true;
        } else if (tags & AttrEnd) {
            inBlock = false;
            readLevelAttributes();
            clearLines();
        } else if (tags & CommStart) {
            inBlock = true;
        } else if (tags & CommEnd) {
            inBlock = false;
            readCommonAttributes();
            clearLines();
        } else if (tags & TnclstStart) {
            inBlock = true;
        } else if (tags & TnclstEnd) {
            inBlock = false;
            readNodeIdList();
            clearLines();
        } else if (inBlock) {
            collect(line, tags, source);
        }
    }
    // A block still open at the end is dropped, so that it cannot join the
    // first block of the next read; a long block's storage goes with it.
    clearLines();
    lines.shrink_to_fit();
    recent = RecentValues();

    if (view && view->topLevelItemCount() > 0)
        view->setCurrentItem(view->topLevelItem(0));
    combiManager->rebuildCombinations();
    return true;
}

void CStructFormatManager::collect(QStringView line, quint32 tags, const QString *source)
{
    lines.push_back({line, tags, source});
}

void CStructFormatManager::clearLines()
{
    lines.clear();
    lineCursor = 0;
}

void CStructFormatManager::makeTopLevelNode()
{
    if (!view || lines.empty())
        return;
    const QStringView first = lines.front().text;
    // The node is filled while detached and then added in one step, which
    // spares the view one insertion per child.
    const QString caption = quotedValue(first, CAP);
    auto node = std::make_unique<CTreeNodeItem::OwningNode>(caption);
    CTreeNodeItem *item = makeNodeItem(node.get(), caption, first, view->topLevelItemCount());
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
        // The positions of the parent's unavailable children, sorted: few
        // nodes have any, and those have few.
        std::vector<int> unavailable;
    };
    auto unavailableOf = [](const CTreeNodeItem *owner) {
        std::vector<int> result;
        if (const QStringList *list = owner->getUnavailableList()) {
            result.reserve(size_t(list->size()));
            for (const QString &entry : *list)
                result.push_back(platform::strToIntDef(entry, -1));
            std::sort(result.begin(), result.end());
        }
        return result;
    };

    std::vector<Frame> stack;
    stack.push_back({node, item, 0, unavailableOf(item)});
    for (; lineCursor < qsizetype(lines.size()); ++lineCursor) {
        const QStringView line = lines[lineCursor].text;
        const quint32 tags = lines[lineCursor].tags;
        Frame &frame = stack.back();
        if (tags & NodeStart) {
            const int position = frame.childCount++;
            const QString caption = quotedValue(line, CAP);
            auto *child = new CTreeNodeItem::OwningNode(frame.node, caption);
            CTreeNodeItem *childItem = makeNodeItem(child, caption, line, position);
            // Hand-over from the parent.
            if (std::binary_search(frame.unavailable.begin(), frame.unavailable.end(), position))
                childItem->setUnavailable(true);
            if (frame.item->getInputIndex() == position) {
                childItem->setInputIndex(position);
                if (!frame.item->getDefaultVal().isEmpty())
                    childItem->setDefaultVal(frame.item->getDefaultVal());
                frame.item->setInputIndex(-1);
                frame.item->setDefaultVal(QString());
            }
            std::vector<int> unavailable = unavailableOf(childItem);
            stack.push_back({child, childItem, 0, std::move(unavailable)});
        } else if (tags & NodeEnd) {
            stack.pop_back();
            if (stack.empty()) {
                ++lineCursor;
                return;
            }
        } else if (tags & ValLine) {
            readLetterValues(line, *lines[lineCursor].source, frame.item);
        } else if (tags & DrtinpLine) {
            // Direct inputs tend to repeat their unit and styles: equal
            // texts in a row share one string.
            frame.item->setDirectInput(true);
            frame.item->setDefaultVal(quotedValue(line, INPDEF));
            frame.item->setInputValUnit(recent.unit.reuse(quotedView(line, INPUNIT)));
            const QStringView align = attrView(line, INPALIGN);
            if (!align.isEmpty())
                frame.item->setAlignStyle(recent.align.reuse(align));
            const QStringView style = attrView(line, INPSTYLE);
            if (!style.isEmpty())
                frame.item->setInputStyle(recent.style.reuse(style));
        }
    }
}

CTreeNodeItem *CStructFormatManager::makeNodeItem(CTreeNodeItem::OwningNode *node, const QString &caption,
                                                 QStringView line, int nodeIndex)
{
    CTreeNodeItem *item = &node->record;
    item->setCaption(caption);
    item->setId(hasIdList ? quotedValue(line, TNID) : QString());
    // Most start lines hold none of the keywords: one walk tells which.
    bool hasUab = false, hasInpidx = false, hasInpdef = false;
    const QChar uabFirst = UAB.front(), inpidxFirst = INPIDX.front(), inpdefFirst = INPDEF.front();
    for (qsizetype at = 0; at < line.size(); ++at) {
        const QChar c = line.at(at);
        if (c == uabFirst && !hasUab)
            hasUab = textAt(line, at, UAB);
        if (c == inpidxFirst && !hasInpidx)
            hasInpidx = textAt(line, at, INPIDX);
        if (c == inpdefFirst && !hasInpdef)
            hasInpdef = textAt(line, at, INPDEF);
    }
    if (hasUab) {
        const QString list = attrValue(line, UAB);
        // A list of commas alone leaves the node without a list.
        const QChar comma = COMMA.at(0);
        if (std::any_of(list.begin(), list.end(), [comma](QChar c) { return c != comma; }))
            item->setUnavailableList(list);
    }
    if (hasInpidx) {
        item->setInputIndex(platform::strToIntDef(attrValue(line, INPIDX), -1));
        if (hasInpdef)
            item->setDefaultVal(quotedValue(line, INPDEF));
    }
    item->setNodeIndex(nodeIndex);
    return item;
}

void CStructFormatManager::readLevelAttributes()
{
    for (const Line &collected : lines) {
        const QStringView line = collected.text;
        const int level = levelNumber(line);
        if (level < 0)
            continue;
        CLevelAttrItem *record = addLevelAttr(level);
        record->setDirectionType(platform::strToIntDef(attrValue(line, BDT), 0));
        record->setCaption(quotedValue(line, BCPT));
        record->setObjectStyle(platform::strToIntDef(attrValue(line, BOS), 1));
        record->setBatValue(platform::strToIntDef(attrValue(line, BAT), 0));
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
    for (const Line &collected : lines) {
        if (collected.tags & ComcpLine) {
            for (int i = 0; i < CTreeNodeItem::LETTER_COUNT; ++i)
                commonAttr->setVal(char('a' + i), quotedValue(collected.text, names[i]));
        }
        if (collected.tags & ComvlLine)
            commonAttr->setMaxCapWidthMode(platform::strToIntDef(attrValue(collected.text, MCWM), 0) == 1);
    }
}

void CStructFormatManager::readNodeIdList()
{
    idList.clear();
    for (const Line &collected : lines)
        idList.append(collected.text.toString());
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
