/*
 * Tests the TComboBoxEx panel with Qt Test. The panel owns a non-editable QComboBox and copies its
 * string list into that box. It tracks the chosen row in itemIndex and feeds a second, parentless,
 * hidden combo from the ItemsEx model. Each slot builds its own panel, so no state carries between
 * cases. One case shows a real window so that key presses arrive, and the last case registers the
 * palette and checks that the Quillet page can build both a plain QComboBox and the panel.
 */
#include "controls/Comboboxex.h"
#include "controls/Palette.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

using Quillet::TComboBoxEx;

class TestComboBoxEx : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void builtAsADropDownList();
    void setItemsHandsTextsToTheBox();
    void choosingAnItemSetsItemIndex();
    void setItemIndexStoresAnyIndex();
    void loadedFillsTheBoxFromTheItems();
    void itemsExStayHidden();
    void registersBothCombos();
};

void TestComboBoxEx::builtAsADropDownList()
{
    TComboBoxEx panel;
    QVERIFY(!panel.comboBox->isEditable());
    QCOMPARE(panel.comboBox->parentWidget(), &panel);
    // A new panel starts with -1, which is the same value the box uses for "no row chosen".
    QCOMPARE(panel.itemIndex, -1);
    QVERIFY(panel.items().isEmpty());
    QVERIFY(panel.extendedComboBox);
    // The extended combo has no parent, so it is never laid out inside the panel; the case only
    // checks that it exists and is not shown.
    QVERIFY(!panel.extendedComboBox->parent());
    QVERIFY(!panel.extendedComboBox->isVisible());
    QCOMPARE(panel.itemsEx(), panel.ItemsEx);
    // The model is also reachable through the meta-object property named ItemsEx, and that
    // property must hand back the same pointer as the accessor.
    QCOMPARE(panel.property("ItemsEx").value<QStandardItemModel *>(), panel.ItemsEx);
}

void TestComboBoxEx::setItemsHandsTextsToTheBox()
{
    TComboBoxEx panel;
    // The leftover "old" item shows that setItems empties the box before adding, which leaves two
    // items rather than three.
    panel.comboBox->addItem(u"old"_qs);
    panel.setItems({u"東京都"_qs, u"大阪府"_qs});
    QCOMPARE(panel.items(), (QStringList{u"東京都"_qs, u"大阪府"_qs}));
    QCOMPARE(panel.comboBox->count(), 2);
    QCOMPARE(panel.comboBox->itemText(1), u"大阪府"_qs);
    // New items show no choice until one is made.
    QCOMPARE(panel.comboBox->currentIndex(), -1);
    // setProperty returns true only for a declared property, so this also checks that GUIItems is
    // registered; writing it replaces the box contents with one item.
    QVERIFY(panel.setProperty("GUIItems", QStringList{u"a"_qs}));
    QCOMPARE(panel.comboBox->count(), 1);
}

void TestComboBoxEx::choosingAnItemSetsItemIndex()
{
    QWidget window;
    TComboBoxEx panel(&window);
    panel.setItems({u"甲"_qs, u"乙"_qs, u"丙"_qs});
    window.show();
    // Key presses only reach a widget in an exposed window, so the case waits for exposure before
    // giving the box focus.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    panel.comboBox->setFocus();

    // From no selection, Down picks row 0. Two more Downs reach row 2 and Up returns to 1, with
    // itemIndex following currentIndex each time.
    QTest::keyClick(panel.comboBox, Qt::Key_Down);
    QCOMPARE(panel.itemIndex, 0);
    QTest::keyClick(panel.comboBox, Qt::Key_Down);
    QTest::keyClick(panel.comboBox, Qt::Key_Down);
    QCOMPARE(panel.itemIndex, 2);
    QTest::keyClick(panel.comboBox, Qt::Key_Up);
    QCOMPARE(panel.itemIndex, 1);
    QCOMPARE(panel.comboBox->currentIndex(), 1);
}

void TestComboBoxEx::setItemIndexStoresAnyIndex()
{
    TComboBoxEx panel;
    panel.setItems({u"a"_qs, u"b"_qs});
    panel.setItemIndex(1);
    QCOMPARE(panel.comboBox->currentIndex(), 1);
    // 7 lies past the two items. itemIndex keeps 7 as given, while the box, which rejects
    // out-of-range rows, shows no selection.
    panel.setItemIndex(7);
    QCOMPARE(panel.itemIndex, 7);
    QCOMPARE(panel.comboBox->currentIndex(), -1);
}

void TestComboBoxEx::loadedFillsTheBoxFromTheItems()
{
    TComboBoxEx panel;
    // itemList() hands out the list for direct appends, and those appends do not reach the box
    // until Loaded() copies them.
    panel.itemList() << u"x"_qs << u"y"_qs;
    QCOMPARE(panel.comboBox->count(), 0);
    panel.Loaded();
    QCOMPARE(panel.comboBox->count(), 2);

    // No items read: the box keeps what it has.
    TComboBoxEx empty;
    empty.comboBox->addItem(u"kept"_qs);
    empty.Loaded();
    QCOMPARE(empty.comboBox->count(), 1);
}

void TestComboBoxEx::itemsExStayHidden()
{
    TComboBoxEx panel;
    // The row shows up in the hidden combo at once, because that combo reads from ItemsEx; the
    // visible box stays empty.
    panel.ItemsEx->appendRow(new QStandardItem(u"拡張"_qs));
    QCOMPARE(panel.ItemsEx->rowCount(), 1);
    QCOMPARE(panel.extendedComboBox->count(), 1);
    QCOMPARE(panel.comboBox->count(), 0);
    // The writer leaves the collection as it is.
    QStandardItemModel other;
    panel.SetItemsEx(&other);
    QCOMPARE(panel.itemsEx(), panel.ItemsEx);
    QCOMPARE(panel.ItemsEx->rowCount(), 1);
}

void TestComboBoxEx::registersBothCombos()
{
    Comboboxex::Register();
    const auto page = Quillet::PalettePage(u"Quillet"_qs);
    const auto find = [&page](const QString &name) {
        // find yields page.end() when no entry carries the class name, and the QVERIFY calls below
        // treat that as failure.
        return std::find_if(page.begin(), page.end(), [&name](const auto &entry) { return entry.className == name; });
    };
    QWidget parent;
    const auto platformCombo = find(u"QComboBox"_qs);
    QVERIFY(platformCombo != page.end());
    // Each entry's create builds a widget under the given parent, so parent deletes it;
    // qobject_cast then tells the plain combo from the panel.
    QWidget *plain = platformCombo->create(&parent);
    QVERIFY(qobject_cast<QComboBox *>(plain));
    const auto labelled = find(u"Quillet::TComboBoxEx"_qs);
    QVERIFY(labelled != page.end());
    QVERIFY(qobject_cast<TComboBoxEx *>(labelled->create(&parent)));
}

QTEST_MAIN(TestComboBoxEx)
#include "tst_comboboxex.moc"
