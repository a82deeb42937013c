/*
 * Checks the labelled panels (combo, date, edit and list), each a top title, a box and, except for
 * the list, a last title. It first tests the pure layout function labelledLayout and the bevels of
 * each panel style against worked numbers. It then builds real panels and checks that setters,
 * resizes, Loaded() and placement in layouts or splitters leave the children where labelledLayout
 * puts them for their current sizes. makePanel and boxOf let each table run over every kind, and
 * verifyLaidOut feeds a panel's live sizes back into labelledLayout. The last tests list the
 * published properties and save screenshots.
 */
#include "controls/Comboboxex.h"
#include "controls/Dateedit.h"
#include "controls/Dateeditex.h"
#include "controls/Editex.h"
#include "controls/Labelledpanel.h"
#include "controls/Listboxex.h"
#include "controls/Quilletconsts.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSplitter>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <utility>

using namespace Quillet;

namespace {

enum class Kind { Combo, Date, Edit, List };

// Gives the caller ownership of a new panel of the asked kind; an enum value not listed leaves an
// empty pointer.
std::unique_ptr<TLabelledPanel> makePanel(Kind kind, QWidget *parent = nullptr)
{
    switch (kind) {
    case Kind::Combo:
        return std::make_unique<TComboBoxEx>(parent);
    case Kind::Date:
        return std::make_unique<TDateEditEx>(parent);
    case Kind::Edit:
        return std::make_unique<TEditEx>(parent);
    case Kind::List:
        return std::make_unique<TListBoxEx>(parent);
    }
    return {};
}

// Finds the box by trying each panel class in turn. The verify helpers dereference the result, so
// they only work on the four kinds.
QWidget *boxOf(TLabelledPanel *panel)
{
    if (auto *p = qobject_cast<TComboBoxEx *>(panel))
        return p->comboBox;
    if (auto *p = qobject_cast<TDateEditEx *>(panel))
        return p->dateEdit;
    if (auto *p = qobject_cast<TEditEx *>(panel))
        return p->edit;
    if (auto *p = qobject_cast<TListBoxEx *>(panel))
        return p->listBox;
    return nullptr;
}

// Each panel with the name its rows give it.
constexpr std::pair<const char *, Kind> NAMED_KINDS[]{
    {"combo", Kind::Combo}, {"date", Kind::Date}, {"edit", Kind::Edit}, {"list", Kind::List}};

// Adds only the column; the caller adds the rows.
void addKinds()
{
    QTest::addColumn<Kind>("kind");
}

// The layout the panel should have made from the sizes its children now have.
LabelledLayout expectedLayout(TLabelledPanel *panel)
{
    // Every input is read from the live panel, so the expected positions follow whatever sizes the
    // children have now, not fixed numbers.
    LabelledLayoutInput input;
    input.objectStyle = panel->objectStyle();
    input.inset = panelInset(panel->panelStyle());
    input.capMargin = panel->capMargin();
    input.unitMargin = panel->unitMargin();
    input.topTitle = panel->topTitleLabel->size();
    input.box = boxOf(panel)->size();
    input.hasLastTitle = panel->lastTitleLabel != nullptr;
    if (panel->lastTitleLabel)
        input.lastTitle = panel->lastTitleLabel->size();
    return labelledLayout(input);
}

// Passes only when each child and the panel itself sit exactly where labelledLayout puts them for
// the current sizes.
void verifyLaidOut(TLabelledPanel *panel)
{
    const LabelledLayout layout = expectedLayout(panel);
    QCOMPARE(panel->topTitleLabel->pos(), layout.topTitle);
    QCOMPARE(boxOf(panel)->pos(), layout.box);
    if (panel->lastTitleLabel)
        QCOMPARE(panel->lastTitleLabel->pos(), layout.lastTitle);
    QCOMPARE(panel->size(), layout.panel);
}

// Where the test puts a panel built in code.
enum class Placement { Layout, SplitterPane, LayoutInSplitterPane, NestedLayoutInSplitterPane, ResizedByProgram };

// What a program sets on a panel it builds: the box's value alone, which
// does not lay the panel out.
void setValue(TLabelledPanel *panel)
{
    // None of these setters is a layout setter, so the panel keeps the arrangement it had before
    // the value was set.
    if (auto *p = qobject_cast<TComboBoxEx *>(panel))
        p->setItems({u"東京都"_qs, u"大阪府"_qs, u"北海道"_qs});
    else if (auto *p = qobject_cast<TDateEditEx *>(panel))
        p->SetDateTime(QDate(2024, 1, 5));
    else if (auto *p = qobject_cast<TEditEx *>(panel))
        p->setText(u"12345"_qs);
    else if (auto *p = qobject_cast<TListBoxEx *>(panel))
        p->setItems({u"札幌支店"_qs, u"仙台支店"_qs, u"名古屋支店"_qs});
}

// The box and every title with a caption lie inside the panel.
QString clippedFields(TLabelledPanel *panel)
{
    // Geometries are in panel coordinates, so they are checked against rect() and not geometry().
    // A title with no text is skipped because it shows nothing.
    QString clipped;
    const QRect inside = panel->rect();
    if (!inside.contains(boxOf(panel)->geometry()))
        clipped += u"box "_qs;
    for (QLabel *label : {panel->topTitleLabel, panel->lastTitleLabel})
        if (label && !label->text().isEmpty() && !inside.contains(label->geometry()))
            clipped += u"title \""_qs + label->text() + u"\" "_qs;
    return clipped;
}

} // namespace

