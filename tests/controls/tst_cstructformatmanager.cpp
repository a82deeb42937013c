/*
 * Tests CStructFormatManager. The manager syntax-checks a line-based tag text, then fills a
 * QTreeWidget with one node per rg block, each node carrying a CTreeNodeItem record. It also keeps
 * level records from the attr block, common values from the comm block, an id list from the tnclst
 * block and a list of comma-separated node paths. Most cases are data-driven: a _data slot lists
 * texts with expected results, and the helpers in the anonymous namespace turn nodes, level
 * records and paths into strings so that each row compares a single value. init and cleanup give
 * every case a fresh ScriptedMessageBox, whose records show whether a syntax error box was raised.
 */
#include "controls/Ccommonattribute.h"
#include "controls/Clevelattritem.h"
#include "controls/Cstructformatmanager.h"
#include "controls/Ctreenodeitem.h"

#include "platform/MessageBox.h"
#include "platform/ScriptedMessageBox.h"

#include <QTest>
#include <QTreeWidget>

namespace {

// Walks a comma-separated list of child indices. For example "0,2,1" is top-level item 0, then its
// child 2, then that node's child 1. Any missing step gives nullptr.
QTreeWidgetItem *nodeAt(QTreeWidget &view, const QString &path)
{
    QTreeWidgetItem *node = nullptr;
    for (const QString &step : path.split(u',')) {
        const int index = step.toInt();
        node = node ? node->child(index) : view.topLevelItem(index);
        if (!node)
            return nullptr;
    }
    return node;
}

// One property of a node, as text, so that a table can name what it checks.
QString fieldOf(QTreeWidget &view, const QString &path, const QString &field)
{
    // A missing node yields a sentinel string instead of a null dereference, so a wrong path fails
    // the compare with a readable value.
    QTreeWidgetItem *node = nodeAt(view, path);
    if (!node)
        return QStringLiteral("<no node>");
    if (field == u"text")
        return node->text(0);
    if (field == u"children")
        return QString::number(node->childCount());
    // Every field after text and children comes from the record attached to the node; a node
    // without a record reports <no record>.
    const CTreeNodeItem *item = CTreeNodeItem::fromNode(node);
    if (!item)
        return QStringLiteral("<no record>");
    if (field == u"caption")
        return item->getCaption();
    if (field == u"unavailable")
        return item->isUnavailable() ? QStringLiteral("yes") : QStringLiteral("no");
    if (field == u"directInput")
        return item->isDirectInput() ? QStringLiteral("yes") : QStringLiteral("no");
    if (field == u"inputIndex")
        return QString::number(item->getInputIndex());
    if (field == u"defaultVal")
        return item->getDefaultVal();
    if (field == u"unit")
        return item->getInputValUnit();
    if (field == u"align")
        return item->getAlignStyle();
    if (field == u"style")
        return item->getInputStyle();
    if (field == u"id")
        return item->getId();
    if (field == u"nodeIndex")
        return QString::number(item->getNodeIndex());
    if (field == u"uab")
        return item->getUnavailableList() ? item->getUnavailableList()->join(u'|') : QStringLiteral("<null>");
    if (field == u"vals") {
        // Only the letters that hold something, as letter=value.
        QStringList set;
        for (char c = 'a'; c <= 'z'; ++c) {
            if (!item->getVal(c).isEmpty())
                set << QChar(c) + QStringLiteral("=") + item->getVal(c);
        }
        // Letters are walked in order and joined with blanks, so expected strings such as "a=1
        // c=3" must list letters alphabetically and leave empty letters out.
        return set.join(u' ');
    }
    return QStringLiteral("<unknown field>");
}

// Collects paths through the manager's cursor: beginCombiList resets it, nextCombiList advances it
// and getCombiList() reads the current entry, so the order matches getCombiList(i).
QStringList pathsOf(CStructFormatManager &manager)
{
    QStringList paths;
    for (manager.beginCombiList(); !manager.isEndCombiList(); manager.nextCombiList())
        paths << manager.getCombiList();
    return paths;
}

// Formats a level record as direction|caption|style, or <null> for an undeclared level. For
// example <lv0 bcpt="L0"> gives "0|L0|1", because direction defaults to 0 and style to 1.
QString levelOf(const CStructFormatManager &manager, int level)
{
    const CLevelAttrItem *record = manager.getLevelAttr(level);
    if (!record)
        return QStringLiteral("<null>");
    return QStringLiteral("%1|%2|%3").arg(record->getDirectionType()).arg(record->getCaption()).arg(record->getObjectStyle());
}

// Three top-level blocks A, B and C hold nine nodes in all. uab=1 on A marks A1 and uab=0 on C
// marks C0, which shapes the path list the sample yields.
const QStringList ABC_TEXT{
    "; A/B/C sample",
    "<rg0 cap=\"A\" uab=1>",
    "  <rg1 cap=\"A0\">",
    "  </rg1>",
    "  <rg1 cap=\"A1\">",
    "  </rg1>",
    "  <rg1 cap=\"A2\">",
    "    <rg2 cap=\"A2a\">", "    </rg2>",
    "    <rg2 cap=\"A2b\">", "    </rg2>",
    "  </rg1>",
    "</rg0>",
    "<rg0 cap=\"B\">",
    "</rg0>",
    "<rg0 cap=\"C\" uab=0>",
    "  <rg1 cap=\"C0\">", "  </rg1>",
    "</rg0>",
};

} // namespace

class TestCStructFormatManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void syntax_data();
    void syntax();
    void syntaxErrorBoxAndNoChange();

    void nodes_data();
    void nodes();
    void pathsOfSample();
    void emptyTextReadsEmpty();
    void everyNodeCarriesItsRecord();

    void levels_data();
    void levels();
    void common_data();
    void common();
    void commonKeptAcrossReads();
    void nodeIds_data();
    void nodeIds();

    void unclosedBlockJoinsNextBlock();
    void unclosedBlockAtEndIsDropped();
    void rereadReplacesTree();
    void deepNestingReads();
    void viewDestroyedFirst();

private:
    // Created in init and deleted in cleanup, so count() and last() only see boxes raised during
    // the current case.
    platform::ScriptedMessageBox *boxes = nullptr;
};

void TestCStructFormatManager::init()
{
    boxes = new platform::ScriptedMessageBox;
}

void TestCStructFormatManager::cleanup()
{
    delete boxes;
    boxes = nullptr;
}

void TestCStructFormatManager::syntax_data()
{
    QTest::addColumn<QStringList>("text");
    QTest::addColumn<int>("badLine");  // 0: passes

    const QString node = QStringLiteral("<rg0 cap=\"A\">");
    const QString end = QStringLiteral("</rg0>");

    QTest::newRow("empty text") << QStringList{} << 0;
    QTest::newRow("blank and comment lines only") << QStringList{"", "   ", "; note", "\t;x"} << 0;
    QTest::newRow("numbering counts blank and comment lines")
        << QStringList{"", "; comment", node, "<rg1 cap=\"B\"", end} << 4;
    QTest::newRow("first bad line wins") << QStringList{node, "oops", end, "again"} << 2;
    QTest::newRow("line without <") << QStringList{"rg0 cap=\"A\">"} << 1;
    QTest::newRow("line without >") << QStringList{"<rg0 cap=\"A\""} << 1;
    QTest::newRow("cap not quoted") << QStringList{"<rg0 cap=A>", end} << 1;
    // The quote must come within four characters after the "c" of "cap".
    QTest::newRow("quote too far after cap") << QStringList{"<rg0 cap=A\"B\">", end} << 1;
    // A start line, meaning an rg tag without a slash, must carry cap; an end line needs none, as
    // the last fixed row shows.
    QTest::newRow("start line without cap") << QStringList{"<rg0 uab=1>", end} << 1;
    QTest::newRow("nested start line checked too") << QStringList{node, "<rg1 cap=B>", end} << 2;
    // On a start line inpdef must be quoted, unlike the bare numbers accepted for inpidx and in
    // val lines.
    QTest::newRow("inpdef not quoted on start line")
        << QStringList{"<rg0 cap=\"A\" inpidx=0 inpdef=5>", end} << 1;
    QTest::newRow("inpdef quoted on start line") << QStringList{"<rg0 cap=\"A\" inpidx=0 inpdef=\"5\">", end} << 0;
    QTest::newRow("blank before =") << QStringList{"<rg0 cap =\"A\">", end} << 1;
    QTest::newRow("blank after =") << QStringList{node, "<val a= 1/>", end} << 2;
    // The blank-next-to-= check does not respect quotes, so a blank inside a quoted cap value
    // still fails the line.
    QTest::newRow("blank next to = inside quoted value") << QStringList{"<rg0 cap=\"x =y\">", end} << 1;
    QTest::newRow("val without />") << QStringList{node, "<val a=1>", end} << 2;
    QTest::newRow("val with />") << QStringList{node, "<val a=1/>", end} << 0;
    // Lines inside a tnclst block are checked as well. Each needs <, and one containing rg without
    // a slash needs cap, as "<org>" shows.
    QTest::newRow("id line without <") << QStringList{"<tnclst>", "id1>", "</tnclst>"} << 2;
    QTest::newRow("id line with rg and no slash needs cap") << QStringList{"<tnclst>", "<org>", "</tnclst>"} << 2;
    QTest::newRow("id line with rg and cap passes") << QStringList{"<tnclst>", "<org cap=\"x\">", "</tnclst>"} << 0;
    // A full-width space before ";" keeps the line from counting as a comment, so it is checked as
    // a tag line and fails; the same indent before a tag passes.
    QTest::newRow("full-width indented comment is checked") << QStringList{"\u3000; comment"} << 1;
    QTest::newRow("full-width indented tag passes") << QStringList{"\u3000<rg0 cap=\"A\">", end} << 0;
    QTest::newRow("end line needs no cap") << QStringList{"</rg0>"} << 0;

    // Each tested character is found wherever it stands: lines are looked at
    // in runs of characters, so the character is moved across run ends.
    for (int k : {0, 5, 6, 7, 8, 9, 14, 15, 16, 17, 30}) {
        const QString pad(k, QLatin1Char('x'));
        const QByteArray at = QByteArray::number(k);
        QTest::newRow("> after " + at + " characters") << QStringList{"<" + pad + ">"} << 0;
        QTest::newRow("< after " + at + " characters") << QStringList{pad + "<>"} << 0;
        QTest::newRow("no > in " + at + " characters") << QStringList{"<" + pad} << 1;
        QTest::newRow("blank before = after " + at + " characters") << QStringList{"<" + pad + " =y>"} << 1;
        QTest::newRow("blank after = after " + at + " characters") << QStringList{"<" + pad + "= y>"} << 1;
        QTest::newRow("/> after " + at + " characters") << QStringList{"<val" + pad + "/>"} << 0;
        QTest::newRow("val without /> after " + at + " characters") << QStringList{"<val" + pad + ">"} << 1;
        // A slash anywhere before rg makes the line an end line, which needs no cap; without the
        // slash the same line is a start line missing cap.
        QTest::newRow("slash spares rg after " + at + " characters") << QStringList{"<" + pad + "/rg>"} << 0;
        QTest::newRow("rg without slash after " + at + " characters") << QStringList{"<" + pad + "rg>"} << 1;
        // cap is found after any amount of other text, not only right after the tag name.
        QTest::newRow("cap quoted after " + at + " characters")
            << QStringList{"<rg0 " + pad + "cap=\"A\">", end} << 0;
    }
}

