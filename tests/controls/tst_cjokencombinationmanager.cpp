/*
 * Tests CJokenCombinationManager, which walks a QTreeWidget and lists each available leaf as a
 * comma-separated path of child indexes. TreeFixture builds the tree from an outline and owns the
 * CTreeNodeItem records that mark nodes unavailable. A test must call rebuildCombinations before
 * reading anything. The list can then be read by index with getCombiList(n), or by a cursor
 * through beginCombiList, isEndCombiList, nextCombiList and getCombiList(). The tests expect an
 * unavailable node to hide its whole subtree but still keep its index.
 */
#include "controls/Cjokencombinationmanager.h"
#include "controls/Ctreenodeitem.h"

#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <vector>

// Builds trees from a compact outline: one entry per node, its depth given by
// leading dots, a trailing "!" marking it unavailable, a trailing "?" giving
// it no record at all.
class TreeFixture
{
public:
    explicit TreeFixture(const QStringList &outline)
    {
        // This holds the most recent node at each depth, so after resize(depth) the last entry is
        // the new node's parent. The outline must not go more than one level deeper than the entry
        // before it.
        std::vector<QTreeWidgetItem *> open;
        for (QString entry : outline) {
            int depth = 0;
            while (entry.startsWith(u'.')) {
                entry.remove(0, 1);
                ++depth;
            }
            const bool unavailable = entry.endsWith(u'!');
            const bool bare = entry.endsWith(u'?');
            // The marker is stripped so that the node's text is the bare name.
            if (unavailable || bare)
                entry.chop(1);
            open.resize(depth);
            auto *node = depth == 0 ? new QTreeWidgetItem(&view, QStringList{entry})
                                    : new QTreeWidgetItem(open.back(), QStringList{entry});
            // A "?" node gets no record and is still treated as available.
            if (!bare) {
                records.push_back(std::make_unique<CTreeNodeItem>());
                records.back()->setUnavailable(unavailable);
                records.back()->attachTo(node);
            }
            open.push_back(node);
        }
    }

    QTreeWidget view;
    // Members are destroyed in reverse order, so the records go before the view and its items.
    std::vector<std::unique_ptr<CTreeNodeItem>> records;
};

class TestCJokenCombinationManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void paths_data();
    void paths();
    void indexedAccess();
    void iterationReachesEnd();
    void cursorBeforeBeginAndAtEnd();
    void rebuildFollowsTheTreeOnlyWhenAsked();
};

void TestCJokenCombinationManager::paths_data()
{
    QTest::addColumn<QStringList>("outline");
    QTest::addColumn<QStringList>("expected");

    // A1 is skipped but keeps index 1, so A2's leaves are 0,2,x. C lists nothing because its only
    // child is unavailable, while B, a leaf, gives "1".
    QTest::newRow("A B C example")
        << QStringList{"A", ".A0", ".A1!", ".A2", "..A2a", "..A2b", "B", "C", ".C0!"}
        << QStringList{"0,0", "0,2,0", "0,2,1", "1"};
    QTest::newRow("top-level nodes only") << QStringList{"A", "B", "C"} << QStringList{"0", "1", "2"};
    QTest::newRow("unavailable top-level node skipped, index kept")
        << QStringList{"A!", ".A0", "B"} << QStringList{"1"};
    QTest::newRow("empty tree") << QStringList{} << QStringList{};
    QTest::newRow("node without record is available") << QStringList{"A?", ".A0?"} << QStringList{"0,0"};
    QTest::newRow("unavailable inner node hides its subtree")
        << QStringList{"A", ".A0!", "..x", "..y", ".A1", "..z"} << QStringList{"0,1,0"};
    // Node ".10" has a child, so only its leaf appears. "0,10,0" shows that multi-digit indexes
    // stay whole between commas.
    QTest::newRow("indexes beyond ten")
        << QStringList{"A", ".0", ".1", ".2", ".3", ".4", ".5", ".6", ".7", ".8", ".9", ".10", "..x"}
        << QStringList{"0,0", "0,1", "0,2", "0,3", "0,4", "0,5", "0,6", "0,7", "0,8", "0,9", "0,10,0"};
}

