/*
 * Tests two parts of the combo-box filter in turn: the free functions in Form_comboboxfilter,
 * checked row by row against literal inputs, and a TFormComboBoxFilter reached through a real
 * TComboBoxFilter. The function rows set the rules for splitting a line into columns, keeping or
 * dropping a line, collecting each column's distinct values, and sizing and placing the popup. The
 * form tests feed items through setListItems, call rebuildComboBoxes, and then read the widths of
 * the column combos. They also check how getComboBox maps indexes to those combos.
 */
#include "controls/Form_comboboxfilter.h"
#include "controls/Tcomboboxfilter.h"

#include <QComboBox>
#include <QListWidget>
#include <QTest>

using namespace Form_comboboxfilter;

// Each slot named X_data fills the table of rows that QTest then runs through the slot X.
class TestFormComboBoxFilter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splitColumns_data();
    void splitColumns();
    void lineMatches_data();
    void lineMatches();
    void columnValuesKeepFirstSpelling();
    void columnValuesOnlyFirstEightColumns();
    void columnValuesOfRepeatedTexts_data();
    void columnValuesOfRepeatedTexts();
    void listHeight_data();
    void listHeight();
    void popupTop_data();
    void popupTop();
    void strictlyInside_data();
    void strictlyInside();
    void columnCombosOnlyWiden();
    void getComboBoxRange();
};

void TestFormComboBoxFilter::splitColumns_data()
{
    // The expected column lists mix QString() and text; QString() compares equal to an empty
    // string, so null and empty columns need not be told apart.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("columns");

    // Only the ASCII blank separates columns, and each blank ends one, so n blanks give n+1
    // columns: "a  b" has two blanks and gives a, empty, b.
    QTest::newRow("three columns") << u"A01 ねじ 本"_qs << QStringList{u"A01"_qs, u"ねじ"_qs, u"本"_qs};
    QTest::newRow("two blanks give an empty column") << u"a  b"_qs << QStringList{u"a"_qs, QString(), u"b"_qs};
    QTest::newRow("blank at the end gives an empty last column") << u"a b "_qs
                                                                  << QStringList{u"a"_qs, u"b"_qs, QString()};
    QTest::newRow("blank at the start gives an empty first column") << u" a"_qs << QStringList{QString(), u"a"_qs};
    // An empty line gives no columns at all, while a single blank (the next row) already gives two
    // empty ones.
    QTest::newRow("empty line has no columns") << QString() << QStringList{};
    QTest::newRow("only a blank") << u" "_qs << QStringList{QString(), QString()};
    // A quote at the start of a column groups text up to the closing quote, blanks included.
    QTest::newRow("quoted column keeps its blanks") << u"1 \"New York\" x"_qs
                                                   << QStringList{u"1"_qs, u"New York"_qs, u"x"_qs};
    // Inside quotes "" stands for one quote, so the row's text between the outer quotes reads say
    // "hi", which ends with the column's closing quote.
    QTest::newRow("doubled quote inside stands for one") << u"\"say \"\"hi\"\"\" z"_qs
                                                         << QStringList{u"say \"hi\""_qs, u"z"_qs};
    QTest::newRow("unclosed quote runs to the end") << u"a \"b c"_qs << QStringList{u"a"_qs, u"b c"_qs};
    QTest::newRow("empty quotes") << u"\"\" a"_qs << QStringList{QString(), u"a"_qs};
    // Text right after a closing quote starts a new column with no blank between: "a"b c gives a,
    // b, c.
    QTest::newRow("text after a closing quote starts a column") << u"\"a\"b c"_qs
                                                                << QStringList{u"a"_qs, u"b"_qs, u"c"_qs};
    // A quote that is not the first character of a column is kept as a plain character.
    QTest::newRow("quote inside a column is plain") << u"a\"b c"_qs << QStringList{u"a\"b"_qs, u"c"_qs};
    // U+3000 and tab stay inside their column.
    QTest::newRow("full-width blank is no separator") << u"東京　都 a"_qs << QStringList{u"東京　都"_qs, u"a"_qs};
    QTest::newRow("tab is no separator") << u"a\tb c"_qs << QStringList{u"a\tb"_qs, u"c"_qs};
}

