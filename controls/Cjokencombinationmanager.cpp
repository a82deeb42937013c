#include "Cjokencombinationmanager.h"

#include "Ctreenodeitem.h"
#include "Quilletconsts.h"

#include <QTreeWidget>

#include <vector>

namespace {
// Appends the decimal digits of a position without a number string of its own.
void appendNumber(std::vector<char16_t> &path, int number)
{
    char16_t digits[12];
    int count = 0;
    do {
        digits[count++] = char16_t(u'0' + number % 10);
        number /= 10;
    } while (number > 0);
    while (count > 0)
        path.push_back(digits[--count]);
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

// Depth first with an explicit stack, since a structure text may nest deeper
// than the call stack would like. One path buffer serves all frames and all
// top-level nodes: each frame only remembers where its own part of the path
// ends.
bool CJokenCombinationManager::rebuildCombinations()
{
    struct Frame {
        QTreeWidgetItem *node;
        size_t pathLength;
        int next;
    };
    paths.clear();
    pathEnds.clear();
    if (view) {
        const char16_t comma = Quillet::StructText::COMMA.front().unicode();
        std::vector<char16_t> path;
        std::vector<Frame> stack;
        const int count = view->topLevelItemCount();
        for (int top = 0; top < count; ++top) {
            QTreeWidgetItem *topNode = view->topLevelItem(top);
            if (!isAvailable(topNode))
                continue;
            path.clear();
            appendNumber(path, top);
            stack.push_back({topNode, path.size(), 0});
            while (!stack.empty()) {
                Frame &frame = stack.back();
                path.resize(frame.pathLength);
                const int childCount = frame.node->childCount();
                if (childCount == 0) {
                    paths.append(reinterpret_cast<const QChar *>(path.data()), qsizetype(path.size()));
                    pathEnds.push_back(paths.size());
                    stack.pop_back();
                    continue;
                }
                if (frame.next >= childCount) {
                    stack.pop_back();
                    continue;
                }
                const int index = frame.next++;
                QTreeWidgetItem *child = frame.node->child(index);
                if (!isAvailable(child))
                    continue;
                path.push_back(comma);
                appendNumber(path, index);
                stack.push_back({child, path.size(), 0});
            }
        }
    }
    // The list is kept as long as the tree: no room to spare.
    paths.squeeze();
    pathEnds.shrink_to_fit();
    // Iteration starts again with beginCombiList.
    cursor = qsizetype(pathEnds.size());
    return true;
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
