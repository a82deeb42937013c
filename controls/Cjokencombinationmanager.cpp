#include "Cjokencombinationmanager.h"

#include "Ctreenodeitem.h"
#include "Quilletconsts.h"

#include <QTreeWidget>

#include <vector>

namespace {
// Appends the decimal digits of a position without a number string of its own.
void appendNumber(QString &path, int number)
{
    char16_t digits[12];
    int count = 0;
    do {
        digits[count++] = char16_t(u'0' + number % 10);
        number /= 10;
    } while (number > 0);
    while (count > 0)
        path += QChar(digits[--count]);
}

bool isAvailable(const QTreeWidgetItem *node)
{
    const CTreeNodeItem *item = CTreeNodeItem::fromNode(node);
    return !item || !item->isUnavailable();
}
}

CJokenCombinationManager::CJokenCombinationManager(QTreeWidget *view)
    : view(view)
{
}

CJokenCombinationManager::~CJokenCombinationManager() = default;

bool CJokenCombinationManager::rebuildCombinations()
{
    paths.clear();
    pathEnds.clear();
    if (view) {
        const int count = view->topLevelItemCount();
        for (int i = 0; i < count; ++i)
            collectLeafPaths(view->topLevelItem(i), QString::number(i));
    }
    // The list is kept as long as the tree: no room to spare.
    paths.squeeze();
    pathEnds.shrink_to_fit();
    // Iteration starts again with beginCombiList.
    cursor = qsizetype(pathEnds.size());
    return true;
}

// Depth first with an explicit stack, since a structure text may nest deeper
// than the call stack would like. One path buffer serves all frames: each
// frame only remembers where its own part of the path ends.
void CJokenCombinationManager::collectLeafPaths(QTreeWidgetItem *top, const QString &topIndex)
{
    struct Frame {
        QTreeWidgetItem *node;
        qsizetype pathLength;
        int next;
    };
    if (!isAvailable(top))
        return;
    QString path = topIndex;
    std::vector<Frame> stack;
    stack.push_back({top, path.size(), 0});
    while (!stack.empty()) {
        Frame &frame = stack.back();
        path.truncate(frame.pathLength);
        if (frame.node->childCount() == 0) {
            paths += path;
            pathEnds.push_back(paths.size());
            stack.pop_back();
            continue;
        }
        if (frame.next >= frame.node->childCount()) {
            stack.pop_back();
            continue;
        }
        const int index = frame.next++;
        QTreeWidgetItem *child = frame.node->child(index);
        if (!isAvailable(child))
            continue;
        path += Quillet::StructText::COMMA;
        appendNumber(path, index);
        stack.push_back({child, path.size(), 0});
    }
}

void CJokenCombinationManager::beginCombiList()
{
    cursor = 0;
}

void CJokenCombinationManager::nextCombiList()
{
    if (cursor < getCombiCount())
        ++cursor;
}

bool CJokenCombinationManager::isEndCombiList() const
{
    return cursor >= getCombiCount();
}

QString CJokenCombinationManager::getCombiList() const
{
    return getCombiList(int(cursor));
}

QString CJokenCombinationManager::getCombiList(int index) const
{
    if (index < 0 || index >= getCombiCount())
        return QString();
    const qsizetype from = index == 0 ? 0 : pathEnds[index - 1];
    return paths.mid(from, pathEnds[index] - from);
}

int CJokenCombinationManager::getCombiCount() const
{
    return int(pathEnds.size());
}
