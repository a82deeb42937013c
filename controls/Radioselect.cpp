/*
 * Builds a cascading selector of radio-button levels from structured item text.
 * CStructFormatManager reads the text into a hidden tree; level 0 lists the top nodes, and each
 * lower level's TRadioBox lists the children of the node picked on the level above.
 * setInitRadioBoxObjects makes one caption-and-box unit per level and setLevelItems fills them,
 * while setRadioSelectObjects measures the units, places them through layoutRadioSelect and fixes
 * the panel's size. A click walks the picked nodes down to the clicked level, refills every level
 * below it, lays the panel out again and records the picks in itemIndexText. Font and spacing
 * setters store their values and relay them to the levels, except while a form is still loading
 * levels built from text; reapplySettings then applies them at the first click.
 */
#include "Radioselect.h"

#include "Cradioboxunit.h"
#include "Clevelattritem.h"
#include "Cstructformatmanager.h"
#include "Ctreenodeitem.h"
#include "Multipuledit.h"
#include "Palette.h"
#include "Quilletconsts.h"
#include "Radiobox.h"

#include "platform/DelimitedText.h"
#include "platform/StringList.h"
#include "platform/StringOps.h"
#include "platform/TextFile.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QTreeWidget>

#include <algorithm>
#include <limits>
#include <vector>

