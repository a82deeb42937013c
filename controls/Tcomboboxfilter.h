#pragma once

#include "Quilletexport.h"
#include "Form_comboboxfilter.h"

#include <QComboBox>
#include <QPointer>
#include <QStringList>
#include <QStyle>

#include <memory>

class QListWidget;
class QMouseEvent;
class QWheelEvent;

// A combo box for long lists of blank-separated columns. A left click opens
// the filter pop-up in place of the native list; picking a line there selects
// it and raises changed(nullptr). The wheel and double clicks change nothing,
// and the native list never opens by mouse; the keyboard works as usual.
class QUILLET_EXPORT TComboBoxFilter : public QComboBox
{
    Q_OBJECT
    // A form sets the properties in this order: the style before the list,
    // the list before the index into it and the text.
    Q_PROPERTY(TComboBoxStyle Style READ comboStyle WRITE setComboStyle)
    Q_PROPERTY(int DropDownCount READ dropDownCount WRITE setDropDownCount)
    Q_PROPERTY(int ItemHeight READ itemHeight WRITE setItemHeight)
    Q_PROPERTY(QStringList Items READ items WRITE setItems)
    Q_PROPERTY(int ItemIndex READ itemIndex WRITE setItemIndex)
    Q_PROPERTY(QString Text READ text WRITE setText)
    Q_PROPERTY(int MaxLength READ maxLength WRITE setMaxLength)
    Q_PROPERTY(QString TextHint READ placeholderText WRITE setTextHint)
    Q_PROPERTY(bool AutoComplete READ autoComplete WRITE setAutoComplete)

public:
    // Free text with a list, text with a list always shown, choice from the
    // list only, and two owner-drawn forms of the last.
    enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
    Q_ENUM(TComboBoxStyle)

    explicit TComboBoxFilter(QWidget *parent = nullptr);
    ~TComboBoxFilter() override;

    // Make and delete the pop-up (the constructor and destructor call them).
    void create();
    void destroy();
    // Open the filter pop-up (the native list when there are no items), and hide it.
    void dropDown();
    void closeUp();

    // Draws one of the combo box's own items in the owner-drawn styles:
    // through drawItem() when connected, else as plain text.
    virtual void DrawItem(int index, const QRect &rect, QStyle::State state, QPainter *painter);
    // The wheel counts as handled, so it never moves the selection.
    virtual bool DoMouseWheelDown(Qt::KeyboardModifiers shift, const QPoint &mousePos);
    virtual bool DoMouseWheelUp(Qt::KeyboardModifiers shift, const QPoint &mousePos);

    // Raises changed() with a null sender.
    void ListChange();
    // The caller draws the pop-up list's lines from now on.
    void ListDrawItem(const TDrawItemEvent &handler);
    void setVisibleFlag(bool on) { m_visibleFlag = on; }
    bool visibleFlag() const { return m_visibleFlag; }
    QListWidget *getListBox() const;
    TFormComboBoxFilter *filterForm() const { return m_filterForm.get(); }

    // Published properties.
    int dropDownCount() const { return m_dropDownCount; }
    void setDropDownCount(int count);
    // Row height of the pop-up list; 0 sizes the rows like the list's height rule.
    int itemHeight() const { return m_itemHeight; }
    void setItemHeight(int height) { m_itemHeight = height; }
    int itemIndex() const { return currentIndex(); }
    void setItemIndex(int index) { setCurrentIndex(index); }
    QStringList items() const;
    void setItems(const QStringList &items);
    QString text() const { return currentText(); }
    void setText(const QString &text);
    TComboBoxStyle comboStyle() const { return m_style; }
    void setComboStyle(TComboBoxStyle style);
    void setTextHint(const QString &hint);
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int length);
    bool autoComplete() const { return m_autoComplete; }
    void setAutoComplete(bool on);

Q_SIGNALS:
    // An item was picked in the pop-up; the sender is always null.
    void changed(QObject *sender);
    // Draws an item in the owner-drawn styles.
    void drawItem(QWidget *control, int index, const QRect &rect, QStyle::State state, QPainter *painter);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    // The mouse handling that replaces the native one; every other event
    // goes on to the normal handling.
    bool SubClassWndProc(QEvent *event);
    void WMLButtonDown(QMouseEvent *event);
    void WMLButtonDblClk(QMouseEvent *event);
    void WMRButtonDown(QMouseEvent *event);
    void WMMouseWheel(QWheelEvent *event);

private:
    bool ownerDrawn() const { return m_style == csOwnerDrawFixed || m_style == csOwnerDrawVariable; }
    void applyEditSettings();

    std::unique_ptr<TFormComboBoxFilter> m_filterForm;
    bool m_visibleFlag = false;
    int m_dropDownCount = 8;
    int m_itemHeight = 0;
    TComboBoxStyle m_style = csDropDown;
    int m_maxLength = 0;
    bool m_autoComplete = true;
    class ItemDelegate;
    ItemDelegate *m_ownerDrawDelegate = nullptr;
    QPointer<QAbstractItemDelegate> m_standardDelegate;
};

namespace Tcomboboxfilter {
// Puts TComboBoxFilter on the palette page "ardel".
QUILLET_EXPORT void Register();
} // namespace Tcomboboxfilter
