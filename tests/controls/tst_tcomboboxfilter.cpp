/*
 * Tests a filter combo box that opens a pop-up form instead of its own list when its arrow is
 * clicked; the pop-up lists all items and, below the list, one column combo per space-separated
 * word position. Choosing a column value narrows the list, and clicking a line or pressing Enter
 * on it picks it into the combo and closes the pop-up. The `Fixture` builds a window holding the
 * filter combo and a plain `QComboBox`, so that wheel and double-click behaviour can be
 * contrasted. Its helpers drive the pop-up with real mouse clicks and read back its list lines and
 * column entries. `initTestCase` shortens the double-click interval, which `pickColumn` waits out
 * before each click.
 */
#include "controls/Form_comboboxfilter.h"
#include "controls/Palette.h"
#include "controls/Tcomboboxfilter.h"
#include "tests/support/TestSupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QWheelEvent>

using Form_comboboxfilter::cancelText;

namespace {

// A window holding one filter combo box (and a plain combo box to compare with).
struct Fixture {
    // Top-level window that owns both combo boxes as children, so they are deleted with the
    // fixture.
    QWidget window;
    TComboBoxFilter *combo = nullptr;
    QComboBox *plain = nullptr;

    // `windowPos` lets `placement` put the window near the bottom of the screen; other tests keep
    // the default.
    explicit Fixture(const QStringList &items, QPoint windowPos = QPoint(40, 40))
    {
        // At 460 x 120 the window holds the filter combo (x 20, width 220) and the plain combo (x
        // 260, width 120) side by side.
        window.setGeometry(windowPos.x(), windowPos.y(), 460, 120);
        combo = new TComboBoxFilter(&window);
        combo->setGeometry(20, 20, 220, 24);
        combo->addItems(items);
        // Adding items to an empty `QComboBox` makes the first one current, so the index is reset
        // and tests start with nothing chosen; `closeButtonClosesAndClears` relies on -1 staying.
        combo->setCurrentIndex(-1);
        plain = new QComboBox(&window);
        plain->setGeometry(260, 20, 120, 24);
        plain->addItems(items);
        // Showing and activating the window gives the activation tests an active window from which
        // the pop-up takes and loses activation.
        window.show();
        window.activateWindow();
    }

    TFormComboBoxFilter *form() const { return combo->filterForm(); }

    // The arrow beside the text field: the part of the combo box that a click
    // reaches (the text field itself belongs to its line edit).
    QPoint arrow() const
    {
        // Without a line edit (the drop-down-list style) half the width stands in for the text
        // field's right edge. Example: an edit ending at 195 in a 220-wide, 24-high combo gives
        // (207, 12); with no edit, right is 110 and the point is (165, 12).
        const QLineEdit *edit = combo->lineEdit();
        const int right = edit ? edit->geometry().right() : combo->width() / 2;
        return QPoint((right + combo->width()) / 2, combo->height() / 2);
    }

    void clickCombo(Qt::MouseButton button = Qt::LeftButton) const
    {
        QTest::mouseClick(combo, button, {}, arrow());
    }

    QStringList listTexts() const
    {
        QStringList texts;
        // Reads the pop-up's list in display order, so after a filter it holds only the kept
        // lines.
        for (int i = 0; i < form()->ListBoxFilter->count(); ++i)
            texts.append(form()->ListBoxFilter->item(i)->text());
        return texts;
    }

    QStringList entries(int column) const
    {
        QStringList texts;
        // Columns are zero-based here: `entries(0)` is the first column combo's entries, including
        // the cancel entry while a choice is active.
        const QComboBox *c = form()->getComboBox(column);
        for (int i = 0; i < c->count(); ++i)
            texts.append(c->itemText(i));
        return texts;
    }

    QList<int> visibleColumns() const
    {
        QList<int> columns;
        // All eight column combos are checked; `isHidden` reports only an explicit hide, so the
        // result does not depend on whether the pop-up itself is on screen.
        for (int j = 0; j < 8; ++j)
            if (!form()->getComboBox(j)->isHidden())
                columns.append(j);
        return columns;
    }

    // Opens a column combo with the mouse and clicks one of its entries.
    bool pickColumn(int column, const QString &text) const
    {
        QComboBox *c = form()->getComboBox(column);
        // The match is exact and case-sensitive, because `caseRules` must pick "x" and not "X".
        const int row = c->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // Returning false rather than clicking lets the caller's `QVERIFY` report an absent entry
        // or a hidden column at the call site.
        if (row < 0 || c->isHidden())
            return false;
        // The click opens the column's own native list, as a user would.
        QTest::mouseClick(c, Qt::LeftButton);
        if (!QTest::qWaitFor([c] { return c->view()->isVisible(); }))
            return false;
        // The list takes no release for a double-click interval after it opens;
        // on a busy machine that timer can run late, so click again until it closes.
        QTest::qWait(QApplication::doubleClickInterval() + 20);
        QAbstractItemView *view = c->view();
        // An entry's rectangle may reach past the list's right edge.
        const QRect entry = view->visualRect(view->model()->index(row, 0));
        // The x coordinate is the middle of the viewport rather than the entry's centre, which
        // could fall outside the viewport when the entry is wider.
        const QPoint at(view->viewport()->width() / 2, entry.center().y());
        bool closed = false;
        // Up to 10 clicks, each followed by up to 500 ms of waiting for the list to close, which
        // absorbs a late double-click timer.
        for (int attempt = 0; attempt < 10 && !closed; ++attempt) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            closed = QTest::qWaitFor([c] { return !c->view()->isVisible(); }, 500);
        }
        if (!closed)
            return false;
        // Lets the pop-up handle the choice and refilter before the caller reads its lists.
        QCoreApplication::processEvents();
        return true;
    }