namespace Quillet {

namespace {

// Joins child positions and per-level indexes, and splits the text given to setItemIndex;
// GetGUIValues joins with it too.
const QChar LIST_SEPARATOR = QLatin1Char(',');

// A level record's numbers: a direction other than vertical lays the choices
// in a row; an object style that names no member counts as the first.
TDirectionType directionOf(int number)
{
    return number == TGUIComInf::dtVertical ? TGUIComInf::dtVertical : TGUIComInf::dtHorizontal;
}

TObjectStyle objectStyleOf(int number)
{
    return number == TGUIComInf::osTop ? TGUIComInf::osTop : TGUIComInf::osDefault;
}

// The children of a node (the top nodes without one) at a position; null
// outside them.
QTreeWidgetItem *nodeAt(const QTreeWidget *view, QTreeWidgetItem *parent, int index)
{
    // A null parent means the top level. An index of -1, as a level with no selection holds, gives
    // null, and that null ends every downward walk over the selections.
    if (!parent)
        return view && index >= 0 && index < view->topLevelItemCount() ? view->topLevelItem(index) : nullptr;
    return index >= 0 && index < parent->childCount() ? parent->child(index) : nullptr;
}

// Every node of one depth, in the tree's own order.
template<typename Visit>
void forEachNodeAtDepth(const QTreeWidget *view, int depth, Visit visit)
{
    // A negative depth or a missing view visits nothing.
    if (!view || depth < 0)
        return;
    // Depth-first walk with an explicit stack. Children are pushed last-first so they pop in the
    // tree's order; for example, at depth 1 all children of the first top node come before those
    // of the second.
    struct Frame {
        QTreeWidgetItem *node;
        int depth;
    };
    std::vector<Frame> stack;
    for (int i = view->topLevelItemCount() - 1; i >= 0; --i)
        stack.push_back({view->topLevelItem(i), 0});
    while (!stack.empty()) {
        const Frame frame = stack.back();
        stack.pop_back();
        // A node at the wanted depth is visited and its children are not pushed, since nothing
        // below it can match.
        if (frame.depth == depth) {
            visit(frame.node);
            continue;
        }
        for (int i = frame.node->childCount() - 1; i >= 0; --i)
            stack.push_back({frame.node->child(i), frame.depth + 1});
    }
}

// One text per child of a node, read from its record.
template<typename Read>
QStringList childTexts(QTreeWidgetItem *parent, Read read)
{
    QStringList texts;
    if (!parent)
        return texts;
    texts.reserve(parent->childCount());
    for (int i = 0; i < parent->childCount(); ++i) {
        const CTreeNodeItem *record = CTreeNodeItem::fromNode(parent->child(i));
        // A child without a record still gets an empty entry, so entry i always belongs to child
        // i.
        texts.append(record ? read(record) : QString());
    }
    return texts;
}

// Positions of the children whose record says yes, as "0,3".
template<typename Test>
QString childPositions(QTreeWidgetItem *parent, Test test)
{
    QString list;
    if (!parent)
        return list;
    for (int i = 0; i < parent->childCount(); ++i) {
        const CTreeNodeItem *record = CTreeNodeItem::fromNode(parent->child(i));
        // Children 0 and 3 passing the test give "0,3"; no child passing gives an empty string.
        if (record && test(record)) {
            if (!list.isEmpty())
                list += LIST_SEPARATOR;
            list += QString::number(i);
        }
    }
    return list;
}

// A label keeps the font it is given, whatever its parent's font does later.
void setOwnFont(QLabel *label, const std::function<void(QFont &)> &change)
{
    QFont font = label->font();
    change(font);
    // Marking every property as resolved keeps the parent's later font changes off this label.
    // reapplyFont reads this same mask to tell that the label already has a font of its own.
    font.setResolveMask(QFont::AllPropertiesResolved);
    label->setFont(font);
}

void setLabelColor(QLabel *label, const QColor &color)
{
    QPalette colours = label->palette();
    // Only the Active and Inactive groups are set, so the caption looks the same whether or not
    // its window is active; the Disabled colour is left as it was.
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        colours.setColor(group, QPalette::WindowText, color);
    label->setPalette(colours);
}

} // namespace

// Places every level's caption and box and computes the panel size. Boxes keep their own size, and
// only the width of a top-style box in a row can grow. Each level takes the margin SELECT_MARGIN,
// the caption-to-box gap capMargin and the gap to the next level blockSpace. The first level sets
// the running width or height, which starts at the int minimum.
SelectLayout layoutRadioSelect(const QList<SelectLevelMetrics> &levels, TDirectionType direction, int capMargin,
                               int blockSpace)
{
    const int m = SELECT_MARGIN;
    const int C = capMargin;
    const int B = blockSpace;
    SelectLayout layout;
    layout.levels.reserve(levels.size());

    // Levels stacked downwards. A default-style level puts its box to the right of the caption and
    // advances by box height + B + 2. Example: two such levels with boxes 20 high and B = 4 sit at
    // tops m and 26 + m, total ends at 52, and the panel height is 48 + 2m.
    if (direction == TGUIComInf::dtVertical) {
        int top = m;
        int total = 0;
        int width = std::numeric_limits<int>::min();
        for (const SelectLevelMetrics &level : levels) {
            SelectLevelPlacement place;
            place.label = {m, top};
            place.boxWidth = level.box.width();
            if (level.objectStyle == TGUIComInf::osDefault) {
                place.box = {level.label.width() + m + C, top};
                total += level.box.height() + B + 2;
                top = total + m;
                width = std::max(width, m + level.label.width() + C + level.box.width() + m);
            } else {
                place.box = {m, top + level.label.height() + C};
                total += level.label.height() + B + C + level.box.height();
                top = total + m;
                width = std::max(width, m + C + level.label.width());
                width = std::max(width, m + C + level.box.width());
            }
            layout.levels.append(place);
        }
        // The block space after the last level is no gap, so it leaves the panel.
        total -= B;
        layout.panel = {width, total + 2 * m};
    } else {
        int left = m;
        int height = std::numeric_limits<int>::min();
        int total = 0;
        for (const SelectLevelMetrics &level : levels) {
            SelectLevelPlacement place;
            place.label = {left, m};
            place.boxWidth = level.box.width();
            if (level.objectStyle == TGUIComInf::osDefault) {
                left += level.label.width() + C;
                place.box = {left, m};
                total += level.label.width() + B + C + level.box.width();
                height = std::max(height, level.box.height());
            } else {
                place.box = {left, level.label.height() + C + m};
                // A caption wider than its box widens the box.
                if (level.label.width() > place.boxWidth)
                    place.boxWidth = level.label.width();
                // A top-style level advances by the wider of caption and box, plus the block
                // space.
                total += place.boxWidth + B;
                height = std::max(height, level.label.height() + m + C + level.box.height());
            }
            left = total + m;
            layout.levels.append(place);
        }
        // Removing C + B here and adding C back nets the trailing block space out of the width.
        total -= C + B;
        layout.panel = {total + C + 2 * m, height + 2 * m};
    }
    return layout;
}

// A new selector starts with one empty level. That level's caption size becomes the default box
// size, which Loaded gives the first box when there are no items.
TRadioSelect::TRadioSelect(QWidget *parent)
    : SelfSizing<QFrame>(parent)
    , m_tabBlock(this)
    , m_vSpace(VERTICAL_SPACE)
    , m_hSpace(HORIZONTAL_SPACE)
    , m_interval(INTERVAL)
    , m_capMargin(CAPTION_MARGIN)
    , m_vals(CTreeNodeItem::LETTER_COUNT, QString())
    , m_blockSpace(BLOCK_SPACE)
{
    // The bevels are painted here, by the panel style.
    setFrameStyle(QFrame::NoFrame);

    // focusChanged calls these hooks when the focus enters or leaves the selector as a whole.
    OnEnter = [this](QObject *sender) { EnterEvent(sender); };
    OnExit = [this](QObject *sender) { ExitEvent(sender); };
    // The focus signal exists only on a QApplication, so a core-only instance leaves the hooks
    // unconnected.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this, &TRadioSelect::focusChanged);

    addItem(createRadioBox(0));
    const QLabel *firstLabel = m_levels.first()->captionLabel;
    m_boxHeight = firstLabel->height();
    m_boxWidth = firstLabel->width();
    m_selectFontColor = palette().color(QPalette::Active, QPalette::WindowText);

    // The tree holds the parsed items and is never shown; the levels read their choices and
    // records from its nodes.
    m_treeView = new QTreeWidget(this);
    m_formatManager = std::make_unique<CStructFormatManager>(m_treeView);
    m_treeView->hide();
    m_treeView->setFocusPolicy(Qt::NoFocus);
}

TRadioSelect::~TRadioSelect()
{
    // The format manager was given the tree, so it goes before the tree does; clear then frees the
    // level units.
    m_formatManager.reset();
    delete m_treeView;
    clear();
}

// Besides the bounds check, this moves the level cursor to index, which setLevelItems and
// EnterEvent rely on as they call it.
CRadioBoxUnit *TRadioSelect::getItem(int index)
{
    if (index < 0 || index >= getCount())
        return nullptr;
    m_levelCursor = index;
    return m_levels.at(index);
}

void TRadioSelect::addItem(CRadioBoxUnit *unit)
{
    m_levels.append(unit);
}

void TRadioSelect::clear()
{
    // m_levels is emptied before any unit is deleted, so nothing run during the deletions finds a
    // freed unit in it.
    const QList<CRadioBoxUnit *> units = std::exchange(m_levels, {});
    for (CRadioBoxUnit *unit : units) {
        // The box goes later: the rebuild may come from a handler that one of
        // its choices is still running.
        if (TRadioBox *box = unit->radioBox) {
            // Disconnected first, so a signal the box still sends before its deferred deletion no
            // longer reaches the selector.
            box->disconnect(this);
            box->hide();
            box->deleteLater();
            unit->radioBox = nullptr;
        }
        delete unit;
    }
    // With the levels gone, the cursor, the built-from-text flag and the last picked level return
    // to their empty values.
    m_levelCursor = 0;
    m_levelsFromText = false;
    m_lastPicked = -1;
}

CRadioBoxUnit *TRadioSelect::createRadioBox(int level)
{
    // The unit brings its own box and caption label. Each lambda captures its box, so the handlers
    // learn which level sent the signal.
    auto *unit = new CRadioBoxUnit(this);
    TRadioBox *box = unit->radioBox;
    connect(box, &TRadioBox::clicked, this, [this, box] { ClickEvent(box); });
    connect(box, &TRadioBox::doubleClicked, this, [this, box] { ChangedEvent(box); });
    // The selector's block holds the levels' stops; a level is no stop of its own.
    box->setFocusPolicy(Qt::NoFocus);
    box->setFocusProxy(nullptr);
    box->show();
    box->setLevel(level);
    unit->captionLabel->show();
    return unit;
}

void TRadioSelect::setItems(const QStringList &value)
{
    m_items = platform::stringsFromText(value);
    setInitRadioBoxObjects();
    setRadioSelectObjects();
}

void TRadioSelect::Loaded()
{
    m_loading = false;
    m_items = platform::stringsFromText(m_items);
    if (!m_items.isEmpty()) {
        // Levels the writer built from this very text stand as they are: a
        // second build would only repeat it (and any syntax error box).
        if (m_items != m_builtItems)
            setInitRadioBoxObjects();
    } else if (CRadioBoxUnit *first = levelAt(0); first && first->radioBox) {
        first->radioBox->resize(m_boxWidth, m_boxHeight);
    }
    setRadioSelectObjects();
}

// Rebuilds every level from m_items and returns false when the text does not parse. In that case
// no levels remain, and setRadioSelectObjects later adds a single empty one.
bool TRadioSelect::setInitRadioBoxObjects()
{
    clear();
    // The text and the build count are recorded before parsing, so even a failed parse counts as a
    // build: Loaded does not repeat it, and ClickEvent sees that a build happened.
    m_builtItems = m_items;
    ++m_builds;
    if (!m_formatManager->readFormat(m_items))
        return false;
    const int levelCount = m_formatManager->getLevelCount();
    for (int i = 0; i < levelCount; ++i) {
        CRadioBoxUnit *unit = createRadioBox(i);
        TRadioBox *box = unit->radioBox;
        // Levels are numbered from 0 without gaps; a missing record leaves
        // its level with the record's defaults.
        const CLevelAttrItem defaults;
        const CLevelAttrItem *record = m_formatManager->getLevelAttr(i);
        if (!record)
            record = &defaults;
        // The record's numbers are narrowed by directionOf and objectStyleOf, so an unknown
        // direction lays the choices in a row and an unknown style counts as the default.
        box->setDirectionType(directionOf(record->getDirectionType()));
        unit->captionLabel->setText(record->getCaption());
        box->setObjectStyle(objectStyleOf(record->getObjectStyle()));
        if (m_formatManager->getMaxCapWidthMode())
            setMaxCapWidthInfo(unit, i);
        addItem(unit);
        // Only the last level terminates the cascade; setInputVal passes input values to
        // terminating levels alone.
        if (i == levelCount - 1)
            box->setLevelTermination(true);
    }
    // A parse with zero levels leaves the flag false, so relayLevels keeps relaying to the levels
    // during loading.
    m_levelsFromText = levelCount > 0;
    setLevelItems();
    return true;
}

// The six per-child lists all describe the parent's children. A null parent gives empty lists,
// which clears what an earlier parent left on the box.
void TRadioSelect::handLists(TRadioBox *box, QTreeWidgetItem *parent)
{
    box->setUnavailable(createUnavailableList(parent));
    box->setDirectInput(createDirectInputItemList(parent));
    box->setDefaultVal(createDefaultValList(parent));
    box->setInputValUnit(createInputValUnitList(parent));
    box->setAlignStyle(createAlignStyleList(parent));
    box->setInputStyle(createInputStyleList(parent));
}

void TRadioSelect::emptyLevel(TRadioBox *box)
{
    // No choices of an earlier parent stay on show, and an empty level has no
    // selection.
    box->itemList().clear();
    box->setItems({});
    if (!m_designing)
        box->setItemIndex(-1);
}

// Fills one level with the captions of the top nodes or of parent's children, selects position,
// and returns the node the next level lists the children of. Null means the levels below must be
// emptied.
QTreeWidgetItem *TRadioSelect::fillLevel(TRadioBox *box, QTreeWidgetItem *parent, bool topLevel, int position,
                                         bool showFrame)
{
    QString text;
    // Only the text is used here; the node these calls return is not.
    if (topLevel)
        createLevelCaptionList(position, text);
    else if (parent)
        createLevelCaptionList(parent, position, text);
    m_captionList = platform::splitLines(text);
    // No top nodes, or a childless parent, empties the level and returns null, so every level
    // below ends up empty too.
    if (m_captionList.isEmpty()) {
        emptyLevel(box);
        return nullptr;
    }
    // The cascade marked the level's area for one repaint, so its choices are
    // changed in place and drawn once. A level holding the keyboard focus is
    // rebuilt out of sight, which moves the focus off the choices it replaces.
    const bool hidden = box->isVisible() && box->isAncestorOf(QApplication::focusWidget());
    if (hidden)
        box->hide();
    box->itemList().clear();
    box->resetItems(m_captionList);
    if (!m_designing) {
        box->setItemIndex(position);
        if (showFrame)
            box->ViewFocusRect(true);
    }
    if (hidden)
        box->show();
    // In design the node is taken straight from position, with no check of what the box holds.
    if (m_designing)
        return nodeAt(m_treeView, topLevel ? nullptr : parent, position);

    // The level below lists the children of the choice the box really holds:
    // an unavailable one gives way to the first available, and with none
    // available the level has no selection.
    bool found = false;
    // If the box moved the selection from position 0 to 2 because 0 is unavailable, child 2 is
    // returned, not child 0.
    const ST_RadioBtnInf selected = box->getItem(box->itemIndex, found);
    if (!found || selected.radioBtn->testAttribute(Qt::WA_ForceDisabled)) {
        box->setItemIndex(-1);
        return nullptr;
    }
    return nodeAt(m_treeView, topLevel ? nullptr : parent, box->itemIndex);
}

// Refills every level from the top with position 0 and no focus frame, with the boxes held in
// no-event mode for the whole pass.
void TRadioSelect::setLevelItems()
{
    const int levelCount = m_formatManager->getLevelCount();
    setNoEventMode(true);
    QTreeWidgetItem *node = nullptr;
    for (int i = 0; i < levelCount; ++i) {
        m_captionList.clear();
        CRadioBoxUnit *unit = getItem(i);
        if (!unit || !unit->radioBox)
            continue;
        TRadioBox *box = unit->radioBox;
        if (i == 0) {
            node = fillLevel(box, nullptr, true, 0, false);
            continue;
        }
        handLists(box, node);
        // Once a level has no node, each level below it is emptied instead of filled.
        node = node ? fillLevel(box, node, false, 0, false) : (emptyLevel(box), nullptr);
    }
    setNoEventMode(false);
}

// Refills the levels below the clicked one. Example: with level 0 on index 2 and a click on level
// 1 at index 0, the walk reaches child 0 of top node 2, and level 2 is refilled from that node's
// children.
void TRadioSelect::setLevelItems(TRadioBox *clicked)
{
    const int below = clicked->level + 1;
    const int levelCount = m_formatManager->getLevelCount();
    setNoEventMode(true);

    // The selected node of every level down to the clicked one.
    QTreeWidgetItem *node = nullptr;
    for (int i = 0; i < below; ++i) {
        const CRadioBoxUnit *unit = levelAt(i);
        const int index = unit && unit->radioBox ? unit->radioBox->itemIndex : -1;
        node = i == 0 ? nodeAt(m_treeView, nullptr, index) : nodeAt(m_treeView, node, index);
        // A level without a selection breaks the walk, and node stays null, which empties every
        // level below.
        if (!node)
            break;
    }

    // The area is marked before any choice changes, as invalidateLevelsBelow explains.
    invalidateLevelsBelow(clicked->level);
    for (int j = below; j < levelCount; ++j) {
        m_captionList.clear();
        CRadioBoxUnit *unit = getItem(j);
        if (!unit || !unit->radioBox)
            continue;
        TRadioBox *box = unit->radioBox;
        handLists(box, node);
        if (!node) {
            emptyLevel(box);
            continue;
        }
        const int count = node->childCount();
        // A level that held index 3 under a parent with only two children goes back to 0; a level
        // that held -1 is also filled at 0.
        if (box->itemIndex >= count)
            box->setItemIndex(0);
        // A position that does not exist under the new parent, or no
        // selection at all, returns to position 0.
        int keep = box->itemIndex;
        if (keep < 0 || keep >= count)
            keep = 0;
        // Unlike the full rebuild, a click's refill shows the focus frame on the levels it fills.
        node = fillLevel(box, node, false, keep, true);
    }
    setNoEventMode(false);
}

void TRadioSelect::setNoEventMode(bool on)
{
    for (CRadioBoxUnit *unit : std::as_const(m_levels)) {
        if (unit->radioBox)
            unit->radioBox->setNoEventMode(on);
    }
}

// Example: three levels holding 1, 0 and no selection give "1,0,-1". A level without a box also
// gives -1, and with no levels the text stays empty because chop does nothing.
void TRadioSelect::makeItemIndex()
{
    QString text;
    for (const CRadioBoxUnit *unit : std::as_const(m_levels)) {
        text += QString::number(unit->radioBox ? unit->radioBox->itemIndex : -1);
        text += LIST_SEPARATOR;
    }
    text.chop(1);
    itemIndexText = text;
}

// Each top node's caption is followed by StructText::CRLF; the node at index is returned, or null
// when index is out of range.
QTreeWidgetItem *TRadioSelect::createLevelCaptionList(int index, QString &text) const
{
    text.clear();
    QTreeWidgetItem *found = nullptr;
    const int count = m_treeView->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *node = m_treeView->topLevelItem(i);
        text += node->text(0) + StructText::CRLF;
        if (i == index)
            found = node;
    }
    return found;
}

