#include "Dateedit.h"

#include "Ceraname.h"
#include "Multipuledit.h"
#include "Palette.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>

namespace {

constexpr char16_t BACKSPACE = 8;
constexpr char16_t TAB = 9;
constexpr char16_t CARRIAGE_RETURN = 13;
constexpr char16_t ESCAPE = 27;

// The widest range Qt's date editor can hold; its own default minimum is
// 14 September 1752.
const QDate PICKER_FLOOR(100, 1, 1);
const QDate PICKER_CEILING(9999, 12, 31);

// "yyyy" of the date formats: at least four digits.
QString fourDigitYear(int year)
{
    return year < 0 ? QLatin1Char('-') + QString::number(-year).rightJustified(4, QLatin1Char('0'))
                    : QString::number(year).rightJustified(4, QLatin1Char('0'));
}

} // namespace

TDateEditPicker::TDateEditPicker(TDateEdit *owner)
    : QDateEdit(owner)
    , m_owner(owner)
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    // Qt's own default minimum (14 September 1752) is no limit of the
    // caller's: it would raise an earlier date just by opening the picker.
    setDateRange(PICKER_FLOOR, PICKER_CEILING);
}

void TDateEditPicker::setMinDate(const QDate &date)
{
    if (date.isValid() && date > maximumDate())
        throw platform::EDateTimeError(QStringLiteral("The minimum date %1 is after the maximum date %2")
                                           .arg(date.toString(Qt::ISODate), maximumDate().toString(Qt::ISODate)));
    setMinimumDate(date);
}

void TDateEditPicker::setMaxDate(const QDate &date)
{
    if (date.isValid() && date < minimumDate())
        throw platform::EDateTimeError(QStringLiteral("The maximum date %1 is before the minimum date %2")
                                           .arg(date.toString(Qt::ISODate), minimumDate().toString(Qt::ISODate)));
    setMaximumDate(date);
}

bool TDateEditPicker::event(QEvent *event)
{
    // Tab would move between the date's sections; here it closes the picker.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QDateEdit::event(event);
}

void TDateEditPicker::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete) {
        m_owner->DatePickerKeyDown(this, event->key());
        event->accept();
        return;
    }
    const QChar typed = Quillet::typedCharacter(event);
    if (!typed.isNull()) {
        QChar key = typed;
        m_owner->DatePickerKeyPress(this, key);
        // The keys that close the picker end here: passed on, Enter or
        // Escape would reach the field (and reopen it) or the dialog.
        if (!isVisible()) {
            event->accept();
            return;
        }
    }
    QDateEdit::keyPressEvent(event);
    // Keys the picker does not use stay here; the field under it would
    // empty itself on Space.
    event->accept();
}

void TDateEditPicker::focusOutEvent(QFocusEvent *event)
{
    QDateEdit::focusOutEvent(event);
    // Its own calendar pop-up and a switch to another window leave it open.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    m_owner->DatePickerExit(this);
}

void TDateEditPicker::mouseReleaseEvent(QMouseEvent *event)
{
    QDateEdit::mouseReleaseEvent(event);
    m_owner->DatePickerClick(this);
}

TDateEdit::TDateEdit(QWidget *parent)
    : QLineEdit(parent)
    , dateTime(QDate::currentDate())
{
    setReadOnly(true);
    datePicker = new TDateEditPicker(this);
    datePicker->hide();
    datePicker->setFocusPolicy(Qt::ClickFocus);
    connect(datePicker, &QDateEdit::dateChanged, this, [this] { DatePickerOnChange(datePicker); });
}

TDateEdit::~TDateEdit()
{
    delete datePicker;
    datePicker = nullptr;
}

void TDateEdit::SetDateTime(const QDate &date)
{
    dateTime = date;
    showText(viewDate(dateTime));
}

void TDateEdit::SetEraMode(TEraMode mode)
{
    eraMode = mode;
    showText(viewDate(dateTime));
}

void TDateEdit::showText(const QString &text)
{
    setText(text);
    // A text wider than the field shows its start (the era name), not its end.
    setCursorPosition(0);
}

void TDateEdit::SetMinDate(const QDate &date)
{
    if (datePicker)
        datePicker->setMinDate(date);
}