    // Clicks a line of the pop-up list.
    void clickLine(int row) const
    {
        QListWidget *list = form()->ListBoxFilter;
        // Scrolling first is needed because an item outside the viewport has a rectangle outside
        // it too, and the click would miss.
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }

    void wheel(QWidget *target, int delta) const
    {
        const QPointF pos(target->width() / 2.0, target->height() / 2.0);
        // The angle delta is (0, delta), where 120 is one wheel notch and a negative value scrolls
        // down; the pixel delta is empty and the direction is not inverted.
        QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // `sendEvent` delivers the wheel event synchronously to exactly this widget, whatever lies
        // under the real pointer.
        QApplication::sendEvent(target, &event);
    }
};

} // namespace

class TestTComboBoxFilter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void noItemsShowsTheNativeList();
    void twoColumnExample();
    void substringOverTheWholeLine();
    void cancelWidensAgain();
    void clearButtonDropsEveryChoice();
    void closeButtonClosesAndClears();
    void valueInTwoColumns_data();
    void valueInTwoColumns();
    void caseRules();
    void unusedColumnsHidden();
    void popupWidth_data();
    void popupWidth();
    void rowCount_data();
    void rowCount();
    void placement_data();
    void placement();
    void wheelChangesNothing();
    void doubleClickDoesNothing();
    void clickTogglesThePopup();
    void clickWhileOpenClosesWithoutReopening_data();
    void clickWhileOpenClosesWithoutReopening();
    void rightClickClearsVisibleFlag();
    void closingTheWindowClosesThePopup();
    void deactivationElsewhereCloses();
    void focusAfterColumnChoice_data();
    void focusAfterColumnChoice();
    void pickFiresOnChangeOnce();
    void pickChoosesFirstEqualLine();
    void filteredListSelectsTheComboText_data();
    void filteredListSelectsTheComboText();
    void pickByEnter();
    void pickOfVanishedItem();
    void keyboardDoesNotFireOnChange();
    void keyboardOpensTheNativeList();
    void objectsTravelWithItems();
    void nextOpeningStartsFromAllItems();
    void ownerDrawnItems();
    void listDrawItem();
    void publishedProperties();
    void registersOnPalette();
    void screenshot();
};

// The 30 ms interval keeps `pickColumn`'s wait of the interval plus 20 ms short for every column
// choice.
void TestTComboBoxFilter::initTestCase()
{
    // Column entries are clicked soon after their list opens.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(30);
}

void TestTComboBoxFilter::noItemsShowsTheNativeList()
{
    // Overriding `showPopup` to count calls shows that the native list path is taken without a
    // real list opening.
    struct Counting : TComboBoxFilter {
        using TComboBoxFilter::TComboBoxFilter;
        int shown = 0;
        void showPopup() override { ++shown; }
    };
    QWidget window;
    auto *combo = new Counting(&window);
    combo->setGeometry(10, 10, 200, 24);
    window.show();
    // With no items, a click at x 195 of a 200-wide combo calls `showPopup` once and leaves the
    // filter form hidden.
    QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(195, 12));
    QCOMPARE(combo->shown, 1);
    QVERIFY(!combo->filterForm()->isVisible());
}

void TestTComboBoxFilter::twoColumnExample()
{
    Fixture f({u"A1 x"_qs, u"B2 y"_qs});
    f.clickCombo();
    QVERIFY(f.form()->isVisible());
    QCOMPARE(f.listTexts(), (QStringList{u"A1 x"_qs, u"B2 y"_qs}));
    // Each line is split at spaces: the first words fill column 0 and the second words column 1,
    // with no current entry in either.
    QCOMPARE(f.entries(0), (QStringList{u"A1"_qs, u"B2"_qs}));
    QCOMPARE(f.entries(1), (QStringList{u"x"_qs, u"y"_qs}));
    QCOMPARE(f.form()->ComboBox2Filter->currentIndex(), -1);

    // After "x" is chosen in column 1, only "A1 x" is kept, column 0 offers only words from kept
    // lines, and column 1 gains the cancel entry ahead of its value.
    QVERIFY(f.pickColumn(1, u"x"_qs));
    QCOMPARE(f.listTexts(), QStringList{u"A1 x"_qs});
    QCOMPARE(f.entries(0), QStringList{u"A1"_qs});
    QCOMPARE(f.entries(1), (QStringList{cancelText, u"x"_qs}));
    QCOMPARE(f.form()->ComboBox2Filter->currentText(), u"x"_qs);
    QCOMPARE(f.form()->ComboBox1Filter->currentText(), QString());
}

void TestTComboBoxFilter::substringOverTheWholeLine()
{
    Fixture f({u"1 a"_qs, u"B2 x1"_qs, u"C3 y"_qs});
    f.clickCombo();
    QVERIFY(f.pickColumn(0, u"1"_qs));
    // "1" keeps "1 a" and "B2 x1", and not "C3 y": the chosen value is looked for anywhere in the
    // whole line, not only in its own column.
    QCOMPARE(f.listTexts(), (QStringList{u"1 a"_qs, u"B2 x1"_qs}));
    QCOMPARE(f.entries(0), (QStringList{cancelText, u"1"_qs, u"B2"_qs}));
}