QTreeWidgetItem *TRadioSelect::createLevelCaptionList(QTreeWidgetItem *parent, int index, QString &text) const
{
    text.clear();
    if (!parent)
        return nullptr;
    QTreeWidgetItem *found = nullptr;
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem *child = parent->child(i);
        text += child->text(0) + StructText::CRLF;
        if (i == index)
            found = child;
    }
    return found;
}

// The six list builders below feed handLists; the first two give positions, the rest give one text
// per child.
QString TRadioSelect::createUnavailableList(QTreeWidgetItem *parent) const
{
    return childPositions(parent, [](const CTreeNodeItem *record) { return record->isUnavailable(); });
}

QString TRadioSelect::createDirectInputItemList(QTreeWidgetItem *parent) const
{
    return childPositions(parent, [](const CTreeNodeItem *record) { return record->isDirectInput(); });
}

QStringList TRadioSelect::createDefaultValList(QTreeWidgetItem *parent) const
{
    return childTexts(parent, [](const CTreeNodeItem *record) { return record->getDefaultVal(); });
}

QStringList TRadioSelect::createInputValUnitList(QTreeWidgetItem *parent) const
{
    return childTexts(parent, [](const CTreeNodeItem *record) { return record->getInputValUnit(); });
}

QStringList TRadioSelect::createAlignStyleList(QTreeWidgetItem *parent) const
{
    return childTexts(parent, [](const CTreeNodeItem *record) { return record->getAlignStyle(); });
}