void TestCStructFormatManager::syntax()
{
    QFETCH(QStringList, text);
    QFETCH(int, badLine);

    int line = -1;
    // checkSyntax reports the 1-based bad line through its out parameter, which the case only
    // compares when the text is meant to fail.
    QCOMPARE(CStructFormatManager::checkSyntax(text, line), badLine == 0);
    if (badLine != 0)
        QCOMPARE(line, badLine);

    QTreeWidget view;
    CStructFormatManager manager(&view);
    // readFormat runs the same check; on failure it raises exactly one box whose text starts with
    // the bad line number, and a passing text raises none.
    QCOMPARE(manager.readFormat(text), badLine == 0);
    QCOMPARE(boxes->count(), badLine == 0 ? 0 : 1);
    if (badLine != 0)
        QVERIFY(boxes->last().text.startsWith(QString::number(badLine) + QStringLiteral(" 行目に")));
}

void TestCStructFormatManager::syntaxErrorBoxAndNoChange()
{
    QTreeWidget view;
    CStructFormatManager manager(&view);
    QStringList good = ABC_TEXT;
    // Adds an attr block with one level and a comm block that turns mcwm on, so the checks after
    // the failed read can see each part survive.
    good << "<attr>" << "<lv0 bcpt=\"L0\">" << "</attr>"
         << "<comm>" << "<comvl mcwm=1>" << "</comm>";
    QVERIFY(manager.readFormat(good));
    QCOMPARE(boxes->count(), 0);

    const QStringList bad{"", "; comment", "<rg0 cap=\"X\">", "<rg1 cap=\"Y\"", "</rg0>"};
    QVERIFY(!manager.readFormat(bad));
    QCOMPARE(boxes->count(), 1);
    QCOMPARE(boxes->last().text,
             QStringLiteral("4 行目に構文の誤りが見つかりました。\r\n書式の取り込みを中止します。"));
    QCOMPARE(boxes->last().caption, QStringLiteral("構文エラー"));
    QCOMPARE(boxes->last().flags, unsigned(platform::mb::MB_OK | platform::mb::MB_ICONSTOP));
    QVERIFY(!boxes->last().hadOwner);

    QCOMPARE(view.topLevelItemCount(), 3);
    QCOMPARE(fieldOf(view, "0,2,1", "text"), QStringLiteral("A2b"));
    QCOMPARE(manager.getLevelCount(), 1);
    QCOMPARE(levelOf(manager, 0), QStringLiteral("0|L0|1"));
    QVERIFY(manager.getMaxCapWidthMode());
    QCOMPARE(pathsOf(manager), (QStringList{"0,0", "0,2,0", "0,2,1", "1"}));
}