void TestTComboBoxFilter::cancelWidensAgain()
{
    Fixture f({u"A1 x"_qs, u"A1 y"_qs, u"B2 x"_qs, u"B2 z"_qs});
    f.clickCombo();
    QVERIFY(f.pickColumn(0, u"A1"_qs));
    QVERIFY(f.pickColumn(1, u"x"_qs));
    QCOMPARE(f.listTexts(), QStringList{u"A1 x"_qs});

    // Choosing the cancel entry drops only that column's choice: the list widens back to the lines
    // matching "A1", and column 1 loses its cancel entry.
    QVERIFY(f.pickColumn(1, cancelText));
    QCOMPARE(f.listTexts(), (QStringList{u"A1 x"_qs, u"A1 y"_qs}));
    QCOMPARE(f.form()->ComboBox2Filter->currentText(), QString());
    QCOMPARE(f.entries(1), (QStringList{u"x"_qs, u"y"_qs}));
    QCOMPARE(f.entries(0), (QStringList{cancelText, u"A1"_qs}));

    // Cancelling the last remaining choice restores every item, and column 0's entries return
    // without a cancel entry.
    QVERIFY(f.pickColumn(0, cancelText));
    QCOMPARE(f.listTexts(), f.combo->items());
    QCOMPARE(f.entries(0), (QStringList{u"A1"_qs, u"B2"_qs}));
}

void TestTComboBoxFilter::clearButtonDropsEveryChoice()
{
    Fixture f({u"A1 x"_qs, u"A1 y"_qs, u"B2 x"_qs});
    f.clickCombo();
    QVERIFY(f.pickColumn(0, u"A1"_qs));
    QVERIFY(f.pickColumn(1, u"y"_qs));
    QCOMPARE(f.listTexts().size(), 1);

    // The clear button drops every column choice in one step but leaves the pop-up open.
    QTest::mouseClick(f.form()->Button1SiborikomiKaizyo, Qt::LeftButton);
    QCOMPARE(f.form()->Button1SiborikomiKaizyo->text(), u"絞込み解除"_qs);
    QCOMPARE(f.listTexts(), f.combo->items());
    QCOMPARE(f.entries(0), (QStringList{u"A1"_qs, u"B2"_qs}));
    QCOMPARE(f.entries(1), (QStringList{u"x"_qs, u"y"_qs}));
    QCOMPARE(f.form()->ComboBox1Filter->currentText(), QString());
    QVERIFY(f.form()->isVisible());
}

void TestTComboBoxFilter::closeButtonClosesAndClears()
{
    Fixture f({u"A1 x"_qs, u"B2 y"_qs});
    QSignalSpy changes(f.combo, &TComboBoxFilter::changed);
    f.clickCombo();
    QVERIFY(f.pickColumn(0, u"A1"_qs));
    QCOMPARE(f.form()->Button2Close->text(), u"閉じる"_qs);
    // Closing through the button hides the form and empties the column combos, yet picks nothing:
    // the index stays -1 and `changed` is never emitted.
    QTest::mouseClick(f.form()->Button2Close, Qt::LeftButton);
    QVERIFY(!f.form()->isVisible());
    QCOMPARE(f.form()->ComboBox1Filter->count(), 0);
    QCOMPARE(f.combo->currentIndex(), -1);
    QCOMPARE(changes.count(), 0);
}

void TestTComboBoxFilter::valueInTwoColumns_data()
{
    QTest::addColumn<int>("column");
    QTest::newRow("chosen in column 1") << 0;
    QTest::newRow("chosen in column 2") << 1;
}

void TestTComboBoxFilter::valueInTwoColumns()
{
    QFETCH(int, column);
    // "b" is a word in both columns, so it is offered in each.
    Fixture f({u"a b"_qs, u"b c"_qs, u"c d"_qs});
    f.clickCombo();
    QVERIFY(f.entries(0).contains(u"b"_qs));
    QVERIFY(f.entries(1).contains(u"b"_qs));
    QVERIFY(f.pickColumn(column, u"b"_qs));
    // Whichever column "b" is chosen in, the kept lines are those containing it anywhere: "a b"
    // and "b c", not "c d".
    QCOMPARE(f.listTexts(), (QStringList{u"a b"_qs, u"b c"_qs}));
}

void TestTComboBoxFilter::caseRules()
{
    Fixture f({u"A1 x"_qs, u"B2 X"_qs, u"C3 y"_qs});
    f.clickCombo();
    // Values differing only in case are offered once, as first met.
    QCOMPARE(f.entries(1), (QStringList{u"x"_qs, u"y"_qs}));
    // The filter itself compares exactly.
    QVERIFY(f.pickColumn(1, u"x"_qs));
    QCOMPARE(f.listTexts(), QStringList{u"A1 x"_qs});
}

void TestTComboBoxFilter::unusedColumnsHidden()
{
    // Three words per line make three visible columns.
    Fixture f({u"A01 ねじ 本"_qs, u"A02 ナット 個"_qs});
    f.clickCombo();
    QCOMPARE(f.visibleColumns(), (QList<int>{0, 1, 2}));
    QVERIFY(f.form()->width() >= f.combo->width());
    // The visible column combos stand side by side below the list.
    const TFormComboBoxFilter *form = f.form();
    // Visible column combos start at x 0 and follow each other with no gap, and their top edge
    // meets the list's bottom edge.
    QCOMPARE(form->ComboBox1Filter->x(), 0);
    QCOMPARE(form->ComboBox2Filter->x(), form->ComboBox1Filter->width());
    QCOMPARE(form->ComboBox3Filter->x(), form->ComboBox1Filter->width() + form->ComboBox2Filter->width());
    QCOMPARE(form->ComboBox1Filter->y(), form->ListBoxFilter->height());
}

void TestTComboBoxFilter::popupWidth_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("comboWider");

    // Two short words per line: the columns' total width falls short of the combo's width.
    QTest::newRow("narrow columns take the combo box's width") << QStringList{u"a b"_qs, u"c d"_qs} << true;
    // One line with long words makes the columns' total wider than the combo.
    QTest::newRow("wide columns widen the pop-up")
        << QStringList{u"0123456789012345678901234567890123456789 abcdefghijklmnopqrstuvwxyzabcdefghijklmn z"_qs}
        << false;
}