void TestFormComboBoxFilter::splitColumns()
{
    QFETCH(QString, line);
    QFETCH(QStringList, columns);
    QCOMPARE(Form_comboboxfilter::splitColumns(line), columns);
}

void TestFormComboBoxFilter::lineMatches_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("kept");

    // QStringList(8) holds eight empty strings, one per filter column, and empty texts put no
    // condition on the line.
    QTest::newRow("no choices keep every line") << u"a b"_qs << QStringList(8) << true;
    // Each non-empty text only has to occur as a substring of the whole line: "1" is found inside
    // "x1".
    QTest::newRow("substring anywhere in the line") << u"B2 x1"_qs << QStringList{u"1"_qs} << true;
    // Texts are not tied to their column index: "A1" is text 0 but occurs in the line's second
    // column.
    QTest::newRow("not restricted to its own column") << u"x A1"_qs << QStringList{u"A1"_qs, u"x"_qs} << true;
    QTest::newRow("every choice must occur") << u"A1 y"_qs << QStringList{u"A1"_qs, u"x"_qs} << false;
    // "x" is not found in "A1 X", so the line is dropped.
    QTest::newRow("case-sensitive") << u"A1 X"_qs << QStringList{QString(), u"x"_qs} << false;
    QTest::newRow("empty texts take no part") << u"A1 y"_qs << QStringList{u"A1"_qs, QString(), QString()}
                                              << true;
}

void TestFormComboBoxFilter::lineMatches()
{
    QFETCH(QString, line);
    QFETCH(QStringList, texts);
    QFETCH(bool, kept);
    QCOMPARE(Form_comboboxfilter::lineMatches(line, texts), kept);
}

void TestFormComboBoxFilter::columnValuesKeepFirstSpelling()
{
    // Values are compared with case folded but full width kept: A repeats a and Ｂ repeats ｂ, while
    // ｂ stays apart from b. The first spelling met is kept, in the order of first appearance, and
    // the result has eight lists even though the lines use only two columns.
    const QList<QStringList> values = columnValues({u"a x"_qs, u"b X"_qs, u"A y"_qs, u"ｂ ｘ"_qs, u"Ｂ x"_qs}, 8);
    QCOMPARE(values.size(), 8);
    QCOMPARE(values.at(0), (QStringList{u"a"_qs, u"b"_qs, u"ｂ"_qs}));
    QCOMPARE(values.at(1), (QStringList{u"x"_qs, u"y"_qs, u"ｘ"_qs}));
    QVERIFY(values.at(2).isEmpty());
}

void TestFormComboBoxFilter::columnValuesOnlyFirstEightColumns()
{
    // Columns past the eighth are dropped, and a one-column line adds only to column 0, so column
    // 7 holds just "8".
    const QList<QStringList> values = columnValues({u"1 2 3 4 5 6 7 8 9 10"_qs, u"a"_qs}, 8);
    QCOMPARE(values.size(), 8);
    QCOMPARE(values.at(0), (QStringList{u"1"_qs, u"a"_qs}));
    QCOMPARE(values.at(7), QStringList{u"8"_qs});
}

