#pragma once

#include "Quilletexport.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QVariant>
#include <QWidget>

#include <functional>

class QComboBox;
class QFrame;
class QListWidget;
class QPainter;
class QPushButton;
class TComboBoxFilter;

// Draws one item of an owner-drawn list: the control, the item's index, its
// rectangle, its state and the painter to draw with.
using TDrawItemEvent = std::function<void(QWidget *control, int index, const QRect &rect, QStyle::State state,
                                          QPainter *painter)>;

// The pop-up's rules that need no widget.
namespace Form_comboboxfilter {

// First entry of a column combo that holds a choice; picking it drops the choice.
extern QUILLET_EXPORT const QString cancelText;

// One line of the combo box with the object attached to it.
struct FilterItem {
    QString text;
    QVariant object;
};

// The columns of a line: the pieces between single blanks, an empty piece for
// two blanks in a row or a blank at the end, and a piece that starts with a
// double quote read up to its closing quote ("" inside stands for one quote),
// blanks included.
QUILLET_EXPORT QStringList splitColumns(const QString &line);

// True when every non-empty text occurs in the line, exactly as written.
QUILLET_EXPORT bool lineMatches(const QString &line, const QStringList &columnTexts);

// For each of the first `columnCount` columns, its distinct values over the
// lines in order of first appearance; values differing only in case count as
// one, written as first met.
QUILLET_EXPORT QList<QStringList> columnValues(const QStringList &lines, int columnCount);

// Position of the first text equal to `text` ignoring case, or -1.
QUILLET_EXPORT int indexOfIgnoringCase(const QStringList &texts, const QString &text);

// Height of the pop-up list: one row per item, at most `dropDownCount` rows.
QUILLET_EXPORT int listHeight(int rowHeight, int itemCount, int dropDownCount);

// Top of the pop-up: directly below the combo box, or above it when below
// would reach past the bottom of the work area.
QUILLET_EXPORT int popupTop(const QRect &comboOnScreen, int popupHeight, const QRect &workArea);

// True when the point lies strictly inside the rectangle (not on its edges).
QUILLET_EXPORT bool strictlyInside(const QPoint &point, const QRect &rect);

} // namespace Form_comboboxfilter

// The pop-up of TComboBoxFilter: all of the combo box's items in a list and,
// below it, one combo per column listing that column's values. Choosing a
// value narrows the list; clicking a line picks it in the combo box.
class QUILLET_EXPORT TFormComboBoxFilter : public QWidget
{
    Q_OBJECT

public:
    explicit TFormComboBoxFilter(TComboBoxFilter *comboBox, QWidget *owner = nullptr);
    ~TFormComboBoxFilter() override;

    // The column combo for 0..7, else null.
    QComboBox *getComboBox(int index) const;
    void clearComboBoxes();
    void rebuildComboBoxes();
    void filterList();
    void resetIfCancel(QComboBox *comboBox);

    // The list's lines, and replacing them (objects travel with the lines).
    QList<Form_comboboxfilter::FilterItem> listItems() const;
    void setListItems(const QList<Form_comboboxfilter::FilterItem> &items);
    // Hands the list's drawing to `handler`.
    void setListDrawItem(const TDrawItemEvent &handler);

    // Event handlers.
    void FormShow();
    void FormDeactivate();
    void ListBoxFilterClick();
    void Button1SiborikomiKaizyoClick();
    void Button2CloseClick();
    void ComboBoxFilterChange(int column);

    QListWidget *ListBoxFilter = nullptr;
    QComboBox *ComboBox1Filter = nullptr;
    QComboBox *ComboBox2Filter = nullptr;
    QComboBox *ComboBox3Filter = nullptr;
    QComboBox *ComboBox4Filter = nullptr;
    QComboBox *ComboBox5Filter = nullptr;
    QFrame *Panel1Filter = nullptr;
    QPushButton *Button1SiborikomiKaizyo = nullptr;
    QPushButton *Button2Close = nullptr;
    QComboBox *ComboBox6Filter = nullptr;
    QComboBox *ComboBox7Filter = nullptr;
    QComboBox *ComboBox8Filter = nullptr;

    TComboBoxFilter *comboBoxFilter = nullptr; // not owned
    int columnCount = 8;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void setVisible(bool visible) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutChildren();
    QList<Form_comboboxfilter::FilterItem> comboBoxItems() const;

    class ListDelegate;
    ListDelegate *m_listDelegate = nullptr;
    int m_listHeight = 0;
    bool m_hiding = false;
};
