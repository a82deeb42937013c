#pragma once

#include "Quilletexport.h"

#include <QString>
#include <QStringList>

#include <QTreeWidgetItem>

#include <memory>

// What the structure text says about one node of the selector's tree. The
// record rides in the tree node's data; CStructFormatManager owns it.
class QUILLET_EXPORT CTreeNodeItem
{
public:
    static constexpr int LETTER_COUNT = 26;

    CTreeNodeItem();
    ~CTreeNodeItem();
    CTreeNodeItem(const CTreeNodeItem &) = delete;
    CTreeNodeItem &operator=(const CTreeNodeItem &) = delete;

    void setId(const QString &text);
    QString getId() const { return extra ? extra->id : QString(); }
    void setCaption(const QString &text) { caption = text; }
    QString getCaption() const { return caption; }

    void setUnavailable(bool on) { unavailable = on; }
    bool isUnavailable() const { return unavailable; }
    void setDirectInput(bool on) { directInput = on; }
    bool isDirectInput() const { return directInput; }

    void setInputValUnit(const QString &text);
    QString getInputValUnit() const { return extra ? extra->inputValUnit : QString(); }
    void setInputIndex(int index) { inputIndex = index; }
    int getInputIndex() const { return inputIndex; }
    void setDefaultVal(const QString &text);
    QString getDefaultVal() const { return extra ? extra->defaultVal : QString(); }

    // Letters "a" to "z", either case; any other character is ignored.
    void setVal(char letter, const QString &text);
    QString getVal(char letter) const;
    // All 26 at once, "a" first; missing entries count as empty.
    void setVals(QStringList values);
    // All 26 from a value line, text.mid(from, length): letter x is the value
    // after the line's first "x=" (lower case), up to the next ">", " " or "/".
    // The text is shared, not copied, and the letters are read when asked for.
    void setValLine(const QString &text, qsizetype from, qsizetype length);

    // Appends the non-empty entries of a comma-separated text; the list is
    // created on the first non-empty text only, so null means "never set".
    void setUnavailableList(const QString &text);
    const QStringList *getUnavailableList() const { return extra ? extra->unavailableList.get() : nullptr; }

    void setNodeIndex(int index) { nodeIndex = index; }
    int getNodeIndex() const { return nodeIndex; }

    void setAlignStyle(const QString &text);
    QString getAlignStyle() const;
    void setInputStyle(const QString &text);
    QString getInputStyle() const;

    // A tree node made to carry a record: the reader's nodes are all of this
    // kind, which spares each node the storage of item data.
    class Node : public QTreeWidgetItem
    {
    public:
        static constexpr int Type = QTreeWidgetItem::UserType + 1;
        explicit Node(const QStringList &strings)
            : QTreeWidgetItem(strings, Type)
        {
        }
        Node(QTreeWidgetItem *parent, const QStringList &strings)
            : QTreeWidgetItem(parent, strings, Type)
        {
        }
        CTreeNodeItem *record = nullptr;
    };
    // A tree node that holds its record in itself: one allocation for both,
    // and the record goes when the node is deleted. Defined below.
    class OwningNode;

    // The record carried by a tree node, or null for a node that has none.
    static CTreeNodeItem *fromNode(const QTreeWidgetItem *node);
    // Hangs the record on the node (any tree node but an OwningNode, whose
    // record is its own); the node does not own it.
    void attachTo(QTreeWidgetItem *node);

    // Entry of a letter in the value lists (0 for "a"), or -1 for no letter.
    static int letterIndex(char letter);

private:
    // What few nodes have: a tree holds many records, so these stay out of
    // the record until one of them is set.
    struct Extra {
        QString id;
        QString inputValUnit;
        QString defaultVal;
        QString alignStyle;
        QString inputStyle;
        // Null until a letter is given a value of its own: then 26 entries.
        std::unique_ptr<QStringList> vals;
        std::unique_ptr<QStringList> unavailableList;
    };
    Extra &extraData();
    // The letters from a value line, when it is too long to be kept as a slice.
    void copyLetters(QStringView line);

    // Longest value line kept as a slice of its text.
    static constexpr qsizetype MaxValLength = (qsizetype(1) << 30) - 1;

    QString caption;
    // The value line the letters are read from, while valFrom >= 0.
    QString valText;
    qint32 valFrom = -1;
    quint32 valLength : 30 = 0;
    quint32 unavailable : 1 = false;
    quint32 directInput : 1 = false;
    int inputIndex = -1;
    int nodeIndex = -1;
    std::unique_ptr<Extra> extra;
};

class CTreeNodeItem::OwningNode : public QTreeWidgetItem
{
public:
    static constexpr int Type = QTreeWidgetItem::UserType + 2;
    explicit OwningNode(const QString &text)
        : QTreeWidgetItem(Type)
    {
        setText(0, text);
    }
    OwningNode(QTreeWidgetItem *parent, const QString &text)
        : QTreeWidgetItem(Type)
    {
        setText(0, text);
        parent->addChild(this);
    }
    CTreeNodeItem record;
};