void TestTComboBoxFilter::popupWidth()
{
    QFETCH(QStringList, items);
    QFETCH(bool, comboWider);
    Fixture f(items);
    f.clickCombo();
    int columns = 0;
    for (int j : f.visibleColumns())
        columns += f.form()->getComboBox(j)->width();
    QCOMPARE(columns < f.combo->width(), comboWider);
    // The pop-up's width is the larger of the visible columns' total width and the combo's width.
    QCOMPARE(f.form()->width(), std::max(columns, f.combo->width()));
}

void TestTComboBoxFilter::rowCount_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("dropDownCount");
    QTest::addColumn<int>("rows");

    // The rows below are min(items, dropDownCount): 20 and 8 give 8, 3 and 8 give 3, 8 and 8 give
    // 8, 20 and 5 give 5.
    QTest::newRow("20 items, drop-down count 8") << 20 << 8 << 8;
    QTest::newRow("3 items") << 3 << 8 << 3;
    QTest::newRow("8 items") << 8 << 8 << 8;
    QTest::newRow("20 items, drop-down count 5") << 20 << 5 << 5;
}

void TestTComboBoxFilter::rowCount()
{
    QFETCH(int, items);
    QFETCH(int, dropDownCount);
    QFETCH(int, rows);
    QStringList lines;
    for (int i = 0; i < items; ++i)
        lines.append(u"C%1 品目%1"_qs.arg(i, 2, 10, QLatin1Char('0')));
    Fixture f(lines);
    // The drop-down count is set before the pop-up opens, so that its first layout uses it.
    f.combo->setDropDownCount(dropDownCount);
    f.clickCombo();

    // Each row is the font's line height plus 10 pixels; for a font height of 16 a row is 26.
    const int rowHeight = QFontMetrics(f.combo->font()).height() + 10;
    const TFormComboBoxFilter *form = f.form();
    QCOMPARE(form->ListBoxFilter->height(), rows * rowHeight);
    // The form adds 21 + 41 + 10 = 72 pixels to the list; with 8 rows of 26 the list is 208 and
    // the form 280.
    QCOMPARE(form->height(), rows * rowHeight + 21 + 41 + 10);
    QCOMPARE(form->ListBoxFilter->visualItemRect(form->ListBoxFilter->item(0)).height(), rowHeight);
    // Exactly `rows` lines fit; a longer list scrolls.
    QCOMPARE(form->ListBoxFilter->viewport()->height(), rows * rowHeight);
}

void TestTComboBoxFilter::placement_data()
{
    QTest::addColumn<bool>("nearBottom");
    QTest::newRow("room below opens below") << false;
    QTest::newRow("near the bottom opens above") << true;
}

void TestTComboBoxFilter::placement()
{
    QFETCH(bool, nearBottom);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QStringList lines;
    for (int i = 0; i < 20; ++i)
        lines.append(u"P%1 x"_qs.arg(i));
    // Near the bottom the window's top is 100 pixels above the bottom of the available area,
    // leaving too little room below the combo for 20 lines.
    const QPoint windowPos = nearBottom ? QPoint(area.x() + 40, area.y() + area.height() - 100)
                                        : QPoint(area.x() + 40, area.y() + 40);
    Fixture f(lines, windowPos);
    // Waiting for exposure makes `mapToGlobal` return the window's final screen position.
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    f.clickCombo();

    const QRect combo(f.combo->mapToGlobal(QPoint(0, 0)), f.combo->size());
    const QRect popup = f.form()->geometry();
    // The pop-up's left edge lines up with the combo's left edge in either case.
    QCOMPARE(popup.x(), combo.x());
    if (nearBottom) {
        // This first confirms that the pop-up would not fit below, so the row truly tests opening
        // above; then the pop-up's bottom must meet the combo's top.
        QVERIFY(combo.bottom() + popup.height() > area.bottom());
        QCOMPARE(popup.y() + popup.height(), combo.y());
    } else {
        // With room below, the pop-up's top meets the combo's bottom edge.
        QCOMPARE(popup.y(), combo.y() + combo.height());
    }
}

void TestTComboBoxFilter::wheelChangesNothing()
{
    Fixture f({u"a 1"_qs, u"b 2"_qs, u"c 3"_qs});
    f.combo->setCurrentIndex(1);
    f.plain->setCurrentIndex(1);
    QSignalSpy indexChanges(f.combo, &QComboBox::currentIndexChanged);
    QSignalSpy changes(f.combo, &TComboBoxFilter::changed);

    // Three notches, up and then down twice, are sent both to the combo and to its line edit; none
    // change the index, emit a signal or open the pop-up.
    for (int delta : {120, -120, -120}) {
        f.wheel(f.combo, delta);
        f.wheel(f.combo->lineEdit(), delta);
    }
    QCOMPARE(f.combo->currentIndex(), 1);
    QCOMPARE(indexChanges.count(), 0);
    QCOMPARE(changes.count(), 0);
    QVERIFY(!f.form()->isVisible());

    // The same event moves a plain combo box.
    f.wheel(f.plain, -120);
    // The same downward notch moves the plain combo from index 1 to 2, so the event itself is one
    // that a combo box normally acts on.
    QCOMPARE(f.plain->currentIndex(), 2);
}

void TestTComboBoxFilter::doubleClickDoesNothing()
{
    Fixture f({u"a 1"_qs, u"b 2"_qs});
    // In the drop-down-list style a double-click reaches the combo itself, since it has no line
    // edit.
    f.combo->setComboStyle(TComboBoxFilter::csDropDownList);
    f.combo->setCurrentIndex(0);

    QTest::mouseDClick(f.combo, Qt::LeftButton, {}, f.arrow());
    QVERIFY(!f.form()->isVisible());
    QVERIFY(!f.combo->view()->isVisible());

    f.clickCombo();
    QVERIFY(f.form()->isVisible());
    QTest::mouseDClick(f.combo, Qt::LeftButton, {}, f.arrow());
    // While the pop-up is open, a double-click leaves it open, keeps the index and leaves the
    // visible flag down.
    QVERIFY(f.form()->isVisible());
    QCOMPARE(f.combo->currentIndex(), 0);
    QVERIFY(!f.combo->visibleFlag());

    // The same event opens a plain combo box's list.
    QTest::mouseDClick(f.plain, Qt::LeftButton);
    QVERIFY(f.plain->view()->isVisible());
    f.plain->hidePopup();
}

