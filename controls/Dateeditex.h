#pragma once

#include "Quilletexport.h"
#include "Labelledpanel.h"
#include "Tformatgridinfo.h"

#include <QDate>

class TDateEdit;

namespace Quillet {

// The labelled panel whose box is a date edit. GUIText mirrors the date
// edit's text; the date, its display form and the picker's limits pass
// through to the date edit.
class QUILLET_EXPORT TDateEditEx : public TLabelledPanel
{
    Q_OBJECT
    // The one published value whose form-file default is not 0.
    Q_CLASSINFO("FormFileDefault.EraMode", "emAD")
    Q_PROPERTY(QString GUIText READ text WRITE setText)
    Q_PROPERTY(QString GUITopTitle READ topTitle WRITE setTopTitle)
    Q_PROPERTY(QString GUILastTitle READ lastTitle WRITE setLastTitle)
    Q_PROPERTY(int GUIFontSize READ fontSize WRITE setFontSize)
    Q_PROPERTY(QColor GUIFontColor READ fontColor WRITE setFontColor)
    Q_PROPERTY(QString GUIFontName READ fontName WRITE setFontName)
    Q_PROPERTY(bool GUIFontBold READ fontBold WRITE setFontBold)
    Q_PROPERTY(bool GUIFontItalic READ fontItalic WRITE setFontItalic)
    Q_PROPERTY(bool GUIFontUnderline READ fontUnderline WRITE setFontUnderline)
    Q_PROPERTY(bool GUIFontStrikeOut READ fontStrikeOut WRITE setFontStrikeOut)
    Q_PROPERTY(Quillet::TMultipulEdit::TImeMode GUIIMEMode READ imeMode WRITE setImeMode)
    Q_PROPERTY(TGUIComInf::TObjectStyle GUIObjectStyle READ objectStyle WRITE setObjectStyle)
    Q_PROPERTY(int GUIBoxWidth READ boxWidth WRITE setBoxWidth)
    Q_PROPERTY(TGUIComInf::TPanelStyle GUIPanelStyle READ panelStyle WRITE setPanelStyle)
    Q_PROPERTY(int GUICapMargin READ capMargin WRITE setCapMargin)
    Q_PROPERTY(int GUIUnitMargin READ unitMargin WRITE setUnitMargin)
    // The limits are the picker's: read back from it. A form writes them
    // without an exception: Designer and the form loader cannot take one.
    Q_PROPERTY(QDate MinDate READ GetMinDate WRITE writeMinDate)
    Q_PROPERTY(QDate MaxDate READ GetMaxDate WRITE writeMaxDate)
    Q_PROPERTY(TFormatGridInfo::TEraMode EraMode READ GetEraMode WRITE SetEraMode)
    Q_PROPERTY(QDate DateTime READ GetDateTime WRITE SetDateTime)

public:
    explicit TDateEditEx(QWidget *parent = nullptr);
    ~TDateEditEx() override;

    QString text() const { return m_text; }
    // Stores the text and writes it to the date edit.
    void setText(const QString &text);

    // Limits that would cross throw platform::EDateTimeError and change nothing.
    void SetMinDate(const QDate &date);
    QDate GetMinDate() const;
    void SetMaxDate(const QDate &date);
    QDate GetMaxDate() const;
    // The property writers: limits that would cross are refused with a
    // warning, and the limits stay as they were.
    void writeMinDate(const QDate &date);
    void writeMaxDate(const QDate &date);
    void SetEraMode(TEraMode mode);
    TEraMode GetEraMode() const;
    void SetDateTime(const QDate &date);
    QDate GetDateTime() const;

    void setEditObjects() { arrangeObjects(); }

    // The date edit's change handler.
    void ChangeEvent(QObject *sender);

    TDateEdit *dateEdit = nullptr;

protected:
    void layOut() override { setEditObjects(); }

private:
    void writeLimit(void (TDateEditEx::*setter)(const QDate &), const QDate &date);

    QString m_text;
};

} // namespace Quillet

namespace Dateeditex {
// Puts TDateEditEx on the palette page "Quillet".
QUILLET_EXPORT void Register();
} // namespace Dateeditex