// These declarations let QTest::addColumn, QFETCH and QVariant carry the types.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Placement)
Q_DECLARE_METATYPE(Quillet::LabelledLayoutInput)
Q_DECLARE_METATYPE(Quillet::TBevelCut)

class TestLabelledPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void layoutArithmetic_data();
    void layoutArithmetic();
    void bevels_data();
    void bevels();
    void exampleNumbersOnRealPanels_data();
    void exampleNumbersOnRealPanels();
    void layoutFollowsMeasuredSizes_data();
    void layoutFollowsMeasuredSizes();
    void fontReachesLabelsAndBox_data();
    void fontReachesLabelsAndBox();
    void untouchedPanelIsUnarranged_data();
    void untouchedPanelIsUnarranged();
    void imeModeDoesNotLayOut_data();
    void imeModeDoesNotLayOut();
    void wideningWidensTheBox_data();
    void wideningWidensTheBox();
    void ownLayoutDoesNotFeedBack();
    void wideningWhileHidden();
    void loadedSizesAndLaysOut_data();
    void loadedSizesAndLaysOut();
    void placedPanelKeepsItsBox_data();
    void placedPanelKeepsItsBox();
    void publishedProperties_data();
    void publishedProperties();
    void screenshot();
};

void TestLabelledPanel::layoutArithmetic_data()
{
    QTest::addColumn<LabelledLayoutInput>("input");
    QTest::addColumn<QPoint>("topTitle");
    QTest::addColumn<QPoint>("box");
    QTest::addColumn<QPoint>("lastTitle");
    QTest::addColumn<QSize>("panel");

    // A negative lastWidth means no last title; its size is still filled in, with the width
    // clamped to 0.
    const auto in = [](TObjectStyle style, int inset, QSize top, QSize box, int lastWidth) {
        LabelledLayoutInput input;
        input.objectStyle = style;
        input.inset = inset;
        input.capMargin = 4;
        input.unitMargin = 4;
        input.topTitle = top;
        input.box = box;
        input.hasLastTitle = lastWidth >= 0;
        input.lastTitle = QSize(std::max(lastWidth, 0), 12);
        return input;
    };
    const TObjectStyle row = TGUIComInf::osDefault;
    const TObjectStyle stacked = TGUIComInf::osTop;

    // Plain row worked through: the box sits at x = 40 + 4 = 44 and y = 1, and the 12-high title
    // is at y = 1 + (21 − 12) / 2 = 5. The last title is at 44 + 100 + 4 = 148, so the panel is
    // 148 + 20 = 168 wide and 21 + 2 = 23 high.
    QTest::newRow("one row, plain") << in(row, 0, {40, 12}, {100, 21}, 20) << QPoint(0, 5) << QPoint(44, 1)
                                    << QPoint(148, 5) << QSize(168, 23);
    // The 3-pixel inset moves every child and makes the panel 9 wider and 6 higher than the plain
    // row: 177 × 29.
    QTest::newRow("one row, raised") << in(row, 3, {40, 12}, {100, 21}, 20) << QPoint(3, 8) << QPoint(47, 4)
                                     << QPoint(154, 8) << QSize(177, 29);
    // Stacked: the box starts below the title at 12 + 4 = 16. The last title is at 0 + 100 + 4 =
    // 104, and its y of 16 + 4 + 1 = 21 centres it on the box as in the row. The panel is max(40,
    // 124) = 124 wide and 16 + 21 + 2 = 39 high.
    QTest::newRow("stacked, plain") << in(stacked, 0, {40, 12}, {100, 21}, 20) << QPoint(0, 0) << QPoint(0, 16)
                                    << QPoint(104, 21) << QSize(124, 39);
    // In the stacked style a title wider than the box row sets the panel's width (200).
    QTest::newRow("stacked, title wider than the row") << in(stacked, 0, {200, 12}, {100, 21}, 20) << QPoint(0, 0)
                                                       << QPoint(0, 16) << QPoint(104, 21) << QSize(200, 39);
    QTest::newRow("stacked, raised") << in(stacked, 3, {40, 12}, {100, 21}, 20) << QPoint(3, 3) << QPoint(3, 19)
                                     << QPoint(107, 24) << QSize(130, 45);
    // Without a last title the panel ends at the box's right edge: 44 + 121 = 165 wide, 97 + 2 =
    // 99 high.
    QTest::newRow("list, one row") << in(row, 0, {40, 12}, {121, 97}, -1) << QPoint(0, 5) << QPoint(44, 1)
                                   << QPoint() << QSize(165, 99);
    QTest::newRow("list, stacked") << in(stacked, 0, {40, 12}, {121, 97}, -1) << QPoint(0, 0) << QPoint(0, 16)
                                   << QPoint() << QSize(121, 115);
    QTest::newRow("list, stacked, title wider") << in(stacked, 0, {150, 12}, {121, 97}, -1) << QPoint(0, 0)
                                                << QPoint(0, 16) << QPoint() << QSize(150, 115);

    // Margins enter unchecked, negative ones included.
    LabelledLayoutInput negative = in(row, 0, {40, 12}, {100, 21}, 20);
    negative.capMargin = -10;
    negative.unitMargin = -2;
    // With a cap margin of −10 the box is at 40 − 10 = 30, and with a unit margin of −2 the last
    // title is at 30 + 100 − 2 = 128; 128 + 20 = 148.
    QTest::newRow("negative margins") << negative << QPoint(0, 5) << QPoint(30, 1) << QPoint(128, 5)
                                      << QSize(148, 23);
}

