#pragma once

#include "Quilletexport.h"

#include <functional>

#include "Tguicominf.h"

#include <QLineEdit>
#include <QString>

class QKeyEvent;
class QInputMethodEvent;

namespace Quillet {

// What the numeric key rules see of an edit and may change: its text and its
// selection (selStart is the caret when nothing is selected). The rules work
// on this so they run without a widget; TMultipulEdit copies it in and out.
struct QUILLET_EXPORT NumericEditState {
    QString text;
    int selStart = 0;
    int selLength = 0;
    // Set when a rule wrote the text (even the same text): the caret moves.
    bool textReplaced = false;

    QString selText() const { return text.mid(selStart, selLength); }
    // A rule rewrote the text; the caret goes to `caret`, nothing selected.
    void replaceText(const QString &newText, int caret);
};

// Warning a refused key earns; the acceptance step names it, the edit shows it.
enum class NumericKeyWarning { None, Comma, NotNumeric };

// Texts of the two warnings and of their box caption.
QUILLET_EXPORT QString numericWarningText(NumericKeyWarning warning);
QUILLET_EXPORT QString numericWarningCaption();

// The acceptance step for idInteger and idFloat: refuses what cannot belong to
// a number (key becomes 0), turns full-width digits and signs into ASCII and
// applies the period rule. Returns the warning to show, if any.
QUILLET_EXPORT NumericKeyWarning acceptNumericKey(TInputDataStyle style, NumericEditState &edit, QChar &key);

// The period rule for a "." key: true when it may be inserted unchanged.
QUILLET_EXPORT bool checkPositionPeriod(TInputDataStyle style, NumericEditState &edit, QChar &key);

// The editing step: the sign toggle at the head, no leading zeros, a lone
// zero replaced by the next digit. Shows nothing.
QUILLET_EXPORT void numericKeyFilter(NumericEditState &edit, QChar &key);
// The same on a live edit: writes its text (so textChanged fires) and caret.
QUILLET_EXPORT void numericKeyFilter(QLineEdit *edit, QChar *key);

// The key rules run both steps on a copy of the state; the caller applies it.
// Returns the warning of the acceptance step.
QUILLET_EXPORT NumericKeyWarning applyNumericKeyRules(TInputDataStyle style, NumericEditState &edit, QChar &key);

// A single-line edit that can be told to take only a number.
class QUILLET_EXPORT TMultipulEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(TGUIComInf::TTextAlignStyle GUIAlignStyle READ alignStyle WRITE setAlignStyle)
    Q_PROPERTY(TGUIComInf::TInputDataStyle GUIInputStyle READ inputStyle WRITE setInputStyle)
    Q_PROPERTY(TImeMode imeMode READ imeMode WRITE setImeMode)

public:
    // Input-method modes as the host system knows them; only imClose and
    // imDontCare are set by the input styles.
    enum TImeMode { imDisable, imClose, imOpen, imDontCare };
    Q_ENUM(TImeMode)

    explicit TMultipulEdit(QWidget *parent = nullptr);
    ~TMultipulEdit() override;

    TTextAlignStyle alignStyle() const { return m_alignStyle; }
    void setAlignStyle(TTextAlignStyle style);

    TInputDataStyle inputStyle() const { return m_inputStyle; }
    void setInputStyle(TInputDataStyle style);

    TImeMode imeMode() const { return m_imeMode; }
    void setImeMode(TImeMode mode);

    // The period rule on this edit's text and selection; may rewrite the text.
    bool checkPositionPeriod(QChar &key);

Q_SIGNALS:
    // Every typed character after the rules: character 0 when it was refused
    // or consumed by a rule.
    void keyPressed(QChar key);

protected:
    // One typed character: the rules in the numeric styles, then keyPressed.
    virtual void KeyPress(QChar &key);

    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    NumericEditState state() const;
    void applyState(const NumericEditState &edit);
    void insertCharacter(QChar key);

    TTextAlignStyle m_alignStyle = TGUIComInf::taLeftPos;
    TInputDataStyle m_inputStyle = TGUIComInf::idNormal;
    TImeMode m_imeMode = imDontCare;
};

// Sets any widget's input-method mode the way the edit sets its own.
QUILLET_EXPORT void applyImeMode(QWidget *widget, TMultipulEdit::TImeMode mode);

// The character a key event types, as a character message would carry it
// (Ctrl+letter as its control code, Backspace 8, Ctrl+Backspace 127, Tab 9,
// Enter 13, Ctrl+Enter 10, Esc 27); a null character for keys that type
// nothing (arrows, Delete, function keys).
QUILLET_EXPORT QChar typedCharacter(const QKeyEvent *event);

// Whether the dialog that holds a control takes a key before the control
// sees it: Escape for the dialog's cancelling, Enter for its default button
// (where it has one).
QUILLET_EXPORT bool dialogTakesKey(const QWidget *control, const QKeyEvent *event);

// Hands the character a key event types to a control's KeyPress handler, as
// the character message would. Returns the character to type (the typed one
// or the handler's replacement), or a null character when the event is
// settled: it types nothing, or it is a key the control's dialog takes (then
// `typed` is null too, the handler does not see it and the caller passes the
// event on), or the handler refused it (consumed, except Enter, which still
// reaches the dialog's default button).
QUILLET_EXPORT QChar keyPressCharacter(QKeyEvent *event, const std::function<void(QChar &)> &keyPress, QChar *typed,
                        const QWidget *control = nullptr);

} // namespace Quillet

namespace Multipuledit {
// Puts TMultipulEdit on the palette page "Quillet".
QUILLET_EXPORT void Register();
} // namespace Multipuledit
