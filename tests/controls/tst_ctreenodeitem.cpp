/*
 * Tests for CTreeNodeItem records, with CLevelAttrItem and CCommonAttribute checked beside them.
 * The tests cover the default values of a new record, values keyed by the letters a to z, the
 * unavailable list built from comma-separated text, and reading letters from one slice of a longer
 * text. They also check how records are tied to tree widget nodes and found again from them. Each
 * slot builds fresh objects, so no state passes from one test to the next. Each data-driven slot
 * reads its rows from the matching _data function through QFETCH.
 */
#include "controls/Ccommonattribute.h"
#include "controls/Clevelattritem.h"
#include "controls/Ctreenodeitem.h"

#include <QTest>

class TestCTreeNodeItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newRecordsStartEmpty();
    void letters_data();
    void letters();
    void unavailableList_data();
    void unavailableList();
    void unavailableListAppends();
    void lettersFromLinePieces();
    void recordsOnNodes();
};

void TestCTreeNodeItem::newRecordsStartEmpty()
{
    // A default record has an input index of -1, both style strings set to "0", no unavailable
    // list (a null pointer rather than an empty list) and all 26 letters empty.
    CTreeNodeItem item;
    QCOMPARE(item.getInputIndex(), -1);
    QCOMPARE(item.getAlignStyle(), QStringLiteral("0"));
    QCOMPARE(item.getInputStyle(), QStringLiteral("0"));
    QVERIFY(item.getUnavailableList() == nullptr);
    for (char c = 'a'; c <= 'z'; ++c)
        QVERIFY(item.getVal(c).isEmpty());

    // Levels start with the caption above the box, unlike the components.
    CLevelAttrItem level;
    QCOMPARE(level.getDirectionType(), 0);
    QCOMPARE(level.getCaption(), QString());
    QCOMPARE(level.getObjectStyle(), 1);
}

void TestCTreeNodeItem::letters_data()
{
    // The columns are the letter written, the letter read back, and what that read must return.
    QTest::addColumn<char>("setLetter");
    QTest::addColumn<char>("getLetter");
    QTest::addColumn<QString>("expected");

    QTest::newRow("upper case reads lower") << 'b' << 'B' << QStringLiteral("v");
    QTest::newRow("upper case writes lower") << 'B' << 'b' << QStringLiteral("v");
    QTest::newRow("a is the first entry") << 'a' << 'a' << QStringLiteral("v");
    QTest::newRow("z is the last entry") << 'z' << 'Z' << QStringLiteral("v");
    // Reading a digit gives an empty string rather than any letter's value, even though 'a' holds
    // "v".
    QTest::newRow("digit reads empty") << 'a' << '1' << QString();
    QTest::newRow("hash is no letter") << '#' << 'a' << QString();
    // Where char is signed, char(0xE1) is negative, so a letter lookup must reject it rather than
    // index before 'a'.
    QTest::newRow("byte above ascii is no letter") << char(0xE1) << char(0xE1) << QString();
    // '[' comes right after 'Z' in ASCII, so the upper bound of the letter range must exclude it.
    QTest::newRow("bracket after Z is no letter") << '[' << '[' << QString();
}

void TestCTreeNodeItem::letters()
{
    QFETCH(char, setLetter);
    QFETCH(char, getLetter);
    QFETCH(QString, expected);

    CTreeNodeItem item;
    item.setVal(setLetter, QStringLiteral("v"));
    QCOMPARE(item.getVal(getLetter), expected);
    // No other letter is touched.
    int set = 0;
    // Counts the non-empty letters. For a real letter letterIndex is 0 or more and exactly one
    // slot must be set. For '#', '[' or 0xE1 it is negative and none may be set.
    for (char c = 'a'; c <= 'z'; ++c)
        set += item.getVal(c).isEmpty() ? 0 : 1;
    QCOMPARE(set, CTreeNodeItem::letterIndex(setLetter) >= 0 ? 1 : 0);

    // CCommonAttribute must agree with CTreeNodeItem on every row, read through val instead of
    // getVal.
    CCommonAttribute common;
    common.setVal(setLetter, QStringLiteral("v"));
    QCOMPARE(common.val(getLetter), expected);
}

void TestCTreeNodeItem::unavailableList_data()
{
    // The columns are the comma text given, whether a list must exist afterwards, and the entries
    // it must hold.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("created");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("single entry") << QStringLiteral("3") << true << QStringList{QStringLiteral("3")};
    QTest::newRow("empty entries dropped") << QStringLiteral(",2,,5,") << true
                                          << QStringList{QStringLiteral("2"), QStringLiteral("5")};
    // Empty text allocates nothing, so callers of getUnavailableList must check for null.
    QTest::newRow("empty text leaves null") << QString() << false << QStringList{};
    // Any non-empty text creates the list, even when every piece between the commas is empty.
    QTest::newRow("commas alone create an empty list") << QStringLiteral(",,") << true << QStringList{};
    // Entries are kept as text and are not checked as numbers.
    QTest::newRow("non-numbers kept as text") << QStringLiteral("x,1") << true
                                              << QStringList{QStringLiteral("x"), QStringLiteral("1")};
}