void TestLabelledPanel::layoutArithmetic()
{
    QFETCH(LabelledLayoutInput, input);
    QFETCH(QPoint, topTitle);
    QFETCH(QPoint, box);
    QFETCH(QPoint, lastTitle);
    QFETCH(QSize, panel);

    const LabelledLayout layout = labelledLayout(input);
    QCOMPARE(layout.topTitle, topTitle);
    QCOMPARE(layout.box, box);
    // The rows pass QPoint() where there is no last title, so the point is only compared when one
    // exists.
    if (input.hasLastTitle)
        QCOMPARE(layout.lastTitle, lastTitle);
    QCOMPARE(layout.panel, panel);
}

void TestLabelledPanel::bevels_data()
{
    QTest::addColumn<TPanelStyle>("style");
    QTest::addColumn<TBevelCut>("inner");
    QTest::addColumn<TBevelCut>("outer");
    QTest::addColumn<int>("inset");

    using enum TBevelCut;
    // Each panel style maps to an inner and an outer bevel. Every style but psNormal gives a
    // 3-pixel inset.
    QTest::newRow("normal") << TGUIComInf::psNormal << bvNone << bvNone << 0;
    QTest::newRow("raised") << TGUIComInf::psRaised << bvRaised << bvNone << 3;
    QTest::newRow("lowered") << TGUIComInf::psLowered << bvLowered << bvNone << 3;
    QTest::newRow("raised, raised") << TGUIComInf::psRaisedRaised << bvRaised << bvRaised << 3;
    QTest::newRow("raised, lowered") << TGUIComInf::psRaisedLowered << bvRaised << bvLowered << 3;
    QTest::newRow("lowered, raised") << TGUIComInf::psLoweredRaised << bvLowered << bvRaised << 3;
}

void TestLabelledPanel::bevels()
{
    QFETCH(TPanelStyle, style);
    QFETCH(TBevelCut, inner);
    QFETCH(TBevelCut, outer);
    QFETCH(int, inset);

    QCOMPARE(panelInset(style), inset);
    TEditEx panel;
    panel.setPanelStyle(style);
    QCOMPARE(panel.bevelInner(), inner);
    QCOMPARE(panel.bevelOuter(), outer);
    // The default margins give a cap of 4, so the edit sits at title width + 4 + inset across and
    // inset + 1 down, as in the one-row arithmetic.
    QCOMPARE(panel.edit->pos(), QPoint(panel.topTitleLabel->width() + 4 + inset, inset + 1));
}

void TestLabelledPanel::exampleNumbersOnRealPanels_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<TObjectStyle>("style");
    QTest::addColumn<TPanelStyle>("panelStyle");
    QTest::addColumn<QPoint>("boxPos");
    QTest::addColumn<QPoint>("lastPos");
    QTest::addColumn<QSize>("panelSize");

    // The expected numbers are those of the layoutArithmetic rows with the same style, reproduced
    // on real widgets.
    QTest::newRow("edit, one row, plain") << Kind::Edit << TGUIComInf::osDefault << TGUIComInf::psNormal
                                          << QPoint(44, 1) << QPoint(148, 5) << QSize(168, 23);
    QTest::newRow("combo, one row, raised") << Kind::Combo << TGUIComInf::osDefault << TGUIComInf::psRaised
                                            << QPoint(47, 4) << QPoint(154, 8) << QSize(177, 29);
    QTest::newRow("date, stacked, plain") << Kind::Date << TGUIComInf::osTop << TGUIComInf::psNormal
                                          << QPoint(0, 16) << QPoint(104, 21) << QSize(124, 39);
    QTest::newRow("list, one row, plain") << Kind::List << TGUIComInf::osDefault << TGUIComInf::psNormal
                                          << QPoint(44, 1) << QPoint() << QSize(165, 99);
}