void TestCStructFormatManager::nodes_data()
{
    QTest::addColumn<QStringList>("text");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    const QString end = QStringLiteral("</rg0>");

    // The cap text becomes column 0 of the node, full-width letters and inner blanks included.
    QTest::newRow("caption is node text") << QStringList{"<rg0 cap=\"ＡＢ c\">", end} << "0" << "text" << "ＡＢ c";
    QTest::newRow("caption kept in record") << QStringList{"<rg0 cap=\"A\">", end} << "0" << "caption" << "A";
    // The caption ends at the first >, even inside the quotes, so "a>b" yields "a".
    QTest::newRow("cap cut at >") << QStringList{"<rg0 cap=\"a>b\">", end} << "0" << "text" << "a";
    QTest::newRow("cap may hold = and /") << QStringList{"<rg0 cap=\"1/2=x\">", end} << "0" << "text" << "1/2=x";
    QTest::newRow("first cap= wins") << QStringList{"<rg0 cap=\"A\" cap=\"B\">", end} << "0" << "text" << "A";
    QTest::newRow("full-width indented start line")
        << QStringList{"\u3000<rg0 cap=\"A\">", "\u3000<rg1 cap=\"B\">", "\u3000</rg1>", end} << "0,0" << "text" << "B";
    // An end tag on the start tag's own line does not close A. B on the next line becomes A's
    // child, and A still appears as a top-level node.
    QTest::newRow("start and end on one line keeps block open")
        << QStringList{"<rg0 cap=\"A\"></rg0>", "<rg0 cap=\"B\">", end} << "0" << "children" << "1";
    QTest::newRow("start and end on one line: next start nests")
        << QStringList{"<rg0 cap=\"A\"></rg0>", "<rg0 cap=\"B\">", end} << "0,0" << "text" << "B";
    QTest::newRow("nested start and end on one line stays open")
        << QStringList{"<rg0 cap=\"A\">", "<rg1 cap=\"x\"></rg1>", "<rg1 cap=\"y\">", "</rg1>", "</rg1>", end}
        << "0,0,0" << "text" << "y";
    // An rg0 start inside an open block nests like any other start, and </rg1> closes it.
    QTest::newRow("nested rg0 start is a child")
        << QStringList{"<rg0 cap=\"A\">", "<rg0 cap=\"B\">", "</rg1>", end} << "0,0" << "text" << "B";
    // Tag digits play no part in nesting. rg5 nests under A and rg1 under B, and the two end lines
    // close C and then B whatever their digits, so D becomes A's second child at 0,1.
    QTest::newRow("nesting by order, not digits")
        << QStringList{"<rg0 cap=\"A\">", "<rg5 cap=\"B\">", "<rg1 cap=\"C\">", "</rg9>", "</rg2>", "<rg3 cap=\"D\">",
                       "</rg3>", end}
        << "0,1" << "text" << "D";
    // The rg1 lines before A's block and after its end do not become A's children.
    QTest::newRow("lines outside blocks ignored")
        << QStringList{"<rg1 cap=\"X\">", "</rg1>", "<rg0 cap=\"A\">", end, "<rg1 cap=\"Y\">"} << "0" << "children"
        << "0";
    // A lone end line still produces a top-level node, with empty text.
    QTest::newRow("lone end line makes empty node") << QStringList{end} << "0" << "text" << "";
    QTest::newRow("nodeIndex is position among siblings")
        << QStringList{"<rg0 cap=\"A\">", "<rg1 cap=\"x\">", "</rg1>", "<rg1 cap=\"y\">", "</rg1>", end} << "0,1"
        << "nodeIndex" << "1";

    QTest::newRow("val sets given letters")
        << QStringList{"<rg0 cap=\"A\">", "<val a=1 c=3/>", end} << "0" << "vals" << "a=1 c=3";
    // Each val line resets all 26 letters before setting its own, so only b=2 survives.
    QTest::newRow("second val replaces all 26")
        << QStringList{"<rg0 cap=\"A\">", "<val a=1 c=3/>", "<val b=2/>", end} << "0" << "vals" << "b=2";
    // The first character after = is always taken, even a slash, and the value then runs to the
    // next blank, slash or >.
    QTest::newRow("val keeps a value's first character, even a slash")
        << QStringList{"<rg0 cap=\"A\">", "<val a=/5 b=1/>", end} << "0" << "vals" << "a=/5 b=1";
    // Traced: x/y stops at the slash, 1>2 at the > and end at "/>", which gives a=x b=1 z=end.
    QTest::newRow("val stops at blank, slash and >")
        << QStringList{"<rg0 cap=\"A\">", "<val a=x/y b=1>2 z=end/>", end} << "0" << "vals" << "a=x b=1 z=end";
    // A val line applies to the innermost open block: the one after </rg1> goes to A and the one
    // inside B goes to B.
    QTest::newRow("val of parent not of child")
        << QStringList{"<rg0 cap=\"A\">", "<rg1 cap=\"B\">", "<val a=child/>", "</rg1>", "<val a=parent/>", end}
        << "0" << "vals" << "a=parent";
    QTest::newRow("val of child")
        << QStringList{"<rg0 cap=\"A\">", "<rg1 cap=\"B\">", "<val a=child/>", "</rg1>", "<val a=parent/>", end}
        << "0,0" << "vals" << "a=child";

    // Four children c0 to c3 go under a parent whose start line each row supplies, so the rows can
    // test which children a uab list marks.
    const QStringList four{"<rg1 cap=\"c0\">", "</rg1>", "<rg1 cap=\"c1\">", "</rg1>", "<rg1 cap=\"c2\">", "</rg1>",
                           "<rg1 cap=\"c3\">", "</rg1>", end};
    // uab names positions among the node's own children: 0,2 marks c0 and c2 and leaves c1
    // available.
    QTest::newRow("uab 0,2 marks child 0") << QStringList{"<rg0 cap=\"A\" uab=0,2>"} + four << "0,0" << "unavailable"
                                           << "yes";
    QTest::newRow("uab 0,2 spares child 1") << QStringList{"<rg0 cap=\"A\" uab=0,2>"} + four << "0,1"
                                            << "unavailable" << "no";
    QTest::newRow("uab 0,2 marks child 2") << QStringList{"<rg0 cap=\"A\" uab=0,2>"} + four << "0,2" << "unavailable"
                                           << "yes";
    // Empty entries between commas are dropped and non-numbers are kept, so ",1,,x" stores 1|x and
    // marks only c1.
    QTest::newRow("uab ,1,,x list") << QStringList{"<rg0 cap=\"A\" uab=,1,,x>"} + four << "0" << "uab" << "1|x";
    QTest::newRow("uab ,1,,x marks child 1") << QStringList{"<rg0 cap=\"A\" uab=,1,,x>"} + four << "0,1"
                                             << "unavailable" << "yes";
    QTest::newRow("uab ,1,,x spares child 0") << QStringList{"<rg0 cap=\"A\" uab=,1,,x>"} + four << "0,0"
                                              << "unavailable" << "no";
    // With nothing but commas, the stored list stays null rather than becoming an empty list.
    QTest::newRow("uab of commas alone stays null") << QStringList{"<rg0 cap=\"A\" uab=,,>"} + four << "0" << "uab"
                                                    << "<null>";
    // uab on an inner node counts that node's children, so uab=1 on B marks y, the grandchild at
    // 0,0,1.
    QTest::newRow("uab on child marks grandchild")
        << QStringList{"<rg0 cap=\"A\">", "<rg1 cap=\"B\" uab=1>", "<rg2 cap=\"x\">", "</rg2>", "<rg2 cap=\"y\">", "</rg2>",
                       "</rg1>", end}
        << "0,0,1" << "unavailable" << "yes";

    // inpidx=1 hands the parent's input index and inpdef to child 1. That child gets index 1 and
    // default "10", while the parent resets to -1 and an empty default.
    const QStringList handOver{"<rg0 cap=\"P\" inpidx=1 inpdef=\"10\">", "<rg1 cap=\"c0\">", "</rg1>",
                               "<rg1 cap=\"c1\">", "</rg1>", "<rg1 cap=\"c2\">", "</rg1>", end};
    QTest::newRow("inpidx child gets index") << handOver << "0,1" << "inputIndex" << "1";
    QTest::newRow("inpidx child gets default") << handOver << "0,1" << "defaultVal" << "10";
    QTest::newRow("inpidx parent index reset") << handOver << "0" << "inputIndex" << "-1";
    QTest::newRow("inpidx parent default emptied") << handOver << "0" << "defaultVal" << "";
    QTest::newRow("inpidx other child untouched") << handOver << "0,2" << "inputIndex" << "-1";
    // A drtinp line without inpdef inside the receiving child leaves that child's default empty,
    // even though the parent's inpdef is "10".
    QTest::newRow("inpidx child drtinp without inpdef empties default")
        << QStringList{"<rg0 cap=\"P\" inpidx=1 inpdef=\"10\">", "<rg1 cap=\"c0\">", "</rg1>", "<rg1 cap=\"c1\">",
                       "<drtinp inpunit=\"kg\">", "</rg1>", end}
        << "0,1" << "defaultVal" << "";
    // 5 names no existing child under a parent with one child, so nothing is handed over and the
    // parent keeps "10".
    QTest::newRow("inpidx beyond children stays on parent")
        << QStringList{"<rg0 cap=\"P\" inpidx=5 inpdef=\"10\">", "<rg1 cap=\"c0\">", "</rg1>", end} << "0" << "defaultVal"
        << "10";
    QTest::newRow("inpidx not a number reads -1")
        << QStringList{"<rg0 cap=\"P\" inpidx=x>", "<rg1 cap=\"c0\">", "</rg1>", end} << "0" << "inputIndex" << "-1";
    QTest::newRow("inpdef ignored without inpidx")
        << QStringList{"<rg0 cap=\"P\" inpdef=\"10\">", end} << "0" << "defaultVal" << "";

    QTest::newRow("drtinp sets direct input")
        << QStringList{"<rg0 cap=\"A\">", "<drtinp>", end} << "0" << "directInput" << "yes";
    QTest::newRow("drtinp reads default") << QStringList{"<rg0 cap=\"A\">", "<drtinp inpdef=\"3\" inpunit=\"m\">", end}
                                          << "0" << "defaultVal" << "3";
    QTest::newRow("drtinp reads unit") << QStringList{"<rg0 cap=\"A\">", "<drtinp inpdef=\"3\" inpunit=\"m\">", end}
                                       << "0" << "unit" << "m";
    QTest::newRow("drtinp unquoted inpdef takes next quoted text")
        << QStringList{"<rg0 cap=\"A\">", "<drtinp inpdef=5 inpunit=\"kg\">", end} << "0" << "defaultVal" << "kg";
    QTest::newRow("drtinp unquoted inpdef without quotes is empty")
        << QStringList{"<rg0 cap=\"A\">", "<drtinp inpdef=5>", end} << "0" << "defaultVal" << "";
    QTest::newRow("drtinp align") << QStringList{"<rg0 cap=\"A\">", "<drtinp inpalign=1 inpstyle=2>", end} << "0"
                                  << "align" << "1";
    QTest::newRow("drtinp style") << QStringList{"<rg0 cap=\"A\">", "<drtinp inpalign=1 inpstyle=2>", end} << "0"
                                  << "style" << "2";
    // A later drtinp line without inpalign leaves the earlier align in place, unlike val lines,
    // which reset every letter.
    QTest::newRow("later drtinp without align keeps it")
        << QStringList{"<rg0 cap=\"A\">", "<drtinp inpalign=1>", "<drtinp inpstyle=2>", end} << "0" << "align" << "1";
    QTest::newRow("no drtinp is no direct input") << QStringList{"<rg0 cap=\"A\">", end} << "0" << "directInput"
                                                  << "no";
}