void TestCTreeNodeItem::unavailableList()
{
    QFETCH(QString, text);
    QFETCH(bool, created);
    QFETCH(QStringList, entries);

    CTreeNodeItem item;
    item.setUnavailableList(text);
    QCOMPARE(item.getUnavailableList() != nullptr, created);
    if (created)
        QCOMPARE(*item.getUnavailableList(), entries);
}

void TestCTreeNodeItem::unavailableListAppends()
{
    CTreeNodeItem item;
    // Calls add to the one list rather than replacing it. "1", then empty text (no change), then
    // "2,3" give 1, 2, 3.
    item.setUnavailableList(QStringLiteral("1"));
    item.setUnavailableList(QString());
    item.setUnavailableList(QStringLiteral("2,3"));
    QCOMPARE(*item.getUnavailableList(), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
}

void TestCTreeNodeItem::lettersFromLinePieces()
{
    // The value line lies inside a longer text: only its own part counts.
    const QString text = u"  <val a=1 c=xyz b/>  b=no"_qs;
    // From 2 skips the two leading spaces. The '>' is at index 19, so the length is 19 + 1 - 2 =
    // 18, covering "<val a=1 c=xyz b/>".
    const qsizetype from = 2;
    const qsizetype length = text.indexOf(u'>') + 1 - from;
    CTreeNodeItem item;
    item.setValLine(text, from, length);
    QCOMPARE(item.getVal('a'), u"1"_qs);
    QCOMPARE(item.getVal('C'), u"xyz"_qs);
    // A letter with no '=' reads empty, and the "b=no" after the slice is never parsed.
    QCOMPARE(item.getVal('b'), QString());

    // One letter set on its own keeps the others.
    item.setVal('b', u"own"_qs);
    QCOMPARE(item.getVal('a'), u"1"_qs);
    QCOMPARE(item.getVal('b'), u"own"_qs);
    QCOMPARE(item.getVal('c'), u"xyz"_qs);

    // A new line, or a new set of 26, replaces all of them.
    item.setValLine(text, from, 4);
    QCOMPARE(item.getVal('a'), QString());
    QCOMPARE(item.getVal('b'), QString());
    item.setValLine(text, from, length);
    // A list of one entry fills 'a' only, and the 'c' from the line before is emptied.
    item.setVals({u"q"_qs});
    QCOMPARE(item.getVal('a'), u"q"_qs);
    QCOMPARE(item.getVal('c'), QString());
}

void TestCTreeNodeItem::recordsOnNodes()
{
    CTreeNodeItem first, second;
    // A node made for records, and any other tree node.
    CTreeNodeItem::Node node(QStringList{u"n"_qs});
    QTreeWidgetItem plain(QStringList{u"p"_qs});
    // Before attachTo, fromNode finds no record on either kind of node and returns nullptr for a
    // null node.
    QCOMPARE(CTreeNodeItem::fromNode(&node), nullptr);
    QCOMPARE(CTreeNodeItem::fromNode(&plain), nullptr);
    QCOMPARE(CTreeNodeItem::fromNode(nullptr), nullptr);
    first.attachTo(&node);
    // attachTo works on a plain QTreeWidgetItem as well as on a Node.
    second.attachTo(&plain);
    QCOMPARE(CTreeNodeItem::fromNode(&node), &first);
    QCOMPARE(CTreeNodeItem::fromNode(&plain), &second);

    // A node that holds its own record, as the reader makes them, under a parent.
    QTreeWidgetItem parent(QStringList{u"top"_qs});
    // The parent item takes ownership of this child, so it is not deleted here. The record is a
    // member of the node and is found without attachTo.
    auto *owning = new CTreeNodeItem::OwningNode(&parent, u"o"_qs);
    QCOMPARE(owning->text(0), u"o"_qs);
    QCOMPARE(parent.child(0), owning);
    QCOMPARE(CTreeNodeItem::fromNode(owning), &owning->record);
    owning->record.setVal('a', u"1"_qs);
    // Lookup through the parent's child reaches the same record object, so the value set through
    // the member is read back.
    QCOMPARE(CTreeNodeItem::fromNode(parent.child(0))->getVal('a'), u"1"_qs);
}

QTEST_GUILESS_MAIN(TestCTreeNodeItem)
#include "tst_ctreenodeitem.moc"