void TestLabelledPanel::exampleNumbersOnRealPanels()
{
    QFETCH(Kind, kind);
    QFETCH(TObjectStyle, style);
    QFETCH(TPanelStyle, panelStyle);
    QFETCH(QPoint, boxPos);
    QFETCH(QPoint, lastPos);
    QFETCH(QSize, panelSize);

    // Children pinned to the sizes of the worked examples.
    auto panel = makePanel(kind);
    // Fixed sizes stop the labels from taking a measured size, so the children match the worked
    // examples exactly.
    panel->topTitleLabel->setFixedSize(40, 12);
    if (panel->lastTitleLabel)
        panel->lastTitleLabel->setFixedSize(20, 12);
    // The list's size is set through the panel's box setters; for the other kinds only the height
    // is pinned on the box and the width goes through setBoxWidth.
    if (auto *list = qobject_cast<TListBoxEx *>(panel.get())) {
        list->setBoxHeight(97);
        list->setBoxWidth(121);
    } else {
        boxOf(panel.get())->setFixedHeight(21);
        panel->setBoxWidth(100);
    }
    panel->setObjectStyle(style);
    panel->setPanelStyle(panelStyle);

    QCOMPARE(boxOf(panel.get())->pos(), boxPos);
    if (panel->lastTitleLabel)
        QCOMPARE(panel->lastTitleLabel->pos(), lastPos);
    QCOMPARE(panel->size(), panelSize);
}

void TestLabelledPanel::layoutFollowsMeasuredSizes_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<TObjectStyle>("style");
    QTest::addColumn<TPanelStyle>("panelStyle");
    for (const auto &[name, kind] : NAMED_KINDS) {
        // Every kind runs once in each arrangement, under names taken from NAMED_KINDS.
        QTest::addRow("%s, one row, raised", name) << kind << TGUIComInf::osDefault << TGUIComInf::psRaised;
        QTest::addRow("%s, stacked, lowered twice", name) << kind << TGUIComInf::osTop << TGUIComInf::psLoweredRaised;
    }
}

void TestLabelledPanel::layoutFollowsMeasuredSizes()
{
    QFETCH(Kind, kind);
    QFETCH(TObjectStyle, style);
    QFETCH(TPanelStyle, panelStyle);

    auto panel = makePanel(kind);
    panel->setTopTitle(u"都道府県名"_qs);
    if (panel->lastTitleLabel)
        panel->setLastTitle(u"件"_qs);
    panel->setObjectStyle(style);
    panel->setPanelStyle(panelStyle);
    panel->setCapMargin(6);
    panel->setUnitMargin(9);
    panel->setBoxWidth(90);
    QCOMPARE(boxOf(panel.get())->width(), 90);
    QCOMPARE(panel->topTitleLabel->text(), u"都道府県名"_qs);
    // The title label is sized to its own sizeHint, so the layout input depends on the text and
    // the font.
    QCOMPARE(panel->topTitleLabel->size(), panel->topTitleLabel->sizeHint());
    verifyLaidOut(panel.get());
    // settingObjects is false again once the setters have returned.
    QVERIFY(!panel->settingObjects);

    // A longer title is measured again.
    const int before = panel->topTitleLabel->width();
    panel->setTopTitle(u"都道府県名（正式名称）"_qs);
    QVERIFY(panel->topTitleLabel->width() > before);
    verifyLaidOut(panel.get());
}

void TestLabelledPanel::fontReachesLabelsAndBox_data()
{
    addKinds();
    QTest::newRow("combo") << Kind::Combo;
    QTest::newRow("date") << Kind::Date;
    QTest::newRow("edit") << Kind::Edit;
    QTest::newRow("list") << Kind::List;
}

void TestLabelledPanel::fontReachesLabelsAndBox()
{
    QFETCH(Kind, kind);
    auto panel = makePanel(kind);
    panel->setTopTitle(u"題名"_qs);
    const int smallWidth = panel->topTitleLabel->width();
    // Each font setter has to reach both the title label and the box.
    panel->setFontSize(18);
    panel->setFontBold(true);
    panel->setFontItalic(true);
    panel->setFontUnderline(true);
    panel->setFontStrikeOut(true);
    panel->setFontColor(QColor(0, 0, 160));
    panel->setFontName(u"IPAGothic"_qs);

    for (const QWidget *child : {static_cast<QWidget *>(panel->topTitleLabel), boxOf(panel.get())}) {
        const QFont font = child->font();
        QCOMPARE(font.pointSize(), 18);
        QVERIFY(font.bold() && font.italic() && font.underline() && font.strikeOut());
        QCOMPARE(font.family(), u"IPAGothic"_qs);
    }
    // The colour goes to the label's WindowText and to the box's Text role.
    QCOMPARE(panel->topTitleLabel->palette().color(QPalette::WindowText), QColor(0, 0, 160));
    QCOMPARE(boxOf(panel.get())->palette().color(QPalette::Text), QColor(0, 0, 160));
    // The bigger font is measured and laid out; edits and drop-down lists
    // take the height of their font.
    QVERIFY(panel->topTitleLabel->width() > smallWidth);
    // The list is left out because its height is its boxHeight, not its font's.
    if (kind != Kind::List)
        QCOMPARE(boxOf(panel.get())->height(), boxOf(panel.get())->sizeHint().height());
    verifyLaidOut(panel.get());
}

void TestLabelledPanel::untouchedPanelIsUnarranged_data()
{
    // Reuses the one-row-per-kind table.
    fontReachesLabelsAndBox_data();
}