void TestTComboBoxFilter::clickTogglesThePopup()
{
    Fixture f({u"a 1"_qs, u"b 2"_qs});
    f.clickCombo();
    QVERIFY(f.form()->isVisible());
    // The pop-up must be the active window before the second click, which then closes it instead
    // of opening the combo's own list.
    QVERIFY(QTest::qWaitForWindowActive(f.form()));
    QVERIFY(!f.combo->view()->isVisible());
    // The pressed combo box keeps its own list shut.
    f.clickCombo();
    QVERIFY(!f.form()->isVisible());
    QVERIFY(!f.combo->view()->isVisible());
    // Closing empties the column combos, so the next opening rebuilds them.
    QCOMPARE(f.form()->ComboBox1Filter->count(), 0);

    // The text field belongs to the line edit: a click there only edits.
    QTest::mouseClick(f.combo->lineEdit(), Qt::LeftButton);
    QVERIFY(!f.form()->isVisible());
}

void TestTComboBoxFilter::clickWhileOpenClosesWithoutReopening_data()
{
    QTest::addColumn<bool>("activationFirst");
    QTest::newRow("activation moves before the press arrives") << true;
    QTest::newRow("the press arrives before activation moves") << false;
}

void TestTComboBoxFilter::clickWhileOpenClosesWithoutReopening()
{
    QFETCH(bool, activationFirst);
    Fixture f({u"a 1"_qs, u"b 2"_qs});
    f.clickCombo();
    QVERIFY(QTest::qWaitForWindowActive(f.form()));
    QTest::mouseMove(f.combo, f.arrow());

    if (activationFirst) {
        // The pop-up loses activation with the pointer over the combo box ...
        f.window.activateWindow();
        QTRY_VERIFY(!f.form()->isVisible());
        QVERIFY(f.combo->visibleFlag());
        // ... and the press that caused it only lowers the flag.
        f.clickCombo();
    } else {
        // Here the press closes the pop-up directly, before the main window takes activation back.
        f.clickCombo();
        QVERIFY(!f.form()->isVisible());
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
    }
    QVERIFY(!f.form()->isVisible());
    QVERIFY(!f.combo->visibleFlag());

    // The next click opens it again.
    f.clickCombo();
    QVERIFY(f.form()->isVisible());
}

void TestTComboBoxFilter::rightClickClearsVisibleFlag()
{
    Fixture f({u"a 1"_qs, u"b 2"_qs});
    // A right click with the flag raised lowers it without opening the pop-up, and the next left
    // click opens it.
    f.combo->setVisibleFlag(true);
    f.clickCombo(Qt::RightButton);
    QVERIFY(!f.combo->visibleFlag());
    QVERIFY(!f.form()->isVisible());
    f.clickCombo();
    QVERIFY(f.form()->isVisible());
}

void TestTComboBoxFilter::closingTheWindowClosesThePopup()
{
    Fixture f({u"A1 x"_qs, u"B2 y"_qs});
    f.clickCombo();
    QVERIFY(f.pickColumn(0, u"A1"_qs));
    // Closing the main window hides the pop-up and empties its columns, as its own close button
    // does.
    f.window.close();
    QVERIFY(!f.form()->isVisible());
    QCOMPARE(f.form()->ComboBox1Filter->count(), 0);
}

void TestTComboBoxFilter::deactivationElsewhereCloses()
{
    Fixture f({u"A1 x"_qs, u"B2 y"_qs});
    f.clickCombo();
    QVERIFY(QTest::qWaitForWindowActive(f.form()));
    QVERIFY(f.pickColumn(0, u"A1"_qs));
    // The pointer rests on the combo box's edge: not inside it.
    QTest::mouseMove(f.combo, QPoint(0, 5));
    f.window.activateWindow();
    QTRY_VERIFY(!f.form()->isVisible());
    QVERIFY(!f.combo->visibleFlag());
    QCOMPARE(f.form()->ComboBox1Filter->count(), 0);
    QCOMPARE(f.form()->ComboBox2Filter->count(), 0);
}

void TestTComboBoxFilter::focusAfterColumnChoice_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("toList");
    // Five words per line make five columns. After a choice in columns 0 or 2 focus goes to the
    // list; after a choice in columns 3 or 4 it stays on the column combo.
    QTest::newRow("column 1") << 0 << true;
    QTest::newRow("column 3") << 2 << true;
    QTest::newRow("column 4") << 3 << false;
    QTest::newRow("column 5") << 4 << false;
}

void TestTComboBoxFilter::focusAfterColumnChoice()
{
    QFETCH(int, column);
    QFETCH(bool, toList);
    Fixture f({u"a b c d e"_qs, u"f g h i j"_qs});
    f.clickCombo();
    QVERIFY(QTest::qWaitForWindowActive(f.form()));
    QComboBox *c = f.form()->getComboBox(column);
    // Before any choice, entry 1 of a column is the second line's word, so the pick keeps only "f
    // g h i j".
    QVERIFY(f.pickColumn(column, c->itemText(1)));
    QCOMPARE(f.listTexts().size(), 1);
    // The cast gives both branches one type for `QTRY_COMPARE`.
    QWidget *expected = toList ? static_cast<QWidget *>(f.form()->ListBoxFilter) : c;
    QTRY_COMPARE(QApplication::focusWidget(), expected);
}