QStringList TRadioSelect::createInputStyleList(QTreeWidgetItem *parent) const
{
    return childTexts(parent, [](const CTreeNodeItem *record) { return record->getInputStyle(); });
}

// Handles a click on a level: finishes loading if needed, applies the stored settings, refills the
// levels below, lays the panel out and records the picks.
void TRadioSelect::ClickEvent(QObject *sender)
{
    if (m_loading) {
        // A pick ends the loading; a level it rebuilds was not picked in.
        const int builds = m_builds;
        Loaded();
        if (builds != m_builds)
            return;
    }
    reapplySettings();

    auto *box = qobject_cast<TRadioBox *>(sender);
    if (box) {
        m_lastPicked = box->level;
        box->setUnavailable(QString());
        setLevelItems(box);
    }
    // The layout pass may move or resize the levels below, so their new area is marked as well.
    setRadioSelectObjects();
    if (box)
        invalidateLevelsBelow(box->level);
    setTabStop(true);
    makeItemIndex();
    // A click clears the input value of every level.
    for (CRadioBoxUnit *unit : std::as_const(m_levels)) {
        if (unit->radioBox)
            unit->radioBox->setInputVal(QString());
    }

    QWidget *owner = parentWidget();
    // Focus and input handling happen only when the selector's parent's parent is visible; the
    // clicked signal goes out in every case.
    if (owner && owner->parentWidget() && owner->parentWidget()->isVisible()) {
        setFocus();
        const int lastLevel = m_formatManager->getLevelCount() - 1;
        if (box && box->level == lastLevel) {
            inputMode = 0;
            // The pick is a direct-input choice: its selection enabled its edit.
            if (box->itemIndex >= 0 && box->inputIndex == box->itemIndex) {
                inputMode = 1;
                inputIndex = box->itemIndex;
                box->SetFocusEdit();
            }
        } else if (box && box->level >= 0 && box->level < lastLevel) {
            // A pick above the last level changed the last level's choice through the cascade.
            followLastLevel();
        }
    }
    Q_EMIT clicked();
}