void TestLabelledPanel::untouchedPanelIsUnarranged()
{
    QFETCH(Kind, kind);
    QWidget window;
    auto panel = makePanel(kind, &window);
    // Both children still at (0, 0) show that creating a panel does not lay it out.
    QCOMPARE(panel->topTitleLabel->pos(), QPoint(0, 0));
    QCOMPARE(boxOf(panel.get())->pos(), QPoint(0, 0));
    // The panel's font is the parent's font, while fontName and fontSize report their own
    // defaults.
    QCOMPARE(panel->font(), window.font());
    QCOMPARE(panel->fontSize(), 9);
    QCOMPARE(panel->fontName(), u"ＭＳ Ｐゴシック"_qs);
    QCOMPARE(panel->fontColor(), QColor(Qt::black));
    QCOMPARE(panel->capMargin(), 4);
    QCOMPARE(panel->unitMargin(), 4);
    QCOMPARE(panel->objectStyle(), TGUIComInf::osDefault);
    QCOMPARE(panel->panelStyle(), TGUIComInf::psNormal);
    QCOMPARE(panel->imeMode(), TMultipulEdit::imDontCare);
    QCOMPARE(panel->boxWidth(), boxOf(panel.get())->width());
    // One stop in the tab order, its box's: the panel never takes the focus itself.
    QCOMPARE(panel->focusPolicy(), Qt::TabFocus);
    // With the box as focus proxy and only TabFocus on the panel, tabbing lands in the box.
    QCOMPARE(panel->focusProxy(), boxOf(panel.get()));
    QVERIFY(boxOf(panel.get())->focusPolicy() & Qt::TabFocus);
}

void TestLabelledPanel::imeModeDoesNotLayOut_data()
{
    fontReachesLabelsAndBox_data();
}

void TestLabelledPanel::imeModeDoesNotLayOut()
{
    QFETCH(Kind, kind);
    auto panel = makePanel(kind);
    const QSize size = panel->size();
    panel->setImeMode(TMultipulEdit::imClose);
    QCOMPARE(panel->imeMode(), TMultipulEdit::imClose);
    QWidget *box = boxOf(panel.get());
    // imClose gives the box the ImhPreferLatin hint and, for a TMultipulEdit box, sets the same
    // mode on it.
    QCOMPARE(box->inputMethodHints(), Qt::ImhPreferLatin);
    if (auto *edit = qobject_cast<TMultipulEdit *>(box))
        QCOMPARE(edit->imeMode(), TMultipulEdit::imClose);
    // The box stays at (0, 0) and the panel keeps its size, so setting the IME mode does not lay
    // out.
    QCOMPARE(box->pos(), QPoint(0, 0));
    QCOMPARE(panel->size(), size);

    panel->setImeMode(TMultipulEdit::imDisable);
    // imDisable turns input methods off on the box.
    QVERIFY(!box->testAttribute(Qt::WA_InputMethodEnabled));
}

void TestLabelledPanel::wideningWidensTheBox_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<TObjectStyle>("style");
    QTest::newRow("edit, one row") << Kind::Edit << TGUIComInf::osDefault;
    QTest::newRow("edit, stacked") << Kind::Edit << TGUIComInf::osTop;
    QTest::newRow("combo, one row") << Kind::Combo << TGUIComInf::osDefault;
    QTest::newRow("date, stacked") << Kind::Date << TGUIComInf::osTop;
    QTest::newRow("list, one row") << Kind::List << TGUIComInf::osDefault;
}

void TestLabelledPanel::wideningWidensTheBox()
{
    QFETCH(Kind, kind);
    QFETCH(TObjectStyle, style);

    QWidget window;
    auto panel = makePanel(kind, &window);
    panel->setTopTitle(u"金額"_qs);
    if (panel->lastTitleLabel)
        panel->setLastTitle(u"円"_qs);
    panel->setObjectStyle(style);
    window.show();
    // The panel must be shown and exposed, because the test is about a resize that happens while
    // it is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QSize before = panel->size();
    const int boxBefore = boxOf(panel.get())->width();
    const int boxHeightBefore = boxOf(panel.get())->height();
    // Outside any layout the resize is taken as the program's, so the added 30 pixels of width go
    // to the box.
    panel->resize(before.width() + 30, before.height() + 40);

    QCOMPARE(boxOf(panel.get())->width(), boxBefore + 30);
    QCOMPARE(panel->boxWidth(), boxBefore + 30);
    QCOMPARE(panel->width(), before.width() + 30);
    if (auto *list = qobject_cast<TListBoxEx *>(panel.get())) {
        // The list follows the bottom edge too.
        QCOMPARE(list->listBox->height(), boxHeightBefore + 40);
        QCOMPARE(list->boxHeight(), boxHeightBefore + 40);
        QCOMPARE(panel->height(), before.height() + 40);
    } else {
        // Edits keep their height; the panel fits around them again.
        QCOMPARE(boxOf(panel.get())->height(), boxHeightBefore);
        QCOMPARE(panel->height(), before.height());
    }
    verifyLaidOut(panel.get());
}