// Values are compared as views into the lines, folded without a copy: a value
// met again, in another case, quoted, with doubled quotes undone, empty, or in
// another column, and nothing past the eighth column.
void TestFormComboBoxFilter::columnValuesOfRepeatedTexts_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("column0");
    QTest::addColumn<QStringList>("column1");

    QTest::newRow("same text again, then another case") << QStringList{u"a x"_qs, u"a x"_qs, u"A X"_qs, u"b y"_qs}
                                                       << QStringList{u"a"_qs, u"b"_qs} << QStringList{u"x"_qs, u"y"_qs};
    // "A B" folds onto the quoted "a b", while the plain "a" is a different value.
    QTest::newRow("quoted and plain spelling of one value")
        << QStringList{u"\"a b\" 1"_qs, u"\"a b\" 2"_qs, u"\"A B\" 3"_qs, u"a 4"_qs}
        << QStringList{u"a b"_qs, u"a"_qs} << QStringList{u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs};
    // The quoted "q""1" unquotes to q"1, the same text as the unquoted q"1 whose quote is plain,
    // and "Q""1" folds onto it. Column 1 keeps z and w, because Z repeats z.
    QTest::newRow("doubled quotes undone before comparing")
        << QStringList{u"\"q\"\"1\" z"_qs, u"\"q\"\"1\" z"_qs, u"q\"1 Z"_qs, u"\"Q\"\"1\" w"_qs}
        << QStringList{u"q\"1"_qs} << QStringList{u"z"_qs, u"w"_qs};
    // " x" gives an empty column then x, "a " gives a then empty, " " gives two empties, and ""
    // gives empty, so each column lists the empty value once.
    QTest::newRow("empty columns listed once") << QStringList{u" x"_qs, u"a "_qs, u" "_qs, u"\"\" y"_qs}
                                               << QStringList{QString(), u"a"_qs} << QStringList{u"x"_qs, QString(), u"y"_qs};
    // Each column keeps its own set, so v and w both appear in column 0 and in column 1.
    QTest::newRow("a text in two columns counts in each")
        << QStringList{u"v v"_qs, u"w v"_qs, u"v w"_qs} << QStringList{u"v"_qs, u"w"_qs} << QStringList{u"v"_qs, u"w"_qs};
    // The first line's trailing blank makes an empty ninth column and the second line has ten
    // columns; neither reaches the result.
    QTest::newRow("a blank at the end past the eighth column")
        << QStringList{u"1 2 3 4 5 6 7 8 "_qs, u"1 2 3 4 5 6 7 8 9 "_qs, u"2 a"_qs}
        << QStringList{u"1"_qs, u"2"_qs} << QStringList{u"2"_qs, u"a"_qs};
}

void TestFormComboBoxFilter::columnValuesOfRepeatedTexts()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, column0);
    QFETCH(QStringList, column1);
    const QList<QStringList> values = columnValues(lines, 8);
    QCOMPARE(values.at(0), column0);
    QCOMPARE(values.at(1), column1);
    // Nothing past the eighth column, not even the empty one a blank at the end makes.
    if (lines.first().startsWith(u"1 2 3 4 5 6 7 8"_qs))
        QCOMPARE(values.at(7), QStringList{u"8"_qs});
}

void TestFormComboBoxFilter::listHeight_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("dropDownCount");
    QTest::addColumn<int>("height");

    // listHeight returns the row height times the smaller of the item count and the drop-down
    // count: 20 items with 8 rows give 8 × 23 = 184.
    QTest::newRow("20 items, 8 rows") << 20 << 8 << 8 * 23;
    QTest::newRow("3 items, 3 rows") << 3 << 8 << 3 * 23;
    QTest::newRow("as many items as rows") << 8 << 8 << 8 * 23;
    QTest::newRow("one item") << 1 << 8 << 23;
}

void TestFormComboBoxFilter::listHeight()
{
    QFETCH(int, items);
    QFETCH(int, dropDownCount);
    QFETCH(int, height);
    // The row height passed is 13 + 10 = 23.
    QCOMPARE(Form_comboboxfilter::listHeight(13 + 10, items, dropDownCount), height);
}

void TestFormComboBoxFilter::popupTop_data()
{
    QTest::addColumn<QRect>("combo");
    QTest::addColumn<int>("popupHeight");
    QTest::addColumn<int>("top");

    // The combo's bottom is 300 + 21 = 321 and the work area ends at 600, so a popup of up to 279
    // pixels fits below and its top is 321.
    const QRect combo(100, 300, 200, 21);
    QTest::newRow("room below") << combo << 200 << 321;
    QTest::newRow("bottom exactly on the work area's end") << combo << 279 << 321;
    // 321 + 280 = 601 passes 600, so the popup goes above the combo, with its top at 300 − 280 =
    // 20.
    QTest::newRow("one pixel too many opens above") << combo << 280 << 300 - 280;
    // Opening above is not clamped to the work area, so the top can be negative: 300 − 500 = −200.
    QTest::newRow("above may leave the top of the area") << combo << 500 << 300 - 500;
}