void TestCJokenCombinationManager::paths()
{
    QFETCH(QStringList, outline);
    QFETCH(QStringList, expected);

    TreeFixture tree(outline);
    CJokenCombinationManager manager(&tree.view);
    // The rebuild is expected to succeed even for the empty tree.
    QVERIFY(manager.rebuildCombinations());
    QCOMPARE(manager.getCombiCount(), expected.size());

    QStringList listed;
    for (manager.beginCombiList(); !manager.isEndCombiList(); manager.nextCombiList())
        listed << manager.getCombiList();
    QCOMPARE(listed, expected);
}

void TestCJokenCombinationManager::indexedAccess()
{
    TreeFixture tree({"A", ".A0", ".A1!", ".A2", "..A2a", "..A2b", "B", "C", ".C0!"});
    CJokenCombinationManager manager(&tree.view);
    manager.rebuildCombinations();
    QCOMPARE(manager.getCombiList(0), QStringLiteral("0,0"));
    QCOMPARE(manager.getCombiList(3), QStringLiteral("1"));
    // Index 4 equals the count and -1 is negative, so both are out of range and give the empty
    // text.
    QCOMPARE(manager.getCombiList(4), QString());
    QCOMPARE(manager.getCombiList(-1), QString());
}

void TestCJokenCombinationManager::iterationReachesEnd()
{
    TreeFixture tree({"A", ".x", ".y", "B"});
    CJokenCombinationManager manager(&tree.view);
    manager.rebuildCombinations();
    manager.beginCombiList();
    // Exactly getCombiCount() steps must go by before the end is reported, no fewer.
    for (int i = 0; i < manager.getCombiCount(); ++i) {
        QVERIFY(!manager.isEndCombiList());
        manager.nextCombiList();
    }
    QVERIFY(manager.isEndCombiList());

    TreeFixture empty({});
    CJokenCombinationManager none(&empty.view);
    none.rebuildCombinations();
    none.beginCombiList();
    // With no entries, beginCombiList already leaves the cursor at the end.
    QVERIFY(none.isEndCombiList());
    QCOMPARE(none.getCombiCount(), 0);
}

// A caller that forgets beginCombiList or runs past the end gets the empty
// text, never a stale or out-of-range path.
void TestCJokenCombinationManager::cursorBeforeBeginAndAtEnd()
{
    TreeFixture tree({"A", "B"});
    CJokenCombinationManager manager(&tree.view);
    manager.rebuildCombinations();
    // Right after a rebuild and before beginCombiList, the cursor reports the end.
    QVERIFY(manager.isEndCombiList());
    QCOMPARE(manager.getCombiList(), QString());

    manager.beginCombiList();
    manager.nextCombiList();
    // Three steps over two entries check that stepping past the end stays at the end.
    manager.nextCombiList();
    manager.nextCombiList();
    QVERIFY(manager.isEndCombiList());
    QCOMPARE(manager.getCombiList(), QString());
}

void TestCJokenCombinationManager::rebuildFollowsTheTreeOnlyWhenAsked()
{
    TreeFixture tree({"A"});
    CJokenCombinationManager manager(&tree.view);
    manager.rebuildCombinations();
    // The new node has no record, so once rebuilt it counts as available and gets path "1". Until
    // then, the stored list is unchanged.
    new QTreeWidgetItem(&tree.view, QStringList{QStringLiteral("B")});
    QCOMPARE(manager.getCombiCount(), 1);
    manager.rebuildCombinations();
    QCOMPARE(manager.getCombiCount(), 2);
    QCOMPARE(manager.getCombiList(1), QStringLiteral("1"));
}

QTEST_MAIN(TestCJokenCombinationManager)
#include "tst_cjokencombinationmanager.moc"