void TestLabelledPanel::ownLayoutDoesNotFeedBack()
{
    QWidget window;
    TEditEx panel(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The setters that follow make the panel resize itself (a long title, a bigger font, the
    // stacked style); those resizes must not be read as widening the box.
    panel.setBoxWidth(80);
    panel.setTopTitle(u"とても長い題名がここに入ります"_qs);
    panel.setFontSize(16);
    panel.setObjectStyle(TGUIComInf::osTop);
    // Pending resize events are handled before the box width is checked.
    QCoreApplication::processEvents();
    QCOMPARE(panel.boxWidth(), 80);
    QCOMPARE(panel.edit->width(), 80);
}

void TestLabelledPanel::wideningWhileHidden()
{
    // Resized while hidden, the size change reaches the panel when it is shown.
    QWidget window;
    TEditEx panel(&window);
    panel.setTopTitle(u"数量"_qs);
    const QSize before = panel.size();
    const int boxBefore = panel.edit->width();
    // Widened by 12 while hidden, the box must gain exactly those 12 once shown.
    panel.resize(before.width() + 12, before.height());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(panel.boxWidth(), boxBefore + 12);
    QCOMPARE(panel.width(), before.width() + 12);
    verifyLaidOut(&panel);
}

void TestLabelledPanel::loadedSizesAndLaysOut_data()
{
    fontReachesLabelsAndBox_data();
}

void TestLabelledPanel::loadedSizesAndLaysOut()
{
    QFETCH(Kind, kind);
    auto panel = makePanel(kind);
    QWidget *box = boxOf(panel.get());
    // The box is resized directly, without a panel setter, so boxWidth still holds the old width
    // until Loaded() reads it.
    box->resize(33, box->height());
    panel->Loaded();
    QCOMPARE(box->width(), panel->boxWidth());
    verifyLaidOut(panel.get());
}

void TestLabelledPanel::placedPanelKeepsItsBox_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Placement>("placement");
    QTest::addColumn<bool>("titled");

    for (const auto &[name, kind] : NAMED_KINDS) {
        QTest::addRow("%s in a vertical layout", name) << kind << Placement::Layout << false;
        QTest::addRow("%s as a splitter pane, shut and opened", name) << kind << Placement::SplitterPane << false;
        QTest::addRow("%s in a layout in a splitter pane, shut and opened", name)
            << kind << Placement::LayoutInSplitterPane << false;
        // As Designer forms have them: a row layout inside the pane's column.
        QTest::addRow("%s in a layout nested in a splitter pane's layout, shut and opened", name)
            << kind << Placement::NestedLayoutInSplitterPane << false;
    }
    // Titles lay the panel out before it is placed.
    QTest::newRow("titled edit as a splitter pane, shut and opened") << Kind::Edit << Placement::SplitterPane << true;
    QTest::newRow("titled list in a layout in a splitter pane, shut and opened")
        << Kind::List << Placement::LayoutInSplitterPane << true;
    // Outside any layout a resize is the program's: the box takes it.
    QTest::newRow("edit outside a layout, widened by the program") << Kind::Edit << Placement::ResizedByProgram
                                                                   << false;
}

// A panel built in code is told the room a Qt layout or a splitter gives it;
// that room never becomes its box size: squeezed it is clipped, given its
// room again it is whole as before.
void TestLabelledPanel::placedPanelKeepsItsBox()
{
    QFETCH(Kind, kind);
    QFETCH(Placement, placement);
    QFETCH(bool, titled);

    QWidget window;
    window.resize(400, 200);
    std::unique_ptr<TLabelledPanel> owned =
        makePanel(kind, placement == Placement::ResizedByProgram ? &window : nullptr);
    TLabelledPanel *panel = owned.get();
    setValue(panel);
    if (titled) {
        panel->setTopTitle(u"支店名"_qs);
        if (panel->lastTitleLabel)
            panel->setLastTitle(u"（本社）"_qs);
    }
    QWidget *box = boxOf(panel);
    const int boxWidth = panel->boxWidth();
    const QSize boxSize = box->size();
    auto *list = qobject_cast<TListBoxEx *>(panel);
    const int boxHeight = list ? list->boxHeight() : 0;
    const QSize hint = panel->sizeHint();
    // The size hint covers the box, so a layout that respects it does not squeeze the box.
    QVERIFY(hint.width() >= boxWidth && hint.height() >= boxSize.height());

    QSplitter *splitter = nullptr;
    switch (placement) {
    case Placement::Layout: {
        auto *layout = new QVBoxLayout(&window);
        // release() hands the panel to the widget tree. In ResizedByProgram owned keeps it and,
        // being declared after window, deletes it before the window goes.
        layout->addWidget(owned.release());
        layout->addStretch();
        break;
    }
    case Placement::SplitterPane:
    case Placement::LayoutInSplitterPane:
    case Placement::NestedLayoutInSplitterPane: {
        splitter = new QSplitter(Qt::Horizontal);
        (new QVBoxLayout(&window))->addWidget(splitter);
        if (placement == Placement::SplitterPane) {
            splitter->addWidget(owned.release());
        } else {
            auto *pane = new QWidget;
            auto *paneLayout = new QVBoxLayout(pane);
            if (placement == Placement::NestedLayoutInSplitterPane) {
                // The panel goes in a row layout inside the pane's column layout, the nesting the
                // row's name describes.
                auto *row = new QHBoxLayout;
                row->addWidget(owned.release());
                row->addStretch();
                paneLayout->addLayout(row);
            } else {
                paneLayout->addWidget(owned.release());
            }
            paneLayout->addStretch();
            splitter->addWidget(pane);
        }
        // A second pane with a minimum width gives the splitter something to hand the freed width
        // to when the first pane is shut.
        auto *other = new QLabel(u"右側"_qs);
        other->setMinimumWidth(40);
        splitter->addWidget(other);
        break;
    }
    case Placement::ResizedByProgram:
        panel->move(10, 10);
        break;
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();

    // Being placed must not change the box, whatever room the parent gives.
    QCOMPARE(panel->boxWidth(), boxWidth);
    QCOMPARE(box->size(), boxSize);
    if (list)
        QCOMPARE(list->boxHeight(), boxHeight);
    if (placement == Placement::ResizedByProgram) {
        const QSize before = panel->size();
        panel->resize(before.width() + 30, before.height());
        QCOMPARE(box->width(), boxWidth + 30);
        QCOMPARE(panel->boxWidth(), boxWidth + 30);
        QCOMPARE(panel->width(), before.width() + 30);
        return;
    }
    // A bare splitter pane takes the splitter's size, not its hint, so only the layout placements
    // are compared with sizeHint. QTRY waits until the layout has settled.
    if (placement != Placement::SplitterPane)
        QTRY_COMPARE(panel->size(), panel->sizeHint());
    QCOMPARE(panel->sizeHint(), hint);
    QString clipped = clippedFields(panel);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped));

    if (splitter) {
        const QSize open = panel->size();
        const QList<int> sizes = splitter->sizes();
        // Giving all the width to the second pane shuts the first: the panel goes to width 0 while
        // boxWidth stays unchanged.
        splitter->setSizes({0, sizes[0] + sizes[1]});
        QTRY_COMPARE(panel->width(), 0);
        QCOMPARE(panel->boxWidth(), boxWidth);
        // Restoring the saved sizes must give back the panel's open size and the same box.
        splitter->setSizes(sizes);
        QTRY_COMPARE(panel->size(), open);
        QCOMPARE(panel->boxWidth(), boxWidth);
        QCOMPARE(box->size(), boxSize);
        if (list)
            QCOMPARE(list->boxHeight(), boxHeight);
        QCOMPARE(panel->sizeHint(), hint);
        clipped = clippedFields(panel);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
    }
    // Every run of non-lowercase characters in the data tag becomes "_", so "edit in a vertical
    // layout" is saved as labelledpanel_edit_in_a_vertical_layout.png.
    const QString name =
        QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(u"[^a-z]+"_qs), u"_"_qs);
    QVERIFY(testsupport::saveScreenshot(window.grab().toImage(), u"labelledpanel_%1.png"_qs.arg(name)));
}