void TDateEdit::SetMaxDate(const QDate &date)
{
    if (datePicker)
        datePicker->setMaxDate(date);
}

QDate TDateEdit::minDate() const
{
    return datePicker ? datePicker->minimumDate() : QDate();
}

QDate TDateEdit::maxDate() const
{
    return datePicker ? datePicker->maximumDate() : QDate();
}

QString TDateEdit::viewDate(const QDate &date) const
{
    if (!date.isValid())
        return {};
    const QString monthDay = QString::number(date.month()) + QChar(u'月') + QString::number(date.day()) + QChar(u'日');
    if (eraMode == TFormatGridInfo::emAD)
        return fourDigitYear(date.year()) + QChar(u'年') + monthDay;
    CEraName era(date);
    era.resolveEra();
    return era.getEraName() + QString::number(era.getEraYear()) + QChar(u'年') + monthDay;
}

void TDateEdit::viewDatePicker()
{
    if (!datePicker)
        return;
    datePicker->setDate(dateTime);
    datePicker->setGeometry(-1, -1, width(), height());
    datePicker->show();
    datePicker->setFocus(Qt::OtherFocusReason);
}

void TDateEdit::hideDatePicker()
{
    closePicker(true);
}

void TDateEdit::closePicker(bool takeFocus)
{
    if (!datePicker || !datePicker->isVisible())
        return;
    // A date picked in the picker reached the field as it changed
    // (DatePickerOnChange). Without a pick the date stays, even where the
    // picker showed it moved into its limits or its range.
    showText(viewDate(dateTime));
    datePicker->hide();
    if (takeFocus)
        setFocus(Qt::OtherFocusReason);
}

void TDateEdit::Click()
{
    viewDatePicker();
}

void TDateEdit::KeyDown(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        viewDatePicker();
        // The edit still hears its Enter (returnPressed), but a dialog's
        // default button does not: the key went to opening the picker.
        QLineEdit::keyPressEvent(event);
        event->accept();
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Space:
    case Qt::Key_Delete:
        // The date stays; only the text goes.
        setText(QString());
        event->accept();
        return;
    default:
        break;
    }
    // The date can still be copied out of the field.
    if (event->matches(QKeySequence::Copy)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TDateEdit::keyPressEvent(QKeyEvent *event)
{
    // Inside a dialog Escape cancels the dialog, as in the numeric edit. Enter
    // still opens the picker: it is the field's one key for it.
    if (event->matches(QKeySequence::Cancel) && Quillet::dialogTakesKey(this, event)) {
        event->ignore();
        return;
    }
    KeyDown(event);
}

void TDateEdit::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QLineEdit::mousePressEvent(event);
}

void TDateEdit::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    QLineEdit::mouseReleaseEvent(event);
    if (click)
        Click();
}

void TDateEdit::DatePickerKeyPress(QObject *, QChar &key)
{
    switch (key.unicode()) {
    case TAB:
    case CARRIAGE_RETURN:
    case ESCAPE:
        hideDatePicker();
        break;
    case BACKSPACE:
        hideDatePicker();
        setText(QString());
        break;
    default:
        break;
    }
}

void TDateEdit::DatePickerKeyDown(QObject *, int key)
{
    if (key != Qt::Key_Delete)
        return;
    hideDatePicker();
    setText(QString());
}

void TDateEdit::DatePickerExit(QObject *)
{
    // The focus went to another control (or nowhere): it is not pulled back
    // from a control the user chose.
    const QWidget *focus = QApplication::focusWidget();
    closePicker(!focus || focus == datePicker);
}

void TDateEdit::DatePickerOnChange(QObject *)
{
    // Only changes while the picker is open; opening it sets its date first.
    if (!datePicker || !datePicker->isVisible())
        return;
    dateTime = datePicker->date();
    showText(viewDate(dateTime));
}

void TDateEdit::DatePickerClick(QObject *)
{
}

namespace Dateedit {

void Register()
{
    Quillet::RegisterComponent(QStringLiteral("Samples"), QStringLiteral("TDateEdit"),
                               [](QWidget *parent) { return new TDateEdit(parent); });
}

} // namespace Dateedit