void TestCStructFormatManager::nodes()
{
    QFETCH(QStringList, text);
    QFETCH(QString, path);
    QFETCH(QString, field);
    QFETCH(QString, expected);

    QTreeWidget view;
    CStructFormatManager manager(&view);
    // Every row must read without a message box, so a row that breaks the syntax rules fails here
    // instead of comparing a sentinel.
    QVERIFY(manager.readFormat(text));
    QCOMPARE(boxes->count(), 0);
    QCOMPARE(fieldOf(view, path, field), expected);
}

void TestCStructFormatManager::pathsOfSample()
{
    QTreeWidget view;
    CStructFormatManager manager(&view);
    QVERIFY(manager.readFormat(ABC_TEXT));
    QCOMPARE(view.topLevelItemCount(), 3);
    // Paths run in tree order. A1 (0,1) and C0 (2,0), the nodes marked by uab, do not appear, and
    // neither does C. B has no children and appears as "1".
    QCOMPARE(pathsOf(manager), (QStringList{"0,0", "0,2,0", "0,2,1", "1"}));
    QCOMPARE(manager.getCombiCount(), 4);
    QCOMPARE(manager.getCombiList(3), QStringLiteral("1"));
    // An index past the last entry, or a negative one, gives an empty string.
    QCOMPARE(manager.getCombiList(4), QString());
    QCOMPARE(manager.getCombiList(-1), QString());
    // A read leaves the first top-level node as the view's current item.
    QCOMPARE(view.currentItem(), view.topLevelItem(0));
}

