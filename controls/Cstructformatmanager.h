#pragma once

#include "Quilletexport.h"
#include "Ctreenodeitem.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <map>
#include <memory>
#include <vector>

class CCommonAttribute;
class CJokenCombinationManager;
class CLevelAttrItem;
class QTreeWidget;
class QTreeWidgetItem;

// Reads a structure text (the selector's list of lines) into a tree view: one
// node per node block, each carrying its CTreeNodeItem, plus the level
// records, the common attributes and the node-id list. A text that fails the
// syntax check is reported to the user and changes nothing.
class QUILLET_EXPORT CStructFormatManager
{
public:
    // The view is not owned; its nodes and their records belong to the manager
    // between reads.
    explicit CStructFormatManager(QTreeWidget *view);
    ~CStructFormatManager();
    CStructFormatManager(const CStructFormatManager &) = delete;
    CStructFormatManager &operator=(const CStructFormatManager &) = delete;

    bool readFormat(const QStringList &text);

    int getLevelCount() const { return int(levelAttrs.size()); }
    CLevelAttrItem *getLevelAttr(int level) const;
    bool getMaxCapWidthMode() const;

    void beginCombiList();
    void nextCombiList();
    bool isEndCombiList() const;
    QString getCombiList() const;
    QString getCombiList(int index) const;
    int getCombiCount() const;

    QTreeWidget *treeView() const { return view; }
    const CCommonAttribute *commonAttribute() const { return commonAttr.get(); }
    QStringList nodeIdList() const { return idList; }
    bool hasNodeIdList() const { return hasIdList; }

    // The reading rules, exposed so that they can be checked on their own.
    // checkSyntax gives the 1-based number of the first bad line, counting
    // blank and comment lines.
    static bool checkSyntax(const QStringList &text, int &lineNumber);
    static QString getQuotedValue(const QString &line, const QString &name);
    static QString getAttrValue(const QString &line, const QString &name);
    static int getLevelNumber(const QString &line);
    static QString syntaxErrorText(int lineNumber);

private:
    void clearAll();
    void clearTree();
    void clearLevelAttrs();
    void makeTopLevelNode();
    void buildLevelNodes(QTreeWidgetItem *node, CTreeNodeItem *item);
    // Fills the record the node holds, with the caption its tree node shows.
    CTreeNodeItem *makeNodeItem(CTreeNodeItem::OwningNode *node, const QString &caption, QStringView line,
                                int nodeIndex);
    void readLevelAttributes();
    // The record of a level, made with its defaults on first mention.
    CLevelAttrItem *addLevelAttr(int level);
    void readCommonAttributes();
    void readNodeIdList();
    // The collection: a line and the tag texts it holds.
    void collect(QStringView line, quint32 tags, const QString *source);
    void clearLines();

    QPointer<QTreeWidget> view;
    std::map<int, std::unique_ptr<CLevelAttrItem>> levelAttrs;
    // Lines of the block being read, as views into the text being read: they
    // never outlive readFormat.
    struct Line {
        QStringView text;
        quint32 tags;
        const QString *source; // the text's line that `text` lies in
    };
    std::vector<Line> lines;
    qsizetype lineCursor = 0;
    std::unique_ptr<CCommonAttribute> commonAttr;
    QStringList idList;
    bool hasIdList = false;
    std::unique_ptr<CJokenCombinationManager> combiManager;
    // The last text of a kind that a read made, handed out again while the
    // next one is equal to it; emptied after each read.
    struct RecentValue {
        QString text;
        QString reuse(QStringView value)
        {
            if (value != text)
                text = value.toString();
            return text;
        }
    };
    struct RecentValues {
        RecentValue unit;
        RecentValue align;
        RecentValue style;
    } recent;
};
