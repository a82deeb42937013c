/*
 * Wraps a TDateEdit as the box of a labelled panel. Each textChanged of the edit reaches
 * ChangeEvent, which stores the edit's text as GUIText through setText. The date, era mode and
 * limit accessors pass straight to the edit. The limit property writers go through writeLimit,
 * which turns the setters' EDateTimeError into a warning.
 */
#include "Dateeditex.h"

#include "Dateedit.h"
#include "Palette.h"
#include "platform/Exception.h"

#include <QDebug>

namespace Quillet {

namespace {
// The size a date edit has before anything sets it.
constexpr int DATE_EDIT_WIDTH = 121;
constexpr int DATE_EDIT_HEIGHT = 21;
} // namespace

TDateEditEx::TDateEditEx(QWidget *parent)
    : TLabelledPanel(parent)
{
    dateEdit = new TDateEdit(this);
    dateEdit->resize(DATE_EDIT_WIDTH, DATE_EDIT_HEIGHT);
    // Typed and programmed changes alike come here, so m_text follows whatever the edit shows.
    connect(dateEdit, &QLineEdit::textChanged, this, [this] { ChangeEvent(dateEdit); });
    adoptBox(dateEdit, true, false);
}

TDateEditEx::~TDateEditEx() = default;

void TDateEditEx::setText(const QString &text)
{
    m_text = text;
    dateEdit->setText(text);
    // As the date edit shows its own texts: from the start.
    dateEdit->setCursorPosition(0);
}

void TDateEditEx::SetMinDate(const QDate &date)
{
    dateEdit->SetMinDate(date);
}

QDate TDateEditEx::GetMinDate() const
{
    return dateEdit->minDate();
}

void TDateEditEx::SetMaxDate(const QDate &date)
{
    dateEdit->SetMaxDate(date);
}

QDate TDateEditEx::GetMaxDate() const
{
    return dateEdit->maxDate();
}

void TDateEditEx::writeMinDate(const QDate &date)
{
    writeLimit(&TDateEditEx::SetMinDate, date);
}

void TDateEditEx::writeMaxDate(const QDate &date)
{
    writeLimit(&TDateEditEx::SetMaxDate, date);
}

// One catch serves both writers: the member pointer picks SetMinDate or SetMaxDate.
void TDateEditEx::writeLimit(void (TDateEditEx::*setter)(const QDate &), const QDate &date)
{
    try {
        (this->*setter)(date);
    } catch (const platform::EDateTimeError &error) {
        // The message is built after the setter failed, so it reports the limits left in place.
        // For example, a MinDate later than the current MaxDate is refused, and the old pair is
        // named.
        qWarning().noquote() << QStringLiteral("%1 \"%2\": %3; the limits stay %4 to %5")
                                    .arg(QString::fromLatin1(metaObject()->className()), objectName(), error.message(),
                                         GetMinDate().toString(Qt::ISODate), GetMaxDate().toString(Qt::ISODate));
    }
}

void TDateEditEx::SetEraMode(TEraMode mode)
{
    dateEdit->SetEraMode(mode);
}

TEraMode TDateEditEx::GetEraMode() const
{
    return dateEdit->GetEraMode();
}

void TDateEditEx::SetDateTime(const QDate &date)
{
    dateEdit->SetDateTime(date);
}

QDate TDateEditEx::GetDateTime() const
{
    return dateEdit->GetDateTime();
}

void TDateEditEx::ChangeEvent(QObject *)
{
    setText(dateEdit->GetText());
}

} // namespace Quillet

namespace Dateeditex {

void Register()
{
    Quillet::RegisterComponent(QStringLiteral("Quillet"), QStringLiteral("Quillet::TDateEditEx"),
                               [](QWidget *parent) { return new Quillet::TDateEditEx(parent); });
}

} // namespace Dateeditex