void TestCStructFormatManager::emptyTextReadsEmpty()
{
    QTreeWidget view;
    CStructFormatManager manager(&view);
    QVERIFY(manager.readFormat(ABC_TEXT));
    // A text made only of blank and comment lines is valid and clears everything the previous read
    // built, leaving no current item.
    QVERIFY(manager.readFormat({"", "; only a comment", "  "}));
    QCOMPARE(view.topLevelItemCount(), 0);
    QCOMPARE(manager.getLevelCount(), 0);
    QCOMPARE(manager.getCombiCount(), 0);
    manager.beginCombiList();
    QVERIFY(manager.isEndCombiList());
    QVERIFY(view.currentItem() == nullptr);
    QCOMPARE(boxes->count(), 0);
}

void TestCStructFormatManager::everyNodeCarriesItsRecord()
{
    QTreeWidget view;
    CStructFormatManager manager(&view);
    QVERIFY(manager.readFormat(ABC_TEXT));
    int nodes = 0;
    // QTreeWidgetItemIterator visits nested nodes as well as top-level ones, so the count covers
    // all nine nodes of the sample.
    for (QTreeWidgetItemIterator it(&view); *it; ++it) {
        const CTreeNodeItem *item = CTreeNodeItem::fromNode(*it);
        QVERIFY(item);
        QCOMPARE(item->getCaption(), (*it)->text(0));
        ++nodes;
    }
    QCOMPARE(nodes, 9);
}

void TestCStructFormatManager::levels_data()
{
    QTest::addColumn<QStringList>("levelLines");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("records");  // levels 0, 1, 2

    // Levels may skip numbers. The count is of declared records, 2 here, while level 1 stays null.
    QTest::newRow("levels 0 and 2 only") << QStringList{"<lv0 bcpt=\"A\">", "<lv2 bcpt=\"C\">"} << 2
                                         << QStringList{"0|A|1", "<null>", "0|C|1"};
    QTest::newRow("all attributes") << QStringList{"<lv0 bdt=1 bcpt=\"名前 x\" bos=0 bat=7>"} << 1
                                    << QStringList{"1|名前 x|0", "<null>", "<null>"};
    QTest::newRow("missing bos gives 1") << QStringList{"<lv0 bdt=1>"} << 1
                                         << QStringList{"1||1", "<null>", "<null>"};
    QTest::newRow("bos not a number gives 1") << QStringList{"<lv0 bos=top bdt=x>"} << 1
                                              << QStringList{"0||1", "<null>", "<null>"};
    // lv10 fills the record at index 1, not 10.
    QTest::newRow("lv10 declares level 1") << QStringList{"<lv10 bcpt=\"ten\">"} << 1
                                           << QStringList{"<null>", "0|ten|1", "<null>"};
    // A repeated level line replaces the whole record, so bdt and bos fall back to 0 and 1 and
    // only the new caption remains.
    QTest::newRow("later line overwrites all") << QStringList{"<lv0 bdt=1 bcpt=\"A\" bos=0>", "<lv0 bcpt=\"B\">"} << 1
                                               << QStringList{"0|B|1", "<null>", "<null>"};
    QTest::newRow("no digit or no lv ignored") << QStringList{"<lvx bcpt=\"A\">", "<level bcpt=\"B\">"} << 0
                                               << QStringList{"<null>", "<null>", "<null>"};
}