void TestTComboBoxFilter::pickFiresOnChangeOnce()
{
    Fixture f({u"A1 x"_qs, u"B2 y"_qs, u"C3 x"_qs});
    QSignalSpy changes(f.combo, &TComboBoxFilter::changed);
    QSignalSpy indexChanges(f.combo, &QComboBox::currentIndexChanged);
    f.clickCombo();
    QVERIFY(f.pickColumn(1, u"x"_qs));
    // Choosing a column value is not a pick: `changed` stays silent.
    QCOMPARE(changes.count(), 0);
    // The filtered list holds "A1 x" and "C3 x", so row 1 is "C3 x".
    f.clickLine(1); // "C3 x"

    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).value<QObject *>(), nullptr);
    // The index set is the line's index among all items (2), not its row in the filtered list (1);
    // `changed` carries a null object and the index changes once.
    QCOMPARE(f.combo->currentIndex(), 2);
    QCOMPARE(f.combo->currentText(), u"C3 x"_qs);
    QCOMPARE(indexChanges.count(), 1);
    QVERIFY(!f.form()->isVisible());
    QCOMPARE(f.form()->ComboBox2Filter->count(), 0);

    // Opening again shows all lines with the chosen one selected.
    f.clickCombo();
    QCOMPARE(f.listTexts(), f.combo->items());
    // Reopening starts from every item, with the picked line current.
    QCOMPARE(f.form()->ListBoxFilter->currentRow(), 2);
    QCOMPARE(changes.count(), 1);
}

void TestTComboBoxFilter::pickChoosesFirstEqualLine()
{
    Fixture f({u"b 1"_qs, u"Dup x"_qs, u"dup x"_qs});
    QSignalSpy changes(f.combo, &TComboBoxFilter::changed);
    f.clickCombo();
    // Clicking "dup x" makes "Dup x" current at index 1: the pick takes the first item equal to
    // the line's text ignoring case, and fires `changed` once.
    f.clickLine(2);
    QCOMPARE(f.combo->currentIndex(), 1);
    QCOMPARE(changes.count(), 1);
}

void TestTComboBoxFilter::filteredListSelectsTheComboText_data()
{
    QTest::addColumn<QString>("typed"); // into the combo box's text field
    QTest::addColumn<QString>("choice"); // in the second column
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<int>("row");

    const QStringList ys{u"B y"_qs, u"b y"_qs, u"C y"_qs};
    // After the column choice, the current row is the first kept line equal to the typed text
    // ignoring case: "b Y" matches "B y" at 0, "c y" matches "C y" at 2.
    QTest::newRow("first equal line, ignoring case") << u"b Y"_qs << u"y"_qs << ys << 0;
    QTest::newRow("equal to a later line only") << u"c y"_qs << u"y"_qs << ys << 2;
    // Text equal to a line that was filtered away, or to only part of a line, leaves no row
    // current and nothing selected.
    QTest::newRow("a line filtered away: none") << u"A x"_qs << u"y"_qs << ys << -1;
    QTest::newRow("a part of a line is no match") << u"B"_qs << u"y"_qs << ys << -1;
    QTest::newRow("the only line left") << u"a X"_qs << u"x"_qs << QStringList{u"A x"_qs} << 0;
}

void TestTComboBoxFilter::filteredListSelectsTheComboText()
{
    QFETCH(QString, typed);
    QFETCH(QString, choice);
    QFETCH(QStringList, kept);
    QFETCH(int, row);

    Fixture f({u"A x"_qs, u"B y"_qs, u"b y"_qs, u"C y"_qs});
    // Without auto-completion, "b Y" is not completed into an item's text, so the combo text is
    // exactly what was typed.
    f.combo->setAutoComplete(false); // the text stays as typed
    f.combo->setFocus();
    QTest::keyClicks(f.combo->lineEdit(), typed);
    QCOMPARE(f.combo->currentText(), typed);
    f.clickCombo();
    QVERIFY(f.form()->isVisible());
    QVERIFY(f.pickColumn(1, choice));
    QCOMPARE(f.listTexts(), kept);
    QCOMPARE(f.form()->ListBoxFilter->currentRow(), row);
    if (row >= 0)
        QVERIFY(f.form()->ListBoxFilter->item(row)->isSelected());
    else
        QVERIFY(f.form()->ListBoxFilter->selectedItems().isEmpty());
}

void TestTComboBoxFilter::pickByEnter()
{
    Fixture f({u"a 1"_qs, u"b 2"_qs, u"c 3"_qs});
    QSignalSpy changes(f.combo, &TComboBoxFilter::changed);
    f.clickCombo();
    QListWidget *list = f.form()->ListBoxFilter;
    list->setFocus();
    // Moving through the lines with the arrow keys picks nothing; only Return picks the current
    // line, here "b 2" at index 1, and closes the pop-up.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    // Moving through the lines picks nothing yet.
    QCOMPARE(changes.count(), 0);
    QVERIFY(f.form()->isVisible());
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(f.combo->currentIndex(), 1);
    QCOMPARE(f.combo->currentText(), u"b 2"_qs);
    QVERIFY(!f.form()->isVisible());
}

void TestTComboBoxFilter::pickOfVanishedItem()
{
    Fixture f({u"a 1"_qs, u"b 2"_qs});
    QSignalSpy changes(f.combo, &TComboBoxFilter::changed);
    f.combo->setCurrentIndex(0);
    f.clickCombo();
    // The items are replaced while the pop-up is open; `clickLine(1)` needs a line at row 1, so
    // the open list still shows two lines.
    f.combo->setItems({u"c 3"_qs});
    f.clickLine(1);
    // The clicked text matches no item now, so the index becomes -1, yet `changed` is still
    // emitted once and the pop-up closes.
    QCOMPARE(f.combo->currentIndex(), -1);
    QCOMPARE(changes.count(), 1);
    QVERIFY(!f.form()->isVisible());
}