// Collects the visible boxes and captions of every level below level into one rectangle. Example:
// a click on level 0 of three levels unites levels 1 and 2. Nothing is marked when nothing below
// is visible or the selector is hidden.
void TRadioSelect::invalidateLevelsBelow(int level)
{
    // Each choice of a refilled level asks for its own repaint as it changes;
    // with the whole area marked first, those requests fall inside it and
    // cost nothing, instead of each being listed and painted one by one at a
    // cost that grows with every choice already listed.
    QRect area;
    for (int i = level + 1; i < getCount(); ++i) {
        const CRadioBoxUnit *unit = m_levels.at(i);
        if (unit->radioBox && unit->radioBox->isVisible())
            area |= unit->radioBox->geometry();
        if (unit->captionLabel && unit->captionLabel->isVisible())
            area |= unit->captionLabel->geometry();
    }
    if (area.isEmpty() || !isVisible())
        return;
    if (!m_repaintArea) {
        // The helper is made once, lazily, and never takes mouse input or focus.
        m_repaintArea = new QWidget(this);
        m_repaintArea->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_repaintArea->setFocusPolicy(Qt::NoFocus);
        m_repaintArea->hide();
    }
    // Hiding a shown child marks its area as needing a repaint.
    m_repaintArea->setGeometry(area);
    m_repaintArea->show();
    m_repaintArea->hide();
}

void TRadioSelect::followLastLevel()
{
    // The cascade gave the last level a new choice, possibly at the same
    // position: a direct-input state of the former choice must not outlive it.
    inputMode = 0;
    inputIndex = -1;
    inputVal.clear();
    // The last level is the one the format's level count names.
    const CRadioBoxUnit *unit = levelAt(m_formatManager->getLevelCount() - 1);
    TRadioBox *last = unit ? unit->radioBox.data() : nullptr;
    // Input state stays cleared unless the last level's selection is its direct-input choice and
    // that choice has an edit; then the edit's current text becomes inputVal.
    if (!last || last->itemIndex < 0 || last->inputIndex != last->itemIndex)
        return;
    bool found = false;
    const ST_RadioBtnInf item = last->getItem(last->itemIndex, found);
    if (!found || !item.inputValEdit)
        return;
    inputMode = 1;
    inputIndex = last->itemIndex;
    inputVal = item.inputValEdit->text();
}

// A double-click copies the sender box's input value before the signal goes out.
void TRadioSelect::ChangedEvent(QObject *sender)
{
    if (auto *box = qobject_cast<TRadioBox *>(sender))
        inputVal = box->inputVal;
    Q_EMIT doubleClicked();
}

// Entering the selector shows the focus frame on every level.
void TRadioSelect::EnterEvent(QObject *)
{
    const int levelCount = m_formatManager->getLevelCount();
    for (int i = 0; i < levelCount; ++i) {
        CRadioBoxUnit *unit = getItem(i);
        if (unit && unit->radioBox)
            unit->radioBox->ViewFocusRect(true);
    }
}

void TRadioSelect::ExitEvent(QObject *)
{
}

// Only a crossing of the selector's boundary counts: focus moving from one of its buttons to
// another calls neither hook.
void TRadioSelect::focusChanged(QWidget *old, QWidget *now)
{
    const bool wasInside = old && (old == this || isAncestorOf(old));
    const bool isInside = now && (now == this || isAncestorOf(now));
    if (isInside && !wasInside) {
        if (OnEnter)
            OnEnter(this);
    } else if (wasInside && !isInside) {
        if (OnExit)
            OnExit(this);
    }
}