void TestCStructFormatManager::levels()
{
    QFETCH(QStringList, levelLines);
    QFETCH(int, count);
    QFETCH(QStringList, records);

    QTreeWidget view;
    CStructFormatManager manager(&view);
    QVERIFY(manager.readFormat(QStringList{"<attr>"} + levelLines + QStringList{"</attr>"}));
    QCOMPARE(manager.getLevelCount(), count);
    for (int level = 0; level < records.size(); ++level)
        QCOMPARE(levelOf(manager, level), records.at(level));
}

void TestCStructFormatManager::common_data()
{
    QTest::addColumn<QStringList>("commonLines");
    QTest::addColumn<bool>("maxCapWidth");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("z");

    QTest::newRow("mcwm 1 on") << QStringList{"<comvl mcwm=1>"} << true << "" << "";
    // mcwm is read as a number and counts as on only when it equals 1, so "01" counts while 2 and
    // text do not.
    QTest::newRow("mcwm 01 on") << QStringList{"<comvl mcwm=01>"} << true << "" << "";
    QTest::newRow("mcwm 2 off") << QStringList{"<comvl mcwm=2>"} << false << "" << "";
    QTest::newRow("mcwm not a number off") << QStringList{"<comvl mcwm=yes>"} << false << "" << "";
    QTest::newRow("comcp quoted letters") << QStringList{"<comcp a=\"x y\" z=\"end\">"} << false << "x y" << "end";
    QTest::newRow("both on one line") << QStringList{"<comcp a=\"x\"><comvl mcwm=1>"} << true << "x" << "";
    // Like val, each comcp line resets every letter first, so a is empty after the second line.
    QTest::newRow("second comcp replaces all")
        << QStringList{"<comcp a=\"x\" z=\"y\">", "<comcp z=\"w\">"} << false << "" << "w";
}

void TestCStructFormatManager::common()
{
    QFETCH(QStringList, commonLines);
    QFETCH(bool, maxCapWidth);
    QFETCH(QString, a);
    QFETCH(QString, z);

    QTreeWidget view;
    CStructFormatManager manager(&view);
    QVERIFY(manager.readFormat(QStringList{"<comm>"} + commonLines + QStringList{"</comm>"}));
    QCOMPARE(manager.getMaxCapWidthMode(), maxCapWidth);
    QCOMPARE(manager.commonAttribute()->val('a'), a);
    QCOMPARE(manager.commonAttribute()->val('z'), z);
}

void TestCStructFormatManager::commonKeptAcrossReads()
{
    QTreeWidget view;
    CStructFormatManager manager(&view);
    QVERIFY(manager.readFormat({"<comm>", "<comcp b=\"kept\">", "<comvl mcwm=1>", "</comm>"}));
    // A text without a comm block leaves the common values alone: mcwm and b survive the sample
    // read.
    QVERIFY(manager.readFormat(ABC_TEXT));
    QVERIFY(manager.getMaxCapWidthMode());
    QCOMPARE(manager.commonAttribute()->val('b'), QStringLiteral("kept"));

    // An empty common block is still a common block: back to the defaults.
    QVERIFY(manager.readFormat({"<comm>", "</comm>"}));
    QVERIFY(!manager.getMaxCapWidthMode());
    QCOMPARE(manager.commonAttribute()->val('b'), QString());
}

void TestCStructFormatManager::nodeIds_data()
{
    QTest::addColumn<QStringList>("text");
    QTest::addColumn<QStringList>("ids");  // of the top-level nodes

    // A node only gets the id named by its tnid when the tnclst block came earlier in the text.
    // The rows put the block before, after and between the two nodes.
    const QStringList idBlock{"<tnclst>", "  <n1>", "<n2>", "</tnclst>"};
    const QStringList nodes{"<rg0 cap=\"A\" tnid=\"n1\">", "</rg0>", "<rg0 cap=\"B\" tnid=\"n2\">", "</rg0>"};

    QTest::newRow("id block before nodes") << idBlock + nodes << QStringList{"n1", "n2"};
    QTest::newRow("id block after nodes") << nodes + idBlock << QStringList{"", ""};
    QTest::newRow("id block between nodes")
        << nodes.mid(0, 2) + idBlock + nodes.mid(2) << QStringList{"", "n2"};
    QTest::newRow("empty id block") << QStringList{"<tnclst>", "</tnclst>"} + nodes << QStringList{"", ""};
}