void TestTComboBoxFilter::keyboardDoesNotFireOnChange()
{
    Fixture f({u"a 1"_qs, u"b 2"_qs});
    QSignalSpy changes(f.combo, &TComboBoxFilter::changed);
    f.combo->setFocus();
    // Typing into the text field and moving with the Down key change the text and the index but
    // never emit `changed`.
    QTest::keyClicks(f.combo->lineEdit(), "b 2");
    QCOMPARE(f.combo->currentText(), u"b 2"_qs);
    f.combo->setComboStyle(TComboBoxFilter::csDropDownList);
    f.combo->setCurrentIndex(0);
    QTest::keyClick(f.combo, Qt::Key_Down);
    QCOMPARE(f.combo->currentIndex(), 1);
    QCOMPARE(changes.count(), 0);
}

void TestTComboBoxFilter::keyboardOpensTheNativeList()
{
    Fixture f({u"a 1"_qs, u"b 2"_qs});
    f.combo->setComboStyle(TComboBoxFilter::csDropDownList);
    // F4 opens the combo's native list and not the filter pop-up.
    QTest::keyClick(f.combo, Qt::Key_F4);
    QVERIFY(f.combo->view()->isVisible());
    QVERIFY(!f.form()->isVisible());
    f.combo->hidePopup();
}

void TestTComboBoxFilter::objectsTravelWithItems()
{
    // Starting empty lets each item be added with its own data value.
    Fixture f({});
    f.combo->addItem(u"A1 x"_qs, 11);
    f.combo->addItem(u"B2 y"_qs, 22);
    f.combo->addItem(u"C3 y"_qs, 33);
    f.clickCombo();
    // Each item's data reaches its list line under `Qt::UserRole`, and stays with that line
    // through filtering and cancelling.
    QCOMPARE(f.form()->ListBoxFilter->item(1)->data(Qt::UserRole).toInt(), 22);
    QVERIFY(f.pickColumn(1, u"y"_qs));
    QCOMPARE(f.listTexts(), (QStringList{u"B2 y"_qs, u"C3 y"_qs}));
    QCOMPARE(f.form()->ListBoxFilter->item(0)->data(Qt::UserRole).toInt(), 22);
    QCOMPARE(f.form()->ListBoxFilter->item(1)->data(Qt::UserRole).toInt(), 33);
    QVERIFY(f.pickColumn(1, cancelText));
    QCOMPARE(f.form()->ListBoxFilter->item(0)->data(Qt::UserRole).toInt(), 11);
}

void TestTComboBoxFilter::nextOpeningStartsFromAllItems()
{
    Fixture f({u"A1 x"_qs, u"B2 y"_qs});
    f.clickCombo();
    QVERIFY(f.pickColumn(0, u"A1"_qs));
    // A click while the pop-up is open closes it; the next opening starts from all items with the
    // column choices gone.
    f.clickCombo(); // closes
    QVERIFY(!f.form()->isVisible());
    f.clickCombo();
    QCOMPARE(f.listTexts(), f.combo->items());
    QCOMPARE(f.entries(0), (QStringList{u"A1"_qs, u"B2"_qs}));
}

void TestTComboBoxFilter::ownerDrawnItems()
{
    Fixture f({u"a 1"_qs, u"b 2"_qs});
    QList<int> drawn;
    // The handler records each index it draws and paints its rectangle red, so both the calls and
    // their effect can be checked.
    QObject::connect(f.combo, &TComboBoxFilter::drawItem, f.combo,
                     [&drawn](QWidget *control, int index, const QRect &rect, QStyle::State, QPainter *painter) {
                         QVERIFY(qobject_cast<TComboBoxFilter *>(control));
                         QVERIFY(rect.isValid());
                         painter->fillRect(rect, Qt::red);
                         drawn.append(index);
                     });
    // Plain styles draw themselves.
    f.combo->setCurrentIndex(1);
    // In a plain style, grabbing the combo draws it without the handler.
    f.combo->grab();
    QVERIFY(drawn.isEmpty());

    f.combo->setComboStyle(TComboBoxFilter::csOwnerDrawFixed);
    f.combo->setCurrentIndex(1);
    // In the owner-drawn fixed style the current item, index 1, goes through the handler, and a
    // point a quarter across the combo comes out red.
    const QImage image = f.combo->grab().toImage();
    QCOMPARE(drawn, QList<int>{1});
    QCOMPARE(image.pixelColor(image.width() / 4, image.height() / 2), QColor(Qt::red));

    // The native list's rows go through the same handler.
    drawn.clear();
    QTest::keyClick(f.combo, Qt::Key_F4);
    QVERIFY(f.combo->view()->isVisible());
    f.combo->view()->grab();
    // Rows of the native list opened with F4 go through the same handler.
    QVERIFY(drawn.contains(0) && drawn.contains(1));
    f.combo->hidePopup();
}

void TestTComboBoxFilter::listDrawItem()
{
    Fixture f({u"a 1"_qs, u"b 2"_qs});
    // `getListBox` returns the pop-up's own list widget.
    QCOMPARE(f.combo->getListBox(), f.form()->ListBoxFilter);
    QList<int> drawn;
    // The callback is installed before the pop-up opens, so the list's rows draw through it: both
    // rows are seen and (5, 5), inside the first row, comes out blue.
    f.combo->ListDrawItem([&drawn](QWidget *control, int index, const QRect &rect, QStyle::State, QPainter *painter) {
        QVERIFY(qobject_cast<QListWidget *>(control));
        painter->fillRect(rect, Qt::blue);
        drawn.append(index);
    });
    f.clickCombo();
    const QImage image = f.form()->ListBoxFilter->viewport()->grab().toImage();
    QVERIFY(drawn.contains(0) && drawn.contains(1));
    QCOMPARE(image.pixelColor(5, 5), QColor(Qt::blue));
}

