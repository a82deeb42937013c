/*
 * Turns an editable QComboBox into a front for a separate filter pop-up form. event() sends every
 * event through SubClassWndProc, which keeps mouse presses, double clicks and the wheel from
 * QComboBox, so the native list never opens by mouse. A left click toggles the pop-up, which
 * dropDown fills with each item's text and UserRole data before showing and activating it;
 * m_visibleFlag, set from outside, makes the next left click only clear the flag. In the
 * owner-drawn styles the native list's rows (through ItemDelegate) and the closed box's current
 * item (through paintEvent) both go through DrawItem. The edit settings live in fields and are put
 * again on whatever line edit the box has.
 */
#include "Tcomboboxfilter.h"

#include "Palette.h"

#include <QCompleter>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QWheelEvent>

using Form_comboboxfilter::FilterItem;

// The native list's rows in the owner-drawn styles go through DrawItem.
class TComboBoxFilter::ItemDelegate : public QStyledItemDelegate
{
public:
    explicit ItemDelegate(TComboBoxFilter *combo)
        : QStyledItemDelegate(combo)
        , m_combo(combo)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Only the row, rect and state reach DrawItem, so a handler gets the same kind of
        // arguments for a list row as for the closed box.
        m_combo->DrawItem(index.row(), option.rect, option.state, painter);
    }

private:
    TComboBoxFilter *m_combo;
};

TComboBoxFilter::TComboBoxFilter(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(true);
    // Typed text never becomes an item.
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(m_dropDownCount);
    // Parented to the combo box, so Qt deletes it; setComboStyle swaps it in and out.
    m_ownerDrawDelegate = new ItemDelegate(this);
    m_visibleFlag = false;
    // The pop-up exists from here on; dropDown, closeUp and getListBox use m_filterForm without a
    // null check.
    create();
}

TComboBoxFilter::~TComboBoxFilter()
{
    destroy();
}

void TComboBoxFilter::create()
{
    m_filterForm = std::make_unique<TFormComboBoxFilter>(this);
    m_filterForm->setFont(font());
}

void TComboBoxFilter::destroy()
{
    m_filterForm.reset();
}

void TComboBoxFilter::dropDown()
{
    // An empty box opens the native list rather than an empty filter form.
    if (count() == 0) {
        showPopup();
        return;
    }
    QList<FilterItem> items;
    items.reserve(count());
    for (int i = 0; i < count(); ++i)
        items.append({itemText(i), itemData(i, Qt::UserRole)});
    m_filterForm->setListItems(items);
    // With nothing selected currentIndex() is -1, which leaves the list without a current row.
    m_filterForm->ListBoxFilter->setCurrentRow(currentIndex());
    m_filterForm->rebuildComboBoxes();
    m_filterForm->show();
    m_filterForm->activateWindow();
}

void TComboBoxFilter::closeUp()
{
    m_filterForm->hide();
}

void TComboBoxFilter::DrawItem(int index, const QRect &rect, QStyle::State state, QPainter *painter)
{
    // Without a connected handler the plain-text drawing below is used, so an owner-drawn box
    // still shows its texts.
    if (isSignalConnected(QMetaMethod::fromSignal(&TComboBoxFilter::drawItem))) {
        Q_EMIT drawItem(this, index, rect, state, painter);
        return;
    }
    const bool selected = state & QStyle::State_Selected;
    if (selected)
        painter->fillRect(rect, palette().highlight());
    painter->setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    // Two pixels of margin on each side: a rect 100 wide gets text 96 wide starting at x + 2.
    painter->drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, itemText(index));
}

bool TComboBoxFilter::DoMouseWheelDown(Qt::KeyboardModifiers, const QPoint &)
{
    return true;
}

bool TComboBoxFilter::DoMouseWheelUp(Qt::KeyboardModifiers, const QPoint &)
{
    return true;
}

void TComboBoxFilter::ListChange()
{
    Q_EMIT changed(nullptr);
}

void TComboBoxFilter::ListDrawItem(const TDrawItemEvent &handler)
{
    m_filterForm->setListDrawItem(handler);
}

QListWidget *TComboBoxFilter::getListBox() const
{
    return m_filterForm->ListBoxFilter;
}

void TComboBoxFilter::setDropDownCount(int count)
{
    m_dropDownCount = count;
    // Qt gets at least 1 while the property reads back the value as set: 0 shows one row, but
    // dropDownCount() returns 0.
    setMaxVisibleItems(std::max(count, 1));
}

QStringList TComboBoxFilter::items() const
{
    QStringList texts;
    for (int i = 0; i < count(); ++i)
        texts.append(itemText(i));
    return texts;
}

void TComboBoxFilter::setItems(const QStringList &items)
{
    // Read before clear() and addItems(); adding to an empty box makes item 0 current and copies
    // its text into the edit field.
    const QString typed = isEditable() ? currentText() : QString();
    clear();
    addItems(items);
    // A new list selects nothing; free text stays as typed.
    setCurrentIndex(-1);
    if (isEditable())
        setEditText(typed);
}