void TestLabelledPanel::publishedProperties_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("names");

    const QStringList font{u"GUIFontSize"_qs,   u"GUIFontColor"_qs,     u"GUIFontName"_qs,
                           u"GUIFontBold"_qs,   u"GUIFontItalic"_qs,    u"GUIFontUnderline"_qs,
                           u"GUIFontStrikeOut"_qs, u"GUIIMEMode"_qs,    u"GUIObjectStyle"_qs};
    const QStringList titles{u"GUITopTitle"_qs, u"GUILastTitle"_qs};
    const QStringList frame{u"GUIPanelStyle"_qs, u"GUICapMargin"_qs, u"GUIUnitMargin"_qs};

    // Names are expected in declaration order. The combo, date and edit rows share titles, font
    // and frame, while the list has no GUILastTitle or GUIUnitMargin.
    QTest::newRow("combo") << Kind::Combo
                           << titles + font + QStringList{u"GUIBoxWidth"_qs, u"GUIItems"_qs} + frame
                                  + QStringList{u"ItemsEx"_qs};
    QTest::newRow("date") << Kind::Date
                          << QStringList{u"GUIText"_qs} + titles + font + QStringList{u"GUIBoxWidth"_qs} + frame
                                 + QStringList{u"MinDate"_qs, u"MaxDate"_qs, u"EraMode"_qs, u"DateTime"_qs};
    QTest::newRow("edit") << Kind::Edit
                          << QStringList{u"GUIText"_qs} + titles + font
                                 + QStringList{u"GUIAlignStyle"_qs, u"GUIInputStyle"_qs, u"GUIBoxWidth"_qs} + frame;
    QTest::newRow("list") << Kind::List
                          << QStringList{u"GUITopTitle"_qs} + font
                                 + QStringList{u"GUIBoxHeight"_qs, u"GUIBoxWidth"_qs, u"GUIItems"_qs,
                                               u"GUIPanelStyle"_qs, u"GUICapMargin"_qs};
}