// Measures every level, places it through layoutRadioSelect and fixes the panel to the computed
// size.
void TRadioSelect::setRadioSelectObjects()
{
    setCaption(QString());
    // The size fixed by the previous pass is lifted first, so the new size is not held to the old
    // one.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The selector always shows at least one level, even after a failed parse or a parse with zero
    // levels.
    if (m_levels.isEmpty())
        addItem(createRadioBox(0));
    const CRadioBoxUnit *first = m_levels.first();
    // The first level is a tab stop only while it holds a selection.
    setTabStop(first->radioBox && first->radioBox->itemIndex >= 0);

    QList<SelectLevelMetrics> metrics;
    metrics.reserve(m_levels.size());
    // The placement loop below relies on exactly one metrics entry per level, in m_levels order.
    for (begin(); !isEnd(); next()) {
        CRadioBoxUnit *unit = getItem();
        SelectLevelMetrics level;
        if (unit->captionLabel) {
            unit->captionLabel->adjustSize();
            level.label = unit->captionLabel->size();
        }
        if (unit->radioBox) {
            level.box = unit->radioBox->size();
            level.objectStyle = unit->radioBox->objectStyle();
        }
        metrics.append(level);
    }

    const SelectLayout layout = layoutRadioSelect(metrics, m_directionType, m_capMargin, m_blockSpace);
    for (int i = 0; i < m_levels.size(); ++i) {
        const CRadioBoxUnit *unit = m_levels.at(i);
        const SelectLevelPlacement &place = layout.levels.at(i);
        if (unit->captionLabel)
            unit->captionLabel->move(place.label);
        if (unit->radioBox)
            unit->radioBox->setGeometry(QRect(place.box, QSize(place.boxWidth, unit->radioBox->height())));
    }
    // Fixed until the next pass.
    setFixedSize(layout.panel);
    fitLaidOutSize(layout.panel);
    keepTabOrder();
}

void TRadioSelect::keepTabOrder()
{
    // Qt puts a control made after the window's others at the end of the
    // window's tab order, so the choices a pick makes would be reached after
    // every other control, and a form's tab order would move the selector
    // without them.
    QList<QWidget *> controls;
    for (const CRadioBoxUnit *unit : std::as_const(m_levels))
        if (unit->radioBox)
            controls += unit->radioBox->tabControls();
    m_tabBlock.keep(controls);
}

// Applies the stored font description to the selector itself.
void TRadioSelect::setFontAttribute()
{
    applyFontSettings(m_font);
}

// Called after the font has changed: each caption is fitted to the new font and the panel is laid
// out again.
void TRadioSelect::fontChanged()
{
    // The levels have laid themselves out in the new font already; before
    // its first layout pass the selector has nothing to lay out again.
    if (!hasLaidOut())
        return;
    for (const CRadioBoxUnit *unit : std::as_const(m_levels))
        fitLabelToFont(unit->captionLabel);
    setRadioSelectObjects();
}

// Finds the longest caption and the longest unit text, by character count, among all nodes at this
// level's depth and gives them to the box. Example: captions "ab", "abcd" and "xy" make "abcd" the
// reference. The strict comparison keeps the first of equal lengths, and any node at all, even one
// with an empty caption, switches the mode on.
void TRadioSelect::setMaxCapWidthInfo(CRadioBoxUnit *unit, int level)
{
    if (!unit || !unit->radioBox)
        return;
    TRadioBox *box = unit->radioBox;
    qsizetype captionMax = std::numeric_limits<qsizetype>::min();
    qsizetype unitMax = std::numeric_limits<qsizetype>::min();
    forEachNodeAtDepth(m_treeView, level, [&](QTreeWidgetItem *node) {
        const QString caption = node->text(0);
        if (caption.size() > captionMax) {
            box->setRefCaption(caption);
            box->setMaxCapWidthMode(true);
            captionMax = caption.size();
        }
        const CTreeNodeItem *record = CTreeNodeItem::fromNode(node);
        const QString unitText = record ? record->getInputValUnit() : QString();
        if (unitText.size() > unitMax) {
            box->setRefUnit(unitText);
            unitMax = unitText.size();
        }
    });
}

void TRadioSelect::reapplySettings()
{
    // What the ten writers would relay, given only where a level differs
    // (levels made since the last writer ran): the rest would be set to what
    // it holds and laid out to where it stands. Font settings nobody gave
    // stay unapplied: the selector keeps showing the font it inherits.
    for (CRadioBoxUnit *unit : std::as_const(m_levels)) {
        TRadioBox *box = unit->radioBox;
        QLabel *label = unit->captionLabel;
        if (!box || !label)
            continue;
        // Font values are applied only once one of the font setters has run.
        if (m_fontGiven)
            reapplyFont(box, label);
        if (box->vSpace() != m_vSpace)
            box->setVSpace(m_vSpace);
        if (box->hSpace() != m_hSpace)
            box->setHSpace(m_hSpace);
        if (box->interval() != m_interval)
            box->setInterval(m_interval);
    }
    if (m_fontGiven)
        setFontAttribute();
}

// Brings one level's caption and box back to m_font, setting only what differs. A label counts as
// having its own font only when setOwnFont gave it one, that is, when it has WA_SetFont and a
// fully resolved mask.
void TRadioSelect::reapplyFont(TRadioBox *box, QLabel *label)
{
    const QColor color = m_font.color;
    const QFont labelFont = label->font();
    const bool ownFont = label->testAttribute(Qt::WA_SetFont) && labelFont.resolveMask() == QFont::AllPropertiesResolved;
    // A size of zero or less leaves the caption's size alone, though the box still receives it.
    if (m_font.size > 0 && (!ownFont || labelFont.pointSize() != m_font.size))
        setOwnFont(label, [size = m_font.size](QFont &font) { font.setPointSize(size); });
    if (box->fontSize() != m_font.size)
        box->setFontSize(m_font.size);
    const QPalette &labelColours = label->palette();
    // Both colour groups are checked, since setLabelColor sets both.
    if (!label->testAttribute(Qt::WA_SetPalette) || labelColours.color(QPalette::Active, QPalette::WindowText) != color
        || labelColours.color(QPalette::Inactive, QPalette::WindowText) != color)
        setLabelColor(label, color);
    if (box->fontColor() != color)
        box->setFontColor(color);
    if (!ownFont || label->font().family() != m_font.name)
        setOwnFont(label, [name = m_font.name](QFont &font) { font.setFamily(name); });
    if (box->fontName() != m_font.name)
        box->setFontName(m_font.name);
    if (box->fontBold() != m_font.bold)
        box->setFontBold(m_font.bold);
    if (box->fontItalic() != m_font.italic)
        box->setFontItalic(m_font.italic);
    if (box->fontUnderline() != m_font.underline)
        box->setFontUnderline(m_font.underline);
    if (box->fontStrikeOut() != m_font.strikeOut)
        box->setFontStrikeOut(m_font.strikeOut);
}

