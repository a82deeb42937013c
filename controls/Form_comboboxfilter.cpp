/*
 * Implements the filtering pop-up of a TComboBoxFilter: a frameless tool window with a list of
 * lines, each carrying a data value, a row of up to eight column combos and a panel with two
 * buttons. Lines split into blank-separated, optionally quoted columns, and each column combo
 * offers its column's distinct values. Choosing a value keeps only the lines containing every
 * chosen text, and the combos are then rebuilt from the lines left. Showing sizes the window and
 * places it under the combo box, or above it when the work area has no room. Picking a line sets
 * the combo box's current item and hides the pop-up.
 */
#include "Form_comboboxfilter.h"

#include "Tcomboboxfilter.h"

#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QStyledItemDelegate>

#include <algorithm>

namespace Form_comboboxfilter {

// Put at the head of a column combo only while that combo has a choice; picking it is caught by
// resetIfCancel.
const QString cancelText = QStringLiteral("キャンセル");

namespace {

// Calls `take(column)` for each of the first `maxColumns` columns of the line
// (all of them when negative), in order; see splitColumns. A column is a view
// into the line, or, where doubled quotes were undone, into a temporary that
// lives only for the call.
template<typename Take>
void forEachColumn(QStringView line, qsizetype maxColumns, Take take)
{
    const QChar blank = QLatin1Char(' ');
    const QChar quote = QLatin1Char('"');
    const qsizetype n = line.size();
    qsizetype i = 0;
    qsizetype taken = 0;
    // Returns false once maxColumns columns have been given, which ends the walk; with a negative
    // maxColumns it never does.
    const auto give = [&](QStringView column) {
        take(column);
        return maxColumns < 0 || ++taken < maxColumns;
    };
    // A quoted column may hold blanks, and a doubled quote inside it is one quote: a "b ""c""" d
    // splits into a, b "c" and d. A quote inside an unquoted column is kept as written.
    while (i < n) {
        QStringView column;
        QString unquoted;
        // Stays true until a doubled quote is met; until then the column is a plain view into the
        // line.
        bool asWritten = true;
        if (line.at(i) == quote) {
            // Up to the closing quote, or to the end of the line without one.
            const qsizetype start = ++i;
            while (i < n) {
                if (line.at(i) == quote) {
                    if (i + 1 < n && line.at(i + 1) == quote) {
                        if (asWritten)
                            unquoted = line.sliced(start, i - start).toString();
                        asWritten = false;
                        unquoted += quote;
                        i += 2;
                        continue;
                    }
                    break;
                }
                if (!asWritten)
                    unquoted += line.at(i);
                ++i;
            }
            column = asWritten ? line.sliced(start, i - start) : QStringView(unquoted);
            if (i < n)
                ++i; // the closing quote
        } else {
            const qsizetype start = i;
            while (i < n && line.at(i) != blank)
                ++i;
            column = line.sliced(start, i - start);
        }
        if (!give(column))
            return;
        // One blank ends a column, so a second blank starts an empty one, and a blank at the very
        // end gives a trailing empty column: "a  b " splits into a, empty, b, empty.
        if (i < n && line.at(i) == blank) {
            if (i + 1 == n && !give(QStringView()))
                return;
            ++i;
        }
    }
}

} // namespace

QStringList splitColumns(const QString &line)
{
    QStringList columns;
    forEachColumn(line, -1, [&columns](QStringView column) { columns.append(column.toString()); });
    return columns;
}

// The texts are looked for anywhere in the whole line, not in their own column, and case counts.
// An empty text, from a combo with no choice, matches every line.
bool lineMatches(const QString &line, const QStringList &columnTexts)
{
    return std::all_of(columnTexts.begin(), columnTexts.end(), [&line](const QString &text) {
        return text.isEmpty() || line.contains(text, Qt::CaseSensitive);
    });
}

QList<QStringList> columnValues(const QStringList &lines, int columnCount)
{
    // values[j] holds column j's distinct values in first-seen order, the first spelling winning
    // among case variants: "Abc" then "ABC" lists only "Abc".
    QList<QStringList> values(std::max(columnCount, 0));
    // Case-folded values already listed, per column: long lists stay linear.
    QList<QSet<QString>> folded(values.size());
    for (const QString &line : lines) {
        qsizetype j = 0;
        forEachColumn(line, values.size(), [&](QStringView value) {
            // Folded without copying first: a value that folding leaves as it
            // is, or one met before, costs no allocation.
            const QString key = QString::fromRawData(value.data(), value.size()).toCaseFolded();
            if (!folded[j].contains(key)) {
                QString text = value.toString();
                // An unchanged key still points into the line: the set keeps its own copy.
                folded[j].insert(key.constData() == value.data() ? text : key);
                values[j].append(std::move(text));
            }
            ++j;
        });
    }
    return values;
}

// The -1 for no match clears the current row or item where callers pass it on.
int indexOfIgnoringCase(const QStringList &texts, const QString &text)
{
    for (qsizetype i = 0; i < texts.size(); ++i)
        if (texts.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int listHeight(int rowHeight, int itemCount, int dropDownCount)
{
    // Rows shown are the fewer of the items and the drop-down count: 23-pixel rows, 8 items and a
    // count of 5 give 115.
    return rowHeight * (itemCount < dropDownCount ? itemCount : dropDownCount);
}

int popupTop(const QRect &comboOnScreen, int popupHeight, const QRect &workArea)
{
    // A combo at y 700, 21 high, with a 300-high pop-up in a work area ending at 900: 721 + 300
    // exceeds 900, so the pop-up starts at 721 - 300 - 21 = 400, its bottom on the combo's top.
    const int below = comboOnScreen.y() + comboOnScreen.height();
    if (below + popupHeight > workArea.y() + workArea.height())
        return below - popupHeight - comboOnScreen.height();
    return below;
}

bool strictlyInside(const QPoint &point, const QRect &rect)
{
    // Points on the border count as outside.
    return rect.x() < point.x() && point.x() < rect.x() + rect.width() && rect.y() < point.y()
           && point.y() < rect.y() + rect.height();
}

} // namespace Form_comboboxfilter

using namespace Form_comboboxfilter;

namespace {

constexpr int FORM_WIDTH = 270;
constexpr int FORM_HEIGHT = 281;
constexpr int LIST_HEIGHT = 218;
constexpr int COLUMN_COMBO_HEIGHT = 21;
constexpr int PANEL_HEIGHT = 41;
constexpr int BUTTON_WIDTH = 75;
// Room beside a column value for the combo's arrow.
constexpr int COLUMN_TEXT_MARGIN = 50;
// Starting widths of the eight column combos; rebuildComboBoxes only ever widens them.
constexpr int DESIGN_WIDTHS[] = {33, 35, 30, 30, 29, 29, 29, 29};

QStringList textsOf(const QList<FilterItem> &items)
{
    QStringList texts;
    texts.reserve(items.size());
    for (const FilterItem &item : items)
        texts.append(item.text);
    return texts;
}

} // namespace

// Rows of one height, drawn by the caller's handler once it has one.
class TFormComboBoxFilter::ListDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // 0 keeps the height the base delegate asks for.
    int rowHeight = 0;
    TDrawItemEvent handler;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (rowHeight > 0)
            size.setHeight(rowHeight);
        return size;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The handler does all the drawing and gets the list widget (the delegate's parent), the
        // row, its rectangle and state.
        if (handler)
            handler(qobject_cast<QWidget *>(parent()), index.row(), option.rect, option.state, painter);
        else
            QStyledItemDelegate::paint(painter, option, index);
    }
};

TFormComboBoxFilter::TFormComboBoxFilter(TComboBoxFilter *comboBox, QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , comboBoxFilter(comboBox)
{
    QFont designFont(QStringLiteral("Tahoma"));
    designFont.setPixelSize(11);
    setFont(designFont);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    resize(FORM_WIDTH, FORM_HEIGHT);
    // The list height until FormShow measures one; layoutChildren places the list and the combo
    // row by it.
    m_listHeight = LIST_HEIGHT;

    ListBoxFilter = new QListWidget(this);
    ListBoxFilter->setUniformItemSizes(true);
    // Without a frame or a horizontal bar the list shows exactly its rows.
    ListBoxFilter->setFrameShape(QFrame::NoFrame);
    ListBoxFilter->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListBoxFilter->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listDelegate = new ListDelegate(ListBoxFilter);
    ListBoxFilter->setItemDelegate(m_listDelegate);
    connect(ListBoxFilter, &QListWidget::itemClicked, this, [this] { ListBoxFilterClick(); });
    // Lets eventFilter turn Enter on the list into a pick.
    ListBoxFilter->installEventFilter(this);

    QComboBox **combos[] = {&ComboBox1Filter, &ComboBox2Filter, &ComboBox3Filter, &ComboBox4Filter,
                            &ComboBox5Filter, &ComboBox6Filter, &ComboBox7Filter, &ComboBox8Filter};
    for (int j = 0; j < 8; ++j) {
        auto *combo = new QComboBox(this);
        combo->setEditable(false); // choices from the list only
        combo->resize(DESIGN_WIDTHS[j], COLUMN_COMBO_HEIGHT);
        // Queued: the handler empties and refills the very combo that reports.
        connect(combo, &QComboBox::activated, this, [this, j] { ComboBoxFilterChange(j); }, Qt::QueuedConnection);
        *combos[j] = combo;
    }

    Panel1Filter = new QFrame(this);
    Panel1Filter->setFrameShape(QFrame::NoFrame);
    Button1SiborikomiKaizyo = new QPushButton(QStringLiteral("絞込み解除"), Panel1Filter);
    Button2Close = new QPushButton(QStringLiteral("閉じる"), Panel1Filter);
    connect(Button1SiborikomiKaizyo, &QPushButton::clicked, this, [this] { Button1SiborikomiKaizyoClick(); });
    connect(Button2Close, &QPushButton::clicked, this, [this] { Button2CloseClick(); });

    // Tab goes from the list through combos 1 to 5, the two buttons, then combos 6 to 8.
    setTabOrder(ListBoxFilter, ComboBox1Filter);
    setTabOrder(ComboBox1Filter, ComboBox2Filter);
    setTabOrder(ComboBox2Filter, ComboBox3Filter);
    setTabOrder(ComboBox3Filter, ComboBox4Filter);
    setTabOrder(ComboBox4Filter, ComboBox5Filter);
    setTabOrder(ComboBox5Filter, Button1SiborikomiKaizyo);
    setTabOrder(Button1SiborikomiKaizyo, Button2Close);
    setTabOrder(Button2Close, ComboBox6Filter);
    setTabOrder(ComboBox6Filter, ComboBox7Filter);
    setTabOrder(ComboBox7Filter, ComboBox8Filter);

    layoutChildren();
}

TFormComboBoxFilter::~TFormComboBoxFilter() = default;

QComboBox *TFormComboBoxFilter::getComboBox(int index) const
{
    switch (index) {
    case 0: return ComboBox1Filter;
    case 1: return ComboBox2Filter;
    case 2: return ComboBox3Filter;
    case 3: return ComboBox4Filter;
    case 4: return ComboBox5Filter;
    case 5: return ComboBox6Filter;
    case 6: return ComboBox7Filter;
    case 7: return ComboBox8Filter;
    default: return nullptr;
    }
}

void TFormComboBoxFilter::clearComboBoxes()
{
    // Only the first columnCount combos lose their choice and entries; they are not hidden here.
    for (int j = 0; j < columnCount; ++j) {
        if (QComboBox *combo = getComboBox(j)) {
            combo->setCurrentIndex(-1);
            combo->clear();
        }
    }
}

void TFormComboBoxFilter::rebuildComboBoxes()
{
    // Choices are saved before clearing, so a column keeps its choice when the value, matched
    // ignoring case, is still among the rebuilt values.
    QStringList saved;
    for (int j = 0; j < columnCount; ++j)
        saved.append(getComboBox(j) ? getComboBox(j)->currentText() : QString());
    clearComboBoxes();

    QStringList lines;
    lines.reserve(ListBoxFilter->count());
    for (int i = 0; i < ListBoxFilter->count(); ++i)
        lines.append(ListBoxFilter->item(i)->text());
    const QList<QStringList> values = columnValues(lines, columnCount);
    for (int j = 0; j < columnCount; ++j) {
        QComboBox *combo = getComboBox(j);
        if (!combo)
            continue;
        const QStringList &columnTexts = values.at(j);
        if (columnTexts.isEmpty()) {
            // A column no remaining line reaches is hidden, and layoutChildren closes the gap.
            combo->hide();
            continue;
        }
        combo->addItems(columnTexts);
        // A non-editable combo selects its first entry by itself.
        combo->setCurrentIndex(-1);
        // Combos only widen, so a narrow list keeps the room of a wide one.
        const QFontMetrics metrics = combo->fontMetrics();
        int width = combo->width();
        for (const QString &text : columnTexts)
            width = std::max(width, metrics.horizontalAdvance(text) + COLUMN_TEXT_MARGIN);
        combo->resize(width, combo->height());
        combo->show();
        const int selected = indexOfIgnoringCase(columnTexts, saved.at(j));
        if (selected >= 0) {
            combo->setCurrentIndex(selected);
            // Inserting before the chosen entry shifts it down one index but keeps it current.
            combo->insertItem(0, cancelText);
        }
    }
    layoutChildren();
}

void TFormComboBoxFilter::filterList()
{
    QStringList filters;
    // A combo with no choice gives an empty text, which filters nothing.
    for (int j = 0; j < columnCount; ++j)
        if (QComboBox *combo = getComboBox(j))
            filters.append(combo->currentText());

    QList<FilterItem> kept;
    // The current list is narrowed, not the combo box's full item set, so choices in several
    // columns add up.
    for (const FilterItem &item : listItems())
        if (lineMatches(item.text, filters))
            kept.append(item);
    setListItems(kept);
    // The row matching the combo box's current text becomes current again, or none when it was
    // filtered out.
    if (comboBoxFilter)
        ListBoxFilter->setCurrentRow(indexOfIgnoringCase(textsOf(kept), comboBoxFilter->currentText()));

    rebuildComboBoxes();
}

void TFormComboBoxFilter::resetIfCancel(QComboBox *comboBox)
{
    // A cancel pick puts the combo box's full item set back in the list and clears this combo.
    // filterList then applies the other columns' choices again.
    if (comboBox->currentText() != cancelText)
        return;
    setListItems(comboBoxItems());
    comboBox->setCurrentIndex(-1);
}

QList<FilterItem> TFormComboBoxFilter::listItems() const
{
    QList<FilterItem> items;
    items.reserve(ListBoxFilter->count());
    for (int i = 0; i < ListBoxFilter->count(); ++i) {
        const QListWidgetItem *item = ListBoxFilter->item(i);
        items.append({item->text(), item->data(Qt::UserRole)});
    }
    return items;
}

void TFormComboBoxFilter::setListItems(const QList<FilterItem> &items)
{
    // Updates are off during the refill so the list repaints once.
    ListBoxFilter->setUpdatesEnabled(false);
    ListBoxFilter->clear();
    for (const FilterItem &item : items) {
        auto *row = new QListWidgetItem(item.text);
        row->setData(Qt::UserRole, item.object);
        ListBoxFilter->addItem(row);
    }
    ListBoxFilter->setUpdatesEnabled(true);
}

void TFormComboBoxFilter::setListDrawItem(const TDrawItemEvent &handler)
{
    m_listDelegate->handler = handler;
    ListBoxFilter->viewport()->update();
}

QList<FilterItem> TFormComboBoxFilter::comboBoxItems() const
{
    QList<FilterItem> items;
    if (!comboBoxFilter)
        return items;
    items.reserve(comboBoxFilter->count());
    for (int i = 0; i < comboBoxFilter->count(); ++i)
        items.append({comboBoxFilter->itemText(i), comboBoxFilter->itemData(i, Qt::UserRole)});
    return items;
}

void TFormComboBoxFilter::FormShow()
{
    if (!comboBoxFilter)
        return;
    TComboBoxFilter *combo = comboBoxFilter;
    ListBoxFilter->setFont(combo->font());

    // Rows are measured only when the list has items; an empty list takes the window's current
    // height as its list height.
    const int count = ListBoxFilter->count();
    int rowHeight = 0;
    if (count > 0) {
        // The text height of a line in the combo box's font.
        rowHeight = QFontMetrics(combo->font()).height() + 10;
        m_listHeight = listHeight(rowHeight, count, combo->dropDownCount());
    } else {
        m_listHeight = height();
    }
    // The combo box's own item height wins when set. Otherwise the measured one is used, and on an
    // empty list that is 0, which keeps the delegate's default.
    m_listDelegate->rowHeight = combo->itemHeight() > 0 ? combo->itemHeight() : rowHeight;
    ListBoxFilter->doItemsLayout();

    // The list, one combo row and the button row stacked, plus 10 pixels.
    const int formHeight = m_listHeight + ComboBox1Filter->height() + Button1SiborikomiKaizyo->height() + 10;
    int columnsWidth = 0;
    for (int j = 0; j < columnCount; ++j)
        if (QComboBox *column = getComboBox(j); column && !column->isHidden())
            columnsWidth += column->width();
    // As wide as the visible column combos together, but no narrower than the combo box.
    const int formWidth = std::max(columnsWidth, combo->width());

    const QRect comboOnScreen(combo->mapToGlobal(QPoint(0, 0)), combo->size());
    const QPoint below(comboOnScreen.x(), comboOnScreen.y() + comboOnScreen.height());
    // The work area is that of the screen under the point just below the combo box, else that of
    // the combo box's screen. Failing both, it is a rectangle of the window's size at that point,
    // so popupTop keeps it below.
    QScreen *screen = QGuiApplication::screenAt(below);
    if (!screen)
        screen = combo->screen();
    const QRect workArea = screen ? screen->availableGeometry() : QRect(below, QSize(formWidth, formHeight));
    setGeometry(below.x(), popupTop(comboOnScreen, formHeight, workArea), formWidth, formHeight);
    layoutChildren();
}

void TFormComboBoxFilter::FormDeactivate()
{
    // Activation lost while this pop-up hides itself (a pick, the close
    // button, a click on the combo box) is no reason to raise the flag.
    if (m_hiding || !isVisible())
        return;
    // When the cursor lies strictly inside the combo box as activation is lost,
    // setVisibleFlag(true) is called on it; the pop-up hides in either case.
    if (comboBoxFilter) {
        const QRect comboOnScreen(comboBoxFilter->mapToGlobal(QPoint(0, 0)), comboBoxFilter->size());
        if (strictlyInside(QCursor::pos(), comboOnScreen))
            comboBoxFilter->setVisibleFlag(true);
    }
    hide();
}

void TFormComboBoxFilter::ListBoxFilterClick()
{
    const QList<QListWidgetItem *> selected = ListBoxFilter->selectedItems();
    if (selected.isEmpty() || !comboBoxFilter)
        return;
    // The first combo box item equal to the line ignoring case becomes current, or none.
    // ListChange runs before the pop-up hides.
    const QString text = selected.first()->text();
    QStringList comboTexts;
    for (int i = 0; i < comboBoxFilter->count(); ++i)
        comboTexts.append(comboBoxFilter->itemText(i));
    comboBoxFilter->setCurrentIndex(indexOfIgnoringCase(comboTexts, text));
    comboBoxFilter->ListChange();
    hide();
}

void TFormComboBoxFilter::Button1SiborikomiKaizyoClick()
{
    // Choices are cleared before the rebuild so rebuildComboBoxes finds no saved text to keep.
    setListItems(comboBoxItems());
    clearComboBoxes();
    rebuildComboBoxes();
}

void TFormComboBoxFilter::Button2CloseClick()
{
    hide();
    clearComboBoxes();
}

void TFormComboBoxFilter::ComboBoxFilterChange(int column)
{
    // The change arrives queued; a pop-up closed meanwhile has nothing to filter.
    QComboBox *combo = getComboBox(column);
    if (!combo || !isVisible())
        return;
    resetIfCancel(combo);
    filterList();
    // The first three columns send the user back to the list.
    if (column < 3)
        ListBoxFilter->setFocus();
}

bool TFormComboBoxFilter::event(QEvent *event)
{
    // Losing activation closes the pop-up through FormDeactivate; the event still goes to the base
    // class.
    if (event->type() == QEvent::WindowDeactivate)
        FormDeactivate();
    return QWidget::event(event);
}

bool TFormComboBoxFilter::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on the list picks its current line, as a click does; the arrow
    // keys only move through the lines.
    if (watched == ListBoxFilter && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            ListBoxFilterClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormComboBoxFilter::setVisible(bool visible)
{
    // m_hiding is true only while a hide runs, so FormDeactivate ignores the deactivation hiding
    // causes. The previous value comes back afterwards, so a nested call does not reset it early.
    const bool wasHiding = m_hiding;
    m_hiding = !visible;
    QWidget::setVisible(visible);
    m_hiding = wasHiding;
}

void TFormComboBoxFilter::showEvent(QShowEvent *event)
{
    FormShow();
    QWidget::showEvent(event);
}

// Every road that closes the pop-up drops the column choices, so the next
// opening starts from all items.
void TFormComboBoxFilter::hideEvent(QHideEvent *event)
{
    // A spontaneous hide, one from the window system, keeps the choices.
    if (!event->spontaneous())
        clearComboBoxes();
    QWidget::hideEvent(event);
}

void TFormComboBoxFilter::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void TFormComboBoxFilter::layoutChildren()
{
    // The list fills the top m_listHeight pixels and the visible combos sit side by side below it
    // at their own widths. The button panel takes the bottom PANEL_HEIGHT pixels, with a button at
    // each end.
    const int w = width();
    ListBoxFilter->setGeometry(0, 0, w, m_listHeight);
    int x = 0;
    for (int j = 0; j < 8; ++j) {
        QComboBox *combo = getComboBox(j);
        if (combo->isHidden())
            continue;
        combo->setGeometry(x, m_listHeight, combo->width(), COLUMN_COMBO_HEIGHT);
        x += combo->width();
    }
    Panel1Filter->setGeometry(0, height() - PANEL_HEIGHT, w, PANEL_HEIGHT);
    Button1SiborikomiKaizyo->setGeometry(0, 0, BUTTON_WIDTH, PANEL_HEIGHT);
    Button2Close->setGeometry(w - BUTTON_WIDTH, 0, BUTTON_WIDTH, PANEL_HEIGHT);
}
