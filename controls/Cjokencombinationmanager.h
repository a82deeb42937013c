#pragma once

#include "Quilletexport.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

// Lists every root-to-leaf path through available nodes of a tree view, each
// as the sibling indexes joined by "," ("0,2,1"). The list is a snapshot:
// call rebuildCombinations after the tree changes.
class QUILLET_EXPORT CJokenCombinationManager
{
public:
    explicit CJokenCombinationManager(QTreeWidget *view);
    ~CJokenCombinationManager();
    CJokenCombinationManager(const CJokenCombinationManager &) = delete;
    CJokenCombinationManager &operator=(const CJokenCombinationManager &) = delete;

    bool rebuildCombinations();

    void beginCombiList();
    // At the end it stays at the end.
    void nextCombiList();
    bool isEndCombiList() const;
    // The path at the cursor; the empty text at the end or before the first beginCombiList.
    QString getCombiList() const;
    QString getCombiList(int index) const;
    int getCombiCount() const;

private:
    // The paths one after the other in one text, and where each ends: a
    // path becomes a string of its own only when it is asked for.
    QString paths;
    std::vector<qsizetype> pathEnds;
    qsizetype cursor = 0;
    QPointer<QTreeWidget> view;
};
