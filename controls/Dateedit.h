#pragma once

#include "Quilletexport.h"
#include "Tformatgridinfo.h"

#include <QDate>
#include <QDateEdit>
#include <QLineEdit>

class QKeyEvent;
class TDateEdit;

// The date picker laid over a TDateEdit while it is open. It reports its
// typed characters, its loss of focus and its clicks to the date edit.
class QUILLET_EXPORT TDateEditPicker : public QDateEdit
{
    Q_OBJECT
public:
    explicit TDateEditPicker(TDateEdit *owner);

    // The limits. A minimum after the maximum, or a maximum before the
    // minimum, is refused with platform::EDateTimeError and changes nothing.
    void setMinDate(const QDate &date);
    void setMaxDate(const QDate &date);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    TDateEdit *m_owner;
};

// A read-only field holding one date, shown in the Western form (2024年1月5日)
// or in the Japanese era form (令和6年1月5日). A click or Enter opens a date
// picker laid over the field; Backspace, Space or Delete empty the field but
// keep the date.
class QUILLET_EXPORT TDateEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TDateEdit(QWidget *parent = nullptr);
    ~TDateEdit() override;

    void SetDateTime(const QDate &date);
    QDate GetDateTime() const { return dateTime; }
    void SetEraMode(TEraMode mode);
    TEraMode GetEraMode() const { return eraMode; }
    // Limits of the picker; the field itself keeps none. The picker refuses
    // limits in the wrong order (platform::EDateTimeError).
    void SetMinDate(const QDate &date);
    void SetMaxDate(const QDate &date);
    QDate minDate() const;
    QDate maxDate() const;
    QString GetText() const { return text(); }

    // The display text of a date in the current mode; changes nothing.
    QString viewDate(const QDate &date) const;
    void viewDatePicker();
    void hideDatePicker();

    // The picker's handlers.
    void DatePickerKeyPress(QObject *sender, QChar &key);
    // The Delete key in the picker: closes it and empties the field, as
    // Delete does in the field itself.
    void DatePickerKeyDown(QObject *sender, int key);
    void DatePickerExit(QObject *sender);
    void DatePickerOnChange(QObject *sender);
    void DatePickerClick(QObject *sender);

    TDateEditPicker *datePicker = nullptr;
    TEraMode eraMode = TFormatGridInfo::emAD;
    QDate dateTime;

protected:
    virtual void Click();
    virtual void KeyDown(QKeyEvent *event);

    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    friend class TDateEditPicker;
    // Closing the picker because the focus went elsewhere: the focus stays there.
    void closePicker(bool takeFocus);
    // Sets the text and shows it from its start.
    void showText(const QString &text);

    bool m_pressed = false;
};

namespace Dateedit {
// Puts TDateEdit on the palette page "Samples".
QUILLET_EXPORT void Register();
} // namespace Dateedit