QList<CRadioBoxUnit *> TRadioSelect::relayLevels() const
{
    // During loading, levels built from text receive nothing; the stored values reach them through
    // reapplySettings when the first click runs it.
    return m_loading && m_levelsFromText ? QList<CRadioBoxUnit *>() : m_levels;
}

void TRadioSelect::relayFont(const std::function<void(TRadioBox *, QLabel *)> &relay)
{
    // Marks the font as given, so reapplySettings takes it over from here on.
    m_fontGiven = true;
    for (CRadioBoxUnit *unit : relayLevels()) {
        if (unit->radioBox && unit->captionLabel)
            relay(unit->radioBox, unit->captionLabel);
    }
    setFontAttribute();
    setRadioSelectObjects();
}

void TRadioSelect::setFontSize(int size)
{
    m_font.size = size;
    // A positive size gives the caption its own point size; the box receives any size.
    relayFont([size](TRadioBox *box, QLabel *label) {
        if (size > 0)
            setOwnFont(label, [size](QFont &font) { font.setPointSize(size); });
        box->setFontSize(size);
    });
}

void TRadioSelect::setFontColor(const QColor &color)
{
    m_font.color = color;
    relayFont([color](TRadioBox *box, QLabel *label) {
        setLabelColor(label, color);
        box->setFontColor(color);
    });
}

void TRadioSelect::setFontName(const QString &name)
{
    m_font.name = name;
    relayFont([name](TRadioBox *box, QLabel *label) {
        setOwnFont(label, [name](QFont &font) { font.setFamily(name); });
        box->setFontName(name);
    });
}

void TRadioSelect::setFontBold(bool on)
{
    m_font.bold = on;
    // Bold, italic, underline and strike-out reach the boxes only; the captions are left as they
    // are.
    relayFont([on](TRadioBox *box, QLabel *) { box->setFontBold(on); });
}

void TRadioSelect::setFontItalic(bool on)
{
    m_font.italic = on;
    relayFont([on](TRadioBox *box, QLabel *) { box->setFontItalic(on); });
}

void TRadioSelect::setFontUnderline(bool on)
{
    m_font.underline = on;
    relayFont([on](TRadioBox *box, QLabel *) { box->setFontUnderline(on); });
}

void TRadioSelect::setFontStrikeOut(bool on)
{
    m_font.strikeOut = on;
    relayFont([on](TRadioBox *box, QLabel *) { box->setFontStrikeOut(on); });
}

void TRadioSelect::setVSpace(int space)
{
    // Each spacing setter stores its value, relays it and lays the panel out again, because the
    // boxes' sizes can change.
    m_vSpace = space;
    for (CRadioBoxUnit *unit : relayLevels())
        if (unit->radioBox)
            unit->radioBox->setVSpace(space);
    setRadioSelectObjects();
}

void TRadioSelect::setHSpace(int space)
{
    m_hSpace = space;
    for (CRadioBoxUnit *unit : relayLevels())
        if (unit->radioBox)
            unit->radioBox->setHSpace(space);
    setRadioSelectObjects();
}

void TRadioSelect::setInterval(int interval)
{
    m_interval = interval;
    for (CRadioBoxUnit *unit : relayLevels())
        if (unit->radioBox)
            unit->radioBox->setInterval(interval);
    setRadioSelectObjects();
}

void TRadioSelect::setSelectFontColor(const QColor &color)
{
    // Colour only, so no layout pass follows.
    m_selectFontColor = color;
    for (CRadioBoxUnit *unit : relayLevels())
        if (unit->radioBox)
            unit->radioBox->setSelectFontColor(color);
}

// Margin and block space are read only by layoutRadioSelect, so a layout pass is all they need.
void TRadioSelect::setCapMargin(int margin)
{
    m_capMargin = margin;
    setRadioSelectObjects();
}

void TRadioSelect::setBlockSpace(int space)
{
    m_blockSpace = space;
    setRadioSelectObjects();
}

void TRadioSelect::setDirectionType(TDirectionType direction)
{
    // layoutRadioSelect reads this value. In design the levels are refilled first.
    m_directionType = direction;
    if (m_designing)
        setLevelItems();
    setRadioSelectObjects();
}

void TRadioSelect::setPanelStyle(TPanelStyle style)
{
    m_panelStyle = style;
    // The bevels are recomputed from the style and painted by paintEvent.
    m_bevels = panelBevels(style);
    update();
    setRadioSelectObjects();
}

void TRadioSelect::setDesigning(bool on)
{
    m_designing = on;
    // The hidden tree takes no room on a form being designed.
    if (on)
        m_treeView->resize(0, 0);
}

void TRadioSelect::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

// Sets whether the head of the tab block is a tab stop, as well as the flag.
void TRadioSelect::setTabStop(bool on)
{
    m_tabStop = on;
    m_tabBlock.setHeadIsStop(on);
}

bool TRadioSelect::event(QEvent *event)
{
    // A form has set every property before its controls are first polished.
    if (event->type() == QEvent::Polish && m_loading)
        Loaded();
    return QFrame::event(event);
}

