#pragma once

#include "Quilletexport.h"

#include <QString>
#include <QStringList>

#include <QTreeWidgetItem>

#include <array>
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

    void setId(const QString &text) { id = text; }
    QString getId() const { return id; }
    void setCaption(const QString &text) { caption = text; }
    QString getCaption() const { return caption; }

    void setUnavailable(bool on) { unavailable = on; }
    bool isUnavailable() const { return unavailable; }
    void setDirectInput(bool on) { directInput = on; }
    bool isDirectInput() const { return directInput; }

    void setInputValUnit(const QString &text) { inputValUnit = text; }
    QString getInputValUnit() const { return inputValUnit; }
    void setInputIndex(int index) { inputIndex = index; }
    int getInputIndex() const { return inputIndex; }
    void setDefaultVal(const QString &text) { defaultVal = text; }
    QString getDefaultVal() const { return defaultVal; }

    // Letters "a" to "z", either case; any other character is ignored.
    void setVal(char letter, const QString &text);
    QString getVal(char letter) const;
    // All 26 at once, "a" first; missing entries count as empty.
    void setVals(QStringList values);
    // All 26 as pieces of one text, such as the value line they were read
    // from: letter i is text.mid(from, length) of slice i, empty where from is
    // negative. The text is shared, not copied, until a letter is read.
    struct Slice {
        qint32 from = -1;
        qint32 length = 0;
    };
    using Slices = std::array<Slice, LETTER_COUNT>;
    void setValSlices(const QString &text, const Slices &slices);

    // Appends the non-empty entries of a comma-separated text; the list is
    // created on the first non-empty text only, so null means "never set".
    void setUnavailableList(const QString &text);
    const QStringList *getUnavailableList() const { return unavailableList.get(); }

    void setNodeIndex(int index) { nodeIndex = index; }
    int getNodeIndex() const { return nodeIndex; }

    void setAlignStyle(const QString &text) { alignStyle = text; }
    QString getAlignStyle() const { return alignStyle; }
    void setInputStyle(const QString &text) { inputStyle = text; }
    QString getInputStyle() const { return inputStyle; }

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

    // The record carried by a tree node, or null for a node that has none.
    static CTreeNodeItem *fromNode(const QTreeWidgetItem *node);
    // Hangs the record on the node (any tree node); the node does not own it.
    void attachTo(QTreeWidgetItem *node);

    // Entry of a letter in the value lists (0 for "a"), or -1 for no letter.
    static int letterIndex(char letter);

private:
    QString id;
    QString caption;
    bool unavailable = false;
    bool directInput = false;
    QString inputValUnit;
    int inputIndex = -1;
    QString defaultVal;
    // Empty until a letter is given a value: then 26 entries. While
    // lineVals is set, the letters are its slices instead.
    QStringList vals;
    struct LineVals {
        QString text;
        Slices slices;
    };
    std::unique_ptr<LineVals> lineVals;
    std::unique_ptr<QStringList> unavailableList;
    int nodeIndex = -1;
    QString alignStyle = QStringLiteral("0");
    QString inputStyle = QStringLiteral("0");
};