void TestCStructFormatManager::nodeIds()
{
    QFETCH(QStringList, text);
    QFETCH(QStringList, ids);

    QTreeWidget view;
    CStructFormatManager manager(&view);
    QVERIFY(manager.readFormat(text));
    QCOMPARE(view.topLevelItemCount(), ids.size());
    for (int i = 0; i < ids.size(); ++i)
        QCOMPARE(fieldOf(view, QString::number(i), "id"), ids.at(i));
    // When the list exists it holds each id line trimmed, so "  <n1>" is stored as "<n1>".
    if (manager.hasNodeIdList())
        QCOMPARE(manager.nodeIdList(), (QStringList{"<n1>", "<n2>"}));
}

// Within one text an unclosed block is read by the next block's end line.
void TestCStructFormatManager::unclosedBlockJoinsNextBlock()
{
    QTreeWidget view;
    CStructFormatManager manager(&view);
    // mcwm=1 sits inside the joined attr block and is not read as common, so the mode stays off
    // while the level is kept.
    QVERIFY(manager.readFormat({"<comm>", "<comvl mcwm=1>", "<attr>", "<lv0 bcpt=\"L\">", "</attr>"}));
    QCOMPARE(manager.getLevelCount(), 1);
    QCOMPARE(levelOf(manager, 0), QStringLiteral("0|L|1"));
    QVERIFY(!manager.getMaxCapWidthMode());
}

// A block still open when the text ends is dropped; it does not surface in
// the next read.
void TestCStructFormatManager::unclosedBlockAtEndIsDropped()
{
    QTreeWidget view;
    CStructFormatManager manager(&view);
    QVERIFY(manager.readFormat({"<attr>", "<lv0 bcpt=\"L\">"}));
    QCOMPARE(manager.getLevelCount(), 0);
    // A lone </attr> in a later read does not recover lines from the previous text.
    QVERIFY(manager.readFormat({"</attr>"}));
    QCOMPARE(manager.getLevelCount(), 0);

    // The unclosed rg0 block yields no node at all, not a partial one.
    QVERIFY(manager.readFormat({"<rg0 cap=\"open\">", "<rg1 cap=\"x\">", "</rg1>"}));
    QCOMPARE(view.topLevelItemCount(), 0);
    QVERIFY(manager.readFormat({"<rg0 cap=\"B\">", "</rg0>"}));
    QCOMPARE(view.topLevelItemCount(), 1);
    QCOMPARE(fieldOf(view, "0", "text"), QStringLiteral("B"));
    QCOMPARE(fieldOf(view, "0", "children"), QStringLiteral("0"));
}

void TestCStructFormatManager::rereadReplacesTree()
{
    QTreeWidget view;
    CStructFormatManager manager(&view);
    // <lv0> and <lv1> without attributes still declare records, giving two levels.
    QVERIFY(manager.readFormat(ABC_TEXT + QStringList{"<attr>", "<lv0>", "<lv1>", "</attr>"}));
    QCOMPARE(manager.getLevelCount(), 2);
    // A new read clears the previous levels and paths along with the tree, even though this text
    // has no attr block.
    QVERIFY(manager.readFormat({"<rg0 cap=\"Z\">", "</rg0>"}));
    QCOMPARE(view.topLevelItemCount(), 1);
    QCOMPARE(manager.getLevelCount(), 0);
    QVERIFY(manager.getLevelAttr(0) == nullptr);
    QCOMPARE(pathsOf(manager), QStringList{"0"});
}

// The nesting depth is the text's to choose; reading, listing and clearing a
// very deep tree must not run out of stack.
void TestCStructFormatManager::deepNestingReads()
{
    // The chain of 200000 nested nodes has a single leaf, whose path is 200000 indices joined by
    // 199999 commas.
    const int depth = 200000;
    QStringList text;
    text.reserve(2 * depth);
    text << "<rg0 cap=\"n\">";
    for (int i = 1; i < depth; ++i)
        text << "<rg1 cap=\"n\">";
    for (int i = 1; i < depth; ++i)
        text << "</rg1>";
    text << "</rg0>";

    QTreeWidget view;
    CStructFormatManager manager(&view);
    QVERIFY(manager.readFormat(text));
    QCOMPARE(manager.getCombiCount(), 1);
    QCOMPARE(manager.getCombiList(0).count(u','), depth - 1);
    // Reading an empty text clears the deep tree, which covers tearing down the chain as well as
    // building it.
    QVERIFY(manager.readFormat({}));
    QCOMPARE(view.topLevelItemCount(), 0);
}

void TestCStructFormatManager::viewDestroyedFirst()
{
    auto *view = new QTreeWidget;
    CStructFormatManager manager(view);
    QVERIFY(manager.readFormat(ABC_TEXT));
    // After the view is deleted, a read still returns true but builds no paths.
    delete view;
    QVERIFY(manager.readFormat(ABC_TEXT));
    QCOMPARE(manager.getCombiCount(), 0);
}

QTEST_MAIN(TestCStructFormatManager)
#include "tst_cstructformatmanager.moc"