void TRadioSelect::keyPressEvent(QKeyEvent *event)
{
    // A click's focus step leaves the focus on the selector itself, not on the
    // picked choice's button: the arrow keys then act on the level picked in
    // last, as they would on that button. Keys its controls passed up are
    // not taken.
    const CRadioBoxUnit *unit = hasFocus() ? levelAt(m_lastPicked) : nullptr;
    if (unit && unit->radioBox && unit->radioBox->stepSelection(event)) {
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void TRadioSelect::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    // The rectangle is shrunk by one pixel so the right and bottom bevel lines fall inside the
    // widget.
    paintPanelBevels(painter, palette(), rect().adjusted(0, 0, -1, -1), m_bevels);
    // setRadioSelectObjects clears the caption on each pass.
    if (!m_caption.isEmpty())
        painter.drawText(contentsRect(), Qt::AlignCenter, m_caption);
}

void TRadioSelect::resizeEvent(QResizeEvent *event)
{
    SelfSizing<QFrame>::resizeEvent(event);
    Resize();
}

void TRadioSelect::setVal(int letter, const QString &value)
{
    // letter is a position in m_vals, from 0 to CTreeNodeItem::LETTER_COUNT - 1.
    m_vals[letter] = value;
}

void TRadioSelect::setItemIndex(const QString &text)
{
    const QStringList entries = platform::splitDelimitedText(text, LIST_SEPARATOR);
    // Entries are used only when there is one per level. Example: "2,0,1" on three levels sets 2,
    // 0 and 1, while "2,0" or an empty text sets every level to 0. A non-numeric entry becomes -1.
    const bool each = !text.isEmpty() && entries.size() == getCount();
    // Level by level from the top: a level's new selection refills the
    // levels below before their own entry is applied.
    for (int i = 0; i < getCount(); ++i) {
        CRadioBoxUnit *unit = levelAt(i);
        if (unit && unit->radioBox)
            unit->radioBox->setItemIndex(each ? platform::strToIntDef(entries.at(i), -1) : 0);
    }
    makeItemIndex();
}

// Follows the selections from level 0 down to level and copies the node's letter values into
// m_vals: 'a' into entry 0, 'b' into entry 1, and so on. An out-of-range level or a level without
// a selection on the way leaves every entry empty.
void TRadioSelect::setLevelSet(int level)
{
    levelSet = level;
    m_vals.fill(QString());
    if (level < 0 || level >= m_formatManager->getLevelCount())
        return;
    QTreeWidgetItem *node = nullptr;
    for (int i = 0; i <= level; ++i) {
        const CRadioBoxUnit *unit = levelAt(i);
        const int index = unit && unit->radioBox ? unit->radioBox->itemIndex : -1;
        node = i == 0 ? nodeAt(m_treeView, nullptr, index) : nodeAt(m_treeView, node, index);
        if (!node)
            return;
    }
    if (const CTreeNodeItem *record = CTreeNodeItem::fromNode(node)) {
        for (int c = 0; c < CTreeNodeItem::LETTER_COUNT; ++c)
            m_vals[c] = record->getVal(char('a' + c));
    }
}

QString TRadioSelect::GetGUIValues() const
{
    // The values are joined with commas, in letter order.
    return platform::joinDelimitedText(m_vals, LIST_SEPARATOR);
}

void TRadioSelect::setInputVal(const QString &value)
{
    inputVal = value;
    for (CRadioBoxUnit *unit : std::as_const(m_levels)) {
        // Only levels marked as terminating, which is the last level built from text, take the
        // value.
        if (unit->radioBox && unit->radioBox->levelTermination)
            unit->radioBox->setInputVal(inputVal);
    }
}

void TRadioSelect::setInputIndex(int index)
{
    inputIndex = index;
    // The index goes to the last level in the list, whether or not it was built from text.
    if (!m_levels.isEmpty() && m_levels.last()->radioBox)
        m_levels.last()->radioBox->setInputIndex(index);
}

QString TRadioSelect::GetGUICaption(unsigned level) const
{
    // The unsigned comparison rejects levels past the end; such a level gives an empty text.
    const CRadioBoxUnit *unit = level < unsigned(getCount()) ? m_levels.at(int(level)) : nullptr;
    return unit && unit->captionLabel ? unit->captionLabel->text() : QString();
}

QString TRadioSelect::GetGUISelectedItem(unsigned level) const
{
    const CRadioBoxUnit *unit = level < unsigned(getCount()) ? m_levels.at(int(level)) : nullptr;
    if (!unit || !unit->radioBox)
        return QString();
    const int index = unit->radioBox->itemIndex;
    const QStringList &items = unit->radioBox->itemList();
    // A level with no selection, index -1, gives an empty text.
    return index >= 0 && index < items.size() ? items.at(index) : QString();
}

bool TRadioSelect::setItemsIfNotEquals(const QStringList &strings)
{
    // The lists are compared as whole texts. Equal text with no levels still rebuilds them, yet
    // returns false, because the items did not change.
    if (platform::stringsText(strings) == platform::stringsText(m_items)) {
        if (m_levels.isEmpty()) {
            setInitRadioBoxObjects();
            setRadioSelectObjects();
        }
        return false;
    }
    setItems(strings);
    return true;
}

// The combination-list calls below pass straight through to the format manager, which keeps their
// position.
void TRadioSelect::BeginCombiList()
{
    m_formatManager->beginCombiList();
}

void TRadioSelect::NextCombiList()
{
    m_formatManager->nextCombiList();
}

bool TRadioSelect::IsEndCombiList() const
{
    return m_formatManager->isEndCombiList();
}

QString TRadioSelect::GetCombiList() const
{
    return m_formatManager->getCombiList();
}

QString TRadioSelect::GetCombiList(int index) const
{
    return m_formatManager->getCombiList(index);
}

int TRadioSelect::GetCombiCount() const
{
    return m_formatManager->getCombiCount();
}

} // namespace Quillet

namespace Radioselect {

void Register()
{
    // Registers a factory that makes a selector for a given parent, under the group "Quillet".
    Quillet::RegisterComponent(QStringLiteral("Quillet"), QStringLiteral("Quillet::TRadioSelect"),
                               [](QWidget *parent) { return new Quillet::TRadioSelect(parent); });
}

} // namespace Radioselect
