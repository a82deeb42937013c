/*
 * Qt Test cases for TListBoxEx, a panel that wraps a list widget (listBox). The cases check that
 * the panel has no last-title label or the related properties, and that clicks and arrow keys
 * update itemIndex while focus alone leaves it at -1. They also check that setItemIndex stores any
 * index, that the box height drives the panel height, that Loaded fills the list from itemList,
 * and that Register puts the class on the "Quillet" palette page. Each test builds its own panel.
 * The interactive tests parent it in a window that is shown and waited on before any events are
 * sent.
 */
#include "controls/Listboxex.h"
#include "controls/Palette.h"

#include <QLabel>
#include <QListWidget>
#include <QTest>

using Quillet::TListBoxEx;

class TestListBoxEx : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hasNoLastTitle();
    void clickingAnItemSetsItemIndex();
    void focusAloneChoosesNothing();
    void setItemIndexStoresAnyIndex();
    void boxHeightLaysOut();
    void loadedFillsTheBoxFromTheItems();
    void registersOnPalette();
};

void TestListBoxEx::hasNoLastTitle()
{
    TListBoxEx panel;
    QVERIFY(!panel.lastTitleLabel);
    // On a fresh panel, the box size getters must match the list widget's actual size.
    QCOMPARE(panel.boxHeight(), panel.listBox->height());
    QCOMPARE(panel.boxWidth(), panel.listBox->width());
    // indexOfProperty returns -1 when the meta-object declares no such property, so these two
    // names must stay unpublished.
    QCOMPARE(panel.metaObject()->indexOfProperty("GUILastTitle"), -1);
    QCOMPARE(panel.metaObject()->indexOfProperty("GUIUnitMargin"), -1);
}

void TestListBoxEx::clickingAnItemSetsItemIndex()
{
    QWidget window;
    TListBoxEx panel(&window);
    panel.setItems({u"札幌"_qs, u"仙台"_qs, u"福岡"_qs});
    panel.setTopTitle(u"支店"_qs);
    window.resize(300, 200);
    window.show();
    // visualItemRect only gives real item positions once the window is laid out and exposed, so
    // the clicks below depend on this wait.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QWidget *viewport = panel.listBox->viewport();
    // Mouse events for a QListWidget go to its viewport. The click lands on the centre of the
    // third item's rectangle.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier,
                      panel.listBox->visualItemRect(panel.listBox->item(2)).center());
    QCOMPARE(panel.itemIndex, 2);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier,
                      panel.listBox->visualItemRect(panel.listBox->item(0)).center());
    QCOMPARE(panel.itemIndex, 0);
    // The keys move the choice as clicks do.
    QTest::keyClick(panel.listBox, Qt::Key_Down);
    // From item 0, Key_Down moves the current row to 1, and itemIndex follows it.
    QCOMPARE(panel.itemIndex, 1);
}

void TestListBoxEx::focusAloneChoosesNothing()
{
    QWidget window;
    TListBoxEx panel(&window);
    auto *other = new QLabel(&window);
    other->move(0, 150);
    panel.setItems({u"a"_qs, u"b"_qs});
    window.show();
    window.activateWindow();
    // Offscreen or restricted window systems may refuse to activate the window, and then setFocus
    // would not give focus. The test skips instead of failing.
    if (!QTest::qWaitForWindowActive(&window))
        QSKIP("The window did not become active, so focus cannot be followed");
    panel.listBox->setFocus(Qt::TabFocusReason);
    QVERIFY(panel.listBox->hasFocus());
    // -1 means nothing chosen: gaining focus by Tab must not pick the first row.
    QCOMPARE(panel.itemIndex, -1);
}

void TestListBoxEx::setItemIndexStoresAnyIndex()
{
    TListBoxEx panel;
    panel.setItems({u"a"_qs, u"b"_qs});
    panel.setItemIndex(1);
    QCOMPARE(panel.listBox->currentRow(), 1);
    panel.setItemIndex(5);
    // Index 5 is past the two items. It is still stored as-is in itemIndex, while the list widget
    // is left with no current row.
    QCOMPARE(panel.itemIndex, 5);
    QCOMPARE(panel.listBox->currentRow(), -1);
}

void TestListBoxEx::boxHeightLaysOut()
{
    TListBoxEx panel;
    panel.setTopTitle(u"支店"_qs);
    panel.setBoxHeight(60);
    QCOMPARE(panel.listBox->height(), 60);
    // With a top title set, the panel is two pixels taller than the box: 60 gives 62, and 70 gives
    // 72 below.
    QCOMPARE(panel.height(), 62);
    // setProperty returns true only for a declared property, so this also checks that GUIBoxHeight
    // is published.
    QVERIFY(panel.setProperty("GUIBoxHeight", 70));
    QCOMPARE(panel.height(), 72);
}

void TestListBoxEx::loadedFillsTheBoxFromTheItems()
{
    TListBoxEx panel;
    // itemList() must hand back the panel's own list for these appends to count. Loaded then
    // copies the three strings into the list widget.
    panel.itemList() << u"x"_qs << u"y"_qs << u"z"_qs;
    panel.listBox->resize(50, 50);
    panel.Loaded();
    QCOMPARE(panel.listBox->count(), 3);
    // The settings win over the size the box had.
    QCOMPARE(panel.listBox->size(), QSize(panel.boxWidth(), panel.boxHeight()));
}

void TestListBoxEx::registersOnPalette()
{
    // Register has to run before the page is read, or the entry is not there.
    Listboxex::Register();
    const auto page = Quillet::PalettePage(u"Quillet"_qs);
    const auto it = std::find_if(page.begin(), page.end(),
                                 [](const auto &entry) { return entry.className == u"Quillet::TListBoxEx"_qs; });
    QVERIFY(it != page.end());
    QWidget parent;
    // create builds an instance under the given parent. qobject_cast returns null unless it really
    // is a TListBoxEx.
    QVERIFY(qobject_cast<TListBoxEx *>(it->create(&parent)));
}

QTEST_MAIN(TestListBoxEx)
#include "tst_listboxex.moc"