void TComboBoxFilter::setText(const QString &text)
{
    if (isEditable())
        setEditText(text);
    else
        setCurrentIndex(Form_comboboxfilter::indexOfIgnoringCase(items(), text));
}

void TComboBoxFilter::setComboStyle(TComboBoxStyle style)
{
    m_style = style;
    // Only csDropDown and csSimple have a line edit; the three list-only styles drop it.
    setEditable(style == csDropDown || style == csSimple);
    // The first switch to an owner-drawn style saves the delegate in use; switching back restores
    // it only while the QPointer still holds it.
    if (ownerDrawn() && itemDelegate() != m_ownerDrawDelegate) {
        m_standardDelegate = itemDelegate();
        setItemDelegate(m_ownerDrawDelegate);
    } else if (!ownerDrawn() && itemDelegate() == m_ownerDrawDelegate && m_standardDelegate) {
        setItemDelegate(m_standardDelegate);
    }
    applyEditSettings();
    update();
}

void TComboBoxFilter::setTextHint(const QString &hint)
{
    setPlaceholderText(hint);
    applyEditSettings();
}

void TComboBoxFilter::setMaxLength(int length)
{
    m_maxLength = std::max(length, 0);
    applyEditSettings();
}

void TComboBoxFilter::setAutoComplete(bool on)
{
    m_autoComplete = on;
    applyEditSettings();
}

// A new line edit comes with each switch to an editable style.
void TComboBoxFilter::applyEditSettings()
{
    QLineEdit *edit = lineEdit();
    if (!edit)
        return;
    // 0 means no limit, given to QLineEdit as its default maximum of 32767.
    edit->setMaxLength(m_maxLength > 0 ? m_maxLength : 32767);
    edit->setPlaceholderText(placeholderText());
    if (!m_autoComplete)
        setCompleter(nullptr);
    else if (!completer())
        setCompleter(new QCompleter(model(), this));
}

bool TComboBoxFilter::event(QEvent *event)
{
    // The check covers events before create() or after destroy().
    if (event->type() == QEvent::FontChange && m_filterForm)
        m_filterForm->setFont(font());
    return SubClassWndProc(event);
}

bool TComboBoxFilter::SubClassWndProc(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            WMLButtonDown(mouse);
            event->accept();
            // Returning true keeps QComboBox from seeing the press, so it never opens the native
            // list.
            return true;
        }
        if (mouse->button() == Qt::RightButton) {
            WMRButtonDown(mouse);
            event->accept();
            return true;
        }
        // Other buttons go on to QComboBox::event.
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            WMLButtonDblClk(static_cast<QMouseEvent *>(event));
            event->accept();
            return true;
        }
        break;
    case QEvent::Wheel:
        WMMouseWheel(static_cast<QWheelEvent *>(event));
        event->accept();
        // Swallowed, so the wheel never changes the selection.
        return true;
    default:
        break;
    }
    return QComboBox::event(event);
}

void TComboBoxFilter::WMLButtonDown(QMouseEvent *)
{
    // The click that took the activation from the pop-up already closed it.
    if (m_visibleFlag) {
        m_visibleFlag = false;
        return;
    }
    if (m_filterForm->isVisible())
        closeUp();
    else
        dropDown();
}

void TComboBoxFilter::WMLButtonDblClk(QMouseEvent *)
{
}

void TComboBoxFilter::WMRButtonDown(QMouseEvent *)
{
    // The next left click toggles the pop-up again.
    m_visibleFlag = false;
}

void TComboBoxFilter::WMMouseWheel(QWheelEvent *)
{
}

// A pop-up without a parent would otherwise outlive its window on screen.
void TComboBoxFilter::hideEvent(QHideEvent *event)
{
    closeUp();
    QComboBox::hideEvent(event);
}

void TComboBoxFilter::paintEvent(QPaintEvent *event)
{
    // Standard painting unless the style is owner-drawn and a handler is connected; the plain-text
    // fallback of DrawItem is never used here.
    if (!ownerDrawn() || !isSignalConnected(QMetaMethod::fromSignal(&TComboBoxFilter::drawItem))) {
        QComboBox::paintEvent(event);
        return;
    }
    // The frame and arrow as usual; the current item through the handler.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Cleared so the style draws no text or icon under what the handler paints.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // With no current item only the frame and arrow are drawn.
    if (currentIndex() < 0)
        return;
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    QStyle::State state = option.state;
    // The handler sees a focused box's item as selected.
    if (hasFocus())
        state |= QStyle::State_Selected;
    DrawItem(currentIndex(), field, state, &painter);
}

namespace Tcomboboxfilter {

void Register()
{
    Quillet::RegisterComponent(QStringLiteral("ardel"), QStringLiteral("TComboBoxFilter"),
                               [](QWidget *parent) { return new TComboBoxFilter(parent); });
}

} // namespace Tcomboboxfilter