void TestTComboBoxFilter::publishedProperties()
{
    TComboBoxFilter combo;
    // Defaults: eight drop-down rows, no item height, no current item, no items or text, the
    // editable drop-down style with no length limit, and auto-completion on.
    QCOMPARE(combo.property("DropDownCount").toInt(), 8);
    QCOMPARE(combo.property("ItemHeight").toInt(), 0);
    QCOMPARE(combo.property("ItemIndex").toInt(), -1);
    QCOMPARE(combo.property("Items").toStringList(), QStringList());
    QCOMPARE(combo.property("Text").toString(), QString());
    QCOMPARE(combo.property("Style").value<TComboBoxFilter::TComboBoxStyle>(), TComboBoxFilter::csDropDown);
    QCOMPARE(combo.property("MaxLength").toInt(), 0);
    QCOMPARE(combo.property("AutoComplete").toBool(), true);
    QVERIFY(combo.isEditable());

    QVERIFY(combo.setProperty("Items", QStringList{u"x 1"_qs, u"y 2"_qs, u"z 3"_qs}));
    QCOMPARE(combo.count(), 3);
    QCOMPARE(combo.currentIndex(), -1);
    QVERIFY(combo.setProperty("ItemIndex", 2));
    QCOMPARE(combo.currentText(), u"z 3"_qs);
    QVERIFY(combo.setProperty("Style", QVariant::fromValue(TComboBoxFilter::csDropDownList)));
    QVERIFY(!combo.isEditable());
    // In the drop-down-list style the text "Y 2" selects "y 2" at index 1, so the match ignores
    // case.
    QVERIFY(combo.setProperty("Text", u"Y 2"_qs));
    QCOMPARE(combo.currentIndex(), 1);
    QVERIFY(combo.setProperty("Style", QVariant::fromValue(TComboBoxFilter::csDropDown)));
    QVERIFY(combo.setProperty("MaxLength", 4));
    QCOMPARE(combo.lineEdit()->maxLength(), 4);
    QVERIFY(combo.setProperty("AutoComplete", false));
    // Turning auto-completion off removes the completer altogether.
    QCOMPARE(combo.completer(), nullptr);
    QVERIFY(combo.setProperty("DropDownCount", 3));
    QCOMPARE(combo.maxVisibleItems(), 3);
    QVERIFY(combo.setProperty("TextHint", u"コード"_qs));
    QCOMPARE(combo.lineEdit()->placeholderText(), u"コード"_qs);
}

void TestTComboBoxFilter::registersOnPalette()
{
    // After registration the palette page "ardel" holds an entry for the class whose `create`
    // makes the control under the given parent.
    Tcomboboxfilter::Register();
    const auto page = Quillet::PalettePage(u"ardel"_qs);
    const auto it = std::find_if(page.begin(), page.end(),
                                 [](const auto &entry) { return entry.className == u"TComboBoxFilter"_qs; });
    QVERIFY(it != page.end());
    QWidget parent;
    QWidget *made = it->create(&parent);
    QVERIFY(qobject_cast<TComboBoxFilter *>(made));
    QCOMPARE(made->parentWidget(), &parent);
}

void TestTComboBoxFilter::screenshot()
{
    // The items are in Japanese, so without such a font the image would show no readable text and
    // the test is skipped.
    if (QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
        QSKIP("No font with Japanese glyphs is installed");
    Fixture f({u"A001 六角ボルト M8 本"_qs, u"A002 六角ナット M8 個"_qs, u"B101 平ワッシャー M8 個"_qs,
               u"B102 ばね座金 M10 個"_qs, u"C201 木ねじ 3.5x25 本"_qs, u"C202 木ねじ 4.0x30 本"_qs,
               u"D301 蝶ボルト M6 本"_qs, u"D302 袋ナット M6 個"_qs, u"E401 アンカー M10 本"_qs,
               u"E402 座金 M6 個"_qs});
    f.plain->hide();
    f.combo->setCurrentIndex(2);
    f.clickCombo();
    // Column 3 holds the last word, 本 or 個; choosing 個 keeps the five lines that end with it.
    QVERIFY(f.pickColumn(3, u"個"_qs));
    QCOMPARE(f.listTexts().size(), 5);

    // The window and the pop-up, where they stand on the screen.
    const QRect windowRect = f.window.geometry();
    const QRect popupRect = f.form()->geometry();
    // The image covers the window and the pop-up where they stand on screen, with a 10-pixel
    // margin around both.
    const QRect all = windowRect.united(popupRect).adjusted(-10, -10, 10, 10);
    QImage image(all.size(), QImage::Format_RGB32);
    image.fill(QColor(90, 110, 140));
    {
        QPainter painter(&image);
        // Each grab is placed at its screen position minus the image's top-left corner, so both
        // keep their relative places.
        painter.drawPixmap(windowRect.topLeft() - all.topLeft(), f.window.grab());
        painter.drawPixmap(popupRect.topLeft() - all.topLeft(), f.form()->grab());
    }
    // The list holds dark pixels: its lines were drawn, not left blank.
    const QRect list = f.form()->ListBoxFilter->geometry().translated(popupRect.topLeft() - all.topLeft());
    int dark = 0;
    for (int y = list.top(); y <= list.bottom(); ++y)
        for (int x = list.left(); x <= list.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                ++dark;
    QVERIFY2(dark > 100, "list rendered blank");

    QVERIFY(testsupport::saveScreenshot(image, u"comboboxfilter.png"_qs));
}

QTEST_MAIN(TestTComboBoxFilter)
#include "tst_tcomboboxfilter.moc"