void TestLabelledPanel::publishedProperties()
{
    QFETCH(Kind, kind);
    QFETCH(QStringList, names);

    auto panel = makePanel(kind);
    const QMetaObject *meta = panel->metaObject();
    QStringList published;
    // Starting at the base class's property count leaves only the properties the subclass adds, in
    // declaration order.
    for (int i = TLabelledPanel::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        published << QString::fromLatin1(property.name());
        QVERIFY2(property.isWritable(), property.name());
        QVERIFY2(property.isReadable(), property.name());
    }
    QCOMPARE(published, names);

    // Written through the setters: they store, relay and lay out.
    QVERIFY(panel->setProperty("GUITopTitle", u"見出し"_qs));
    QCOMPARE(panel->topTitleLabel->text(), u"見出し"_qs);
    QVERIFY(panel->setProperty("GUIObjectStyle", QVariant::fromValue(TGUIComInf::osTop)));
    QCOMPARE(panel->objectStyle(), TGUIComInf::osTop);
    QVERIFY(panel->setProperty("GUIPanelStyle", QVariant::fromValue(TGUIComInf::psLowered)));
    QCOMPARE(panel->bevelInner(), TBevelCut::bvLowered);
    QVERIFY(panel->setProperty("GUIIMEMode", QVariant::fromValue(TMultipulEdit::imClose)));
    QCOMPARE(panel->property("GUIIMEMode").value<TMultipulEdit::TImeMode>(), TMultipulEdit::imClose);
    QVERIFY(panel->setProperty("GUIBoxWidth", 77));
    QCOMPARE(boxOf(panel.get())->width(), 77);
    verifyLaidOut(panel.get());
}

void TestLabelledPanel::screenshot()
{
    // Without any font that has Japanese glyphs the titles would draw blank and the pixel check
    // below would fail, so the test is skipped.
    if (QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
        QSKIP("No font with Japanese glyphs is installed");
    QWidget window;
    window.setFont(Quillet::defaultFont());
    QPalette background = window.palette();
    background.setColor(QPalette::Window, QColor(240, 240, 240));
    window.setPalette(background);
    window.setAutoFillBackground(true);

    auto *combo = new TComboBoxEx(&window);
    combo->setFontSize(9);
    combo->setTopTitle(u"都道府県"_qs);
    combo->setLastTitle(u"から選択"_qs);
    combo->setItems({u"東京都"_qs, u"大阪府"_qs, u"北海道"_qs});
    combo->setItemIndex(0);
    combo->setPanelStyle(TGUIComInf::psRaised);

    auto *date = new TDateEditEx(&window);
    date->setFontSize(9);
    date->setTopTitle(u"契約日"_qs);
    date->setLastTitle(u"（和暦）"_qs);
    date->SetDateTime(QDate(2024, 1, 5));
    date->SetEraMode(TFormatGridInfo::emEra);
    date->setPanelStyle(TGUIComInf::psLowered);

    auto *edit = new TEditEx(&window);
    edit->setFontSize(9);
    edit->setTopTitle(u"見積金額"_qs);
    edit->setLastTitle(u"円"_qs);
    edit->setInputStyle(TGUIComInf::idInteger);
    edit->setAlignStyle(TGUIComInf::taRightPos);
    edit->setText(u"１２，３４５"_qs);
    edit->setObjectStyle(TGUIComInf::osTop);
    edit->setPanelStyle(TGUIComInf::psRaisedLowered);

    auto *list = new TListBoxEx(&window);
    list->setFontSize(9);
    list->setTopTitle(u"支店"_qs);
    list->setItems({u"札幌支店"_qs, u"仙台支店"_qs, u"名古屋支店"_qs, u"福岡支店"_qs});
    list->setItemIndex(2);
    list->setBoxHeight(80);
    list->setPanelStyle(TGUIComInf::psRaisedRaised);

    // The panels are stacked 10 pixels apart from y = 10; the window is the widest panel plus 10
    // on each side.
    int y = 10;
    int width = 0;
    for (TLabelledPanel *panel : std::initializer_list<TLabelledPanel *>{combo, date, edit, list}) {
        panel->move(10, y);
        y += panel->height() + 10;
        width = std::max(width, panel->width());
    }
    window.resize(width + 20, y);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QImage image = window.grab().toImage();
    QVERIFY(!image.isNull());
    // Every panel's title area holds dark pixels: the glyphs were drawn.
    for (TLabelledPanel *panel : std::initializer_list<TLabelledPanel *>{combo, date, edit, list}) {
        // The title rectangle is moved from panel coordinates into window coordinates.
        const QRect title = panel->topTitleLabel->geometry().translated(panel->pos());
        int dark = 0;
        for (int py = title.top(); py <= title.bottom(); ++py)
            for (int px = title.left(); px <= title.right(); ++px)
                if (qGray(image.pixel(px * image.width() / window.width(), py * image.height() / window.height()))
                    < 128)
                    ++dark;
        // More than 10 dark pixels are needed, so a few stray pixels do not pass as drawn text.
        QVERIFY2(dark > 10, "title rendered blank");
    }

    // The folder is found relative to the test executable and created if it is missing.
    const QString dir = QCoreApplication::applicationDirPath() + u"/../../screenshots"_qs;
    QVERIFY(QDir().mkpath(dir));
    const QString path = QDir(dir).absoluteFilePath(u"labelledpanels.png"_qs);
    QVERIFY(image.save(path));
    qInfo("screenshot: %s", qPrintable(QDir::cleanPath(path)));
}

QTEST_MAIN(TestLabelledPanel)
#include "tst_labelledpanel.moc"