void TestFormComboBoxFilter::popupTop()
{
    QFETCH(QRect, combo);
    QFETCH(int, popupHeight);
    QFETCH(int, top);
    const QRect workArea(0, 0, 800, 600);
    QCOMPARE(Form_comboboxfilter::popupTop(combo, popupHeight, workArea), top);
}

void TestFormComboBoxFilter::strictlyInside_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("inside");

    // The rectangle (10, 10, 100, 21) spans x 10..109 and y 10..30. A point on the left or top
    // line counts as outside, as does x 110 or y 31, while x 109 counts as inside.
    QTest::newRow("middle") << QPoint(50, 20) << true;
    QTest::newRow("left edge") << QPoint(10, 20) << false;
    QTest::newRow("one right of the left edge") << QPoint(11, 20) << true;
    QTest::newRow("left plus width") << QPoint(110, 20) << false;
    QTest::newRow("last pixel inside") << QPoint(109, 20) << true;
    QTest::newRow("top edge") << QPoint(50, 10) << false;
    QTest::newRow("top plus height") << QPoint(50, 31) << false;
    QTest::newRow("outside") << QPoint(200, 200) << false;
}

void TestFormComboBoxFilter::strictlyInside()
{
    QFETCH(QPoint, point);
    QFETCH(bool, inside);
    QCOMPARE(Form_comboboxfilter::strictlyInside(point, QRect(10, 10, 100, 21)), inside);
}

void TestFormComboBoxFilter::columnCombosOnlyWiden()
{
    TComboBoxFilter combo;
    combo.resize(150, 24);
    // The form belongs to the combo and is reached through filterForm(), so each test builds the
    // combo first.
    TFormComboBoxFilter *form = combo.filterForm();
    const QString wide = u"とても長い名前の品目です"_qs;
    // Column 0 gets A1 and B2, and column 1 gets the long text and y. The second member of each
    // item is left empty.
    form->setListItems({{u"A1 "_qs + wide, {}}, {u"B2 y"_qs, {}}});
    form->rebuildComboBoxes();
    const int widened = form->ComboBox2Filter->width();
    // A column combo becomes 50 pixels wider than the text advance of its widest value.
    QCOMPARE(widened, form->ComboBox2Filter->fontMetrics().horizontalAdvance(wide) + 50);
    const int first = form->ComboBox1Filter->width();
    QCOMPARE(first, form->ComboBox1Filter->fontMetrics().horizontalAdvance(u"A1"_qs) + 50);

    // With the long value gone, rebuilding keeps the earlier widths: the combos only grow.
    form->setListItems({{u"B2 y"_qs, {}}});
    form->rebuildComboBoxes();
    QCOMPARE(form->ComboBox2Filter->width(), widened);
    QCOMPARE(form->ComboBox1Filter->width(), first);
}

void TestFormComboBoxFilter::getComboBoxRange()
{
    TComboBoxFilter combo;
    TFormComboBoxFilter *form = combo.filterForm();
    // Indexes 0 to 7 map to ComboBox1Filter through ComboBox8Filter, and anything outside that
    // range gives nullptr.
    QCOMPARE(form->getComboBox(0), form->ComboBox1Filter);
    QCOMPARE(form->getComboBox(7), form->ComboBox8Filter);
    QCOMPARE(form->getComboBox(-1), nullptr);
    QCOMPARE(form->getComboBox(8), nullptr);
    QCOMPARE(form->columnCount, 8);
    // The form points back to the combo that created it.
    QCOMPARE(form->comboBoxFilter, &combo);
    QVERIFY(!form->ComboBox3Filter->isEditable());
    QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
}

QTEST_MAIN(TestFormComboBoxFilter)
#include "tst_form_comboboxfilter.moc"
