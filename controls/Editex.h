#pragma once

#include "Quilletexport.h"
#include "Labelledpanel.h"

namespace Quillet {

// What the labelled edit makes of a text in the numeric styles, and the
// warnings it earns on the way (the minus warning first).
struct NumberTextCheck {
    QString text;
    bool misplacedMinus = false;
    bool notNumeric = false;
};

// Full-width digits and signs to ASCII, no plus signs or thousands
// separators, only the first period, a minus only at the head; a text that
// still holds anything else is no number and becomes empty.
QUILLET_EXPORT NumberTextCheck normaliseNumberText(const QString &text);

// The labelled panel whose box is a numeric edit. In the numeric styles it
// normalises the edit's text after every change, so pasted or programmed
// text ends up a number (or empty); GUIText mirrors the edit's text.
class QUILLET_EXPORT TEditEx : public TLabelledPanel
{
    Q_OBJECT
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
    Q_PROPERTY(TGUIComInf::TTextAlignStyle GUIAlignStyle READ alignStyle WRITE setAlignStyle)
    Q_PROPERTY(TGUIComInf::TInputDataStyle GUIInputStyle READ inputStyle WRITE setInputStyle)
    Q_PROPERTY(int GUIBoxWidth READ boxWidth WRITE setBoxWidth)
    Q_PROPERTY(TGUIComInf::TPanelStyle GUIPanelStyle READ panelStyle WRITE setPanelStyle)
    Q_PROPERTY(int GUICapMargin READ capMargin WRITE setCapMargin)
    Q_PROPERTY(int GUIUnitMargin READ unitMargin WRITE setUnitMargin)

public:
    explicit TEditEx(QWidget *parent = nullptr);
    ~TEditEx() override;

    QString text() const { return m_text; }
    // Stores the text and writes it to the edit, whose change normalises it.
    void setText(const QString &text);
    TTextAlignStyle alignStyle() const { return m_alignStyle; }
    void setAlignStyle(TTextAlignStyle style);
    TInputDataStyle inputStyle() const { return m_inputStyle; }
    void setInputStyle(TInputDataStyle style);

    void setEditObjects() { arrangeObjects(); }

    // Whether the text is non-empty and made only of digits (and, with the
    // flag, of "-+.eE"); order and count are not examined.
    static bool isNumeric(const QString &text, bool signAndExponent);

    // The edit's change handler.
    void ChangeEvent(QObject *sender);

    TMultipulEdit *edit = nullptr;

protected:
    void layOut() override { setEditObjects(); }

private:
    // Writes the edit's text where it differs.
    void writeEdit(const QString &text);

    QString m_text;
    TTextAlignStyle m_alignStyle = TGUIComInf::taLeftPos;
    TInputDataStyle m_inputStyle = TGUIComInf::idNormal;
};

} // namespace Quillet

namespace Editex {
// Puts TEditEx on the palette page "Quillet".
QUILLET_EXPORT void Register();
} // namespace Editex
