/*
 * Keeps numeric input in an edit box to a valid number, one typed character at a time. The rules
 * work on a NumericEditState (text, selection, and a flag for a replaced text), so they need no
 * widget; stateOf and applyStateTo copy that state out of a QLineEdit and back. TMultipulEdit's
 * keyPressEvent turns a key event into one character through keyPressCharacter and hands it to
 * KeyPress. For the integer and float styles, KeyPress first runs acceptNumericKey, which may
 * rewrite, drop or warn about the key, then numericKeyFilter for signs, periods and zeros, and
 * finally emits keyPressed. Committed input-method text and multi-character events take the same
 * path one character at a time.
 */
#include "Multipuledit.h"

#include "Palette.h"
#include "platform/Application.h"
#include "platform/MessageBox.h"
#include "platform/StringOps.h"

#include <QDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPushButton>

#include <algorithm>
#include <limits>

namespace Quillet {

namespace {

// The control codes a character carries; typedCharacter produces them from key events, and
// insertCharacter acts on them.
constexpr char16_t BACKSPACE = 8;
constexpr char16_t TAB = 9;
constexpr char16_t LINE_FEED = 10;
constexpr char16_t CARRIAGE_RETURN = 13;
constexpr char16_t CTRL_V = 22;
constexpr char16_t ESCAPE = 27;
constexpr char16_t DELETE_CHARACTER = 127;
constexpr char16_t FULLWIDTH_OFFSET = 0xFEE0;

bool isNumericStyle(TInputDataStyle style)
{
    return style == TGUIComInf::idInteger || style == TGUIComInf::idFloat;
}

bool isNonZeroDigit(QChar key)
{
    return key >= QLatin1Char('1') && key <= QLatin1Char('9');
}

} // namespace

// The caret lands at `caret` with no selection. textReplaced makes applyStateTo write the state
// back; a state without it leaves the edit alone.
void NumericEditState::replaceText(const QString &newText, int caret)
{
    text = newText;
    selStart = caret;
    selLength = 0;
    textReplaced = true;
}

// Returns an empty text for None.
QString numericWarningText(NumericKeyWarning warning)
{
    switch (warning) {
    case NumericKeyWarning::Comma:
        return QStringLiteral("カンマは入力できません。");
    case NumericKeyWarning::NotNumeric:
        return QStringLiteral("数値以外の入力はできません。");
    case NumericKeyWarning::None:
        break;
    }
    return {};
}

QString numericWarningCaption()
{
    return QStringLiteral("不正な入力");
}

// Returns whether a period may go in as typed; when it returns false, key is cleared. The integer
// style drops every period, and styles other than integer and float let it pass. In float style, a
// selection (even a partial one) or an empty text becomes "0." with the caret at 2: for example,
// "12" wholly selected gives "0.". A second period is dropped.
bool checkPositionPeriod(TInputDataStyle style, NumericEditState &edit, QChar &key)
{
    if (style == TGUIComInf::idInteger) {
        key = QChar();
        return false;
    }
    if (style != TGUIComInf::idFloat)
        return true;

    const bool hasPeriod = edit.text.contains(QLatin1Char('.'));
    // Any selection, even a partial one, restarts the number as "0.".
    if (edit.selLength > 0 || (!hasPeriod && edit.text.isEmpty())) {
        edit.replaceText(QStringLiteral("0."), 2);
        key = QChar();
        return false;
    }
    if (hasPeriod) {
        key = QChar();
        return false;
    }
    return true;
}

// Applies only to the integer and float styles, and only when the key is not null. Commas of
// either width, and any key outside the accepted set, clear the key and return a warning. Minus,
// ASCII digits, backspace, tab and Ctrl+V pass unchanged. A period is checked by
// checkPositionPeriod, whose result is not used here because it clears the key itself.
NumericKeyWarning acceptNumericKey(TInputDataStyle style, NumericEditState &edit, QChar &key)
{
    if (!isNumericStyle(style) || key.isNull())
        return NumericKeyWarning::None;

    const char16_t code = key.unicode();
    if (code == u'-')
        return NumericKeyWarning::None;
    if (code == u'.') {
        checkPositionPeriod(style, edit, key);
        return NumericKeyWarning::None;
    }
    if (code == u',' || code == 0xFF0C) {
        key = QChar();
        return NumericKeyWarning::Comma;
    }
    if ((code >= u'0' && code <= u'9') || code == BACKSPACE || code == TAB)
        return NumericKeyWarning::None;
    if (code >= 0xFF10 && code <= 0xFF19) {
        // Maps a fullwidth digit to its ASCII digit: 0xFF15 − 0xFEE0 = 0x35, which is '5'.
        key = QChar(char16_t(code - FULLWIDTH_OFFSET));
        return NumericKeyWarning::None;
    }
    if (code == 0xFF0D) {
        key = QLatin1Char('-');
        return NumericKeyWarning::None;
    }
    if (code == 0xFF0E) {
        key = QLatin1Char('.');
        checkPositionPeriod(style, edit, key);
        return NumericKeyWarning::None;
    }
    // Enter is swallowed without a warning; keyPressCharacter then ignores the event, so the
    // window can still act on it.
    if (code == CARRIAGE_RETURN) {
        key = QChar();
        return NumericKeyWarning::None;
    }
    // Pasting passes; the pasted text is not examined here.
    if (code == CTRL_V)
        return NumericKeyWarning::None;
    key = QChar();
    return NumericKeyWarning::NotNumeric;
}

// Runs after acceptNumericKey, on the key it left.
void numericKeyFilter(NumericEditState &edit, QChar &key)
{
    if (key == QLatin1Char('-')) {
        QString number = platform::trimControl(edit.text);
        // On an empty text the minus is not handled here and is inserted as typed.
        if (number.isEmpty())
            return;
        // The sign toggles at the head wherever the caret stands.
        if (number.startsWith(QLatin1Char('-')))
            number.remove(0, 1);
        else
            number.prepend(QLatin1Char('-'));
        // For example, "12" becomes "-12" with the caret at 3, and "-12" becomes "12".
        edit.replaceText(number, int(number.size()));
        key = QChar();
        return;
    }
    if (key == QLatin1Char('.')) {
        // A period after a lone minus gives "-0." with the caret at 3; any other period passes as
        // it came.
        if (edit.text == QLatin1String("-")) {
            edit.replaceText(QStringLiteral("-0."), 3);
            key = QChar();
        }
        return;
    }
    if (key == QLatin1Char('0')) {
        // A zero passes into an empty text, after a lone minus, or over a selection of the whole
        // text.
        if (edit.text.isEmpty() || edit.text == QLatin1String("-") || edit.selText() == edit.text)
            return;
        // Only signs and zeros before the insertion point: a leading zero.
        const QStringView head = QStringView(edit.text).left(edit.selStart + edit.selLength);
        // For example, "-0" with the caret at 2 drops the zero, but "10" keeps it because the head
        // holds '1'.
        for (QChar c : head)
            if (c != QLatin1Char('-') && c != QLatin1Char('0'))
                return;
        key = QChar();
        return;
    }
    if (!isNonZeroDigit(key))
        return;
    const QString number = platform::trimControl(edit.text);
    // A lone "0" is cleared and the digit then goes in, so "0" plus '5' gives "5". A "-0" takes
    // the digit here and the key is cleared, so "-0" plus '7' gives "-7" with the caret at 2.
    if (number == QLatin1String("0")) {
        edit.replaceText(QString(), 0);
    } else if (number == QLatin1String("-0")) {
        const QString replaced = QLatin1String("-") + key;
        edit.replaceText(replaced, int(replaced.size()));
        key = QChar();
    }
}

// Runs both steps on one state and leaves showing the warning to the caller.
NumericKeyWarning applyNumericKeyRules(TInputDataStyle style, NumericEditState &edit, QChar &key)
{
    if (!isNumericStyle(style))
        return NumericKeyWarning::None;
    const NumericKeyWarning warning = acceptNumericKey(style, edit, key);
    numericKeyFilter(edit, key);
    return warning;
}

namespace {

NumericEditState stateOf(const QLineEdit *edit)
{
    NumericEditState state;
    state.text = edit->text();
    // Without a selection, selStart is the caret and selLength keeps its default.
    if (edit->hasSelectedText()) {
        state.selStart = edit->selectionStart();
        state.selLength = int(edit->selectedText().size());
    } else {
        state.selStart = edit->cursorPosition();
    }
    return state;
}

void applyStateTo(QLineEdit *edit, const NumericEditState &state)
{
    if (!state.textReplaced)
        return;
    // The text is set only when it differs; the caret is then placed at selStart.
    if (edit->text() != state.text)
        edit->setText(state.text);
    edit->setCursorPosition(state.selStart);
}

} // namespace

void numericKeyFilter(QLineEdit *edit, QChar *key)
{
    if (!edit || !key)
        return;
    NumericEditState state = stateOf(edit);
    numericKeyFilter(state, *key);
    applyStateTo(edit, state);
}

QChar typedCharacter(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool control = (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier);
    const int key = event->key();
    // With Ctrl (and no Alt), a letter gives code 1 to 26, so Ctrl+V gives 22, which is CTRL_V.
    if (control && key >= Qt::Key_A && key <= Qt::Key_Z)
        return QChar(char16_t(key - Qt::Key_A + 1));
    if (control && key >= Qt::Key_BracketLeft && key <= Qt::Key_BracketRight)
        return QChar(char16_t(key - Qt::Key_BracketLeft + ESCAPE)); // 27 to 29
    switch (key) {
    case Qt::Key_Backspace:
        return QChar(control ? DELETE_CHARACTER : BACKSPACE);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return QChar(TAB);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QChar(control ? LINE_FEED : CARRIAGE_RETURN);
    case Qt::Key_Escape:
        return QChar(ESCAPE);
    case Qt::Key_Delete:
        return {}; // edits the text; it types no character
    default:
        break;
    }
    // Any other key gives the first character of its text, or null when it carries none.
    const QString text = event->text();
    if (text.isEmpty())
        return {};
    return text.at(0);
}

// True only inside a QDialog window, and only for the cancel key sequence or for Return or Enter.
// Return counts when no modifier is held; Enter also counts with the keypad modifier. Either needs
// a visible default button in the dialog.
bool dialogTakesKey(const QWidget *control, const QKeyEvent *event)
{
    const auto *dialog = control ? qobject_cast<const QDialog *>(control->window()) : nullptr;
    if (!dialog)
        return false;
    if (event->matches(QKeySequence::Cancel))
        return true;
    // The keys and modifiers with which a dialog presses its default button.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (!enter || !(mods == Qt::NoModifier || (mods == Qt::KeypadModifier && event->key() == Qt::Key_Enter)))
        return false;
    const auto buttons = dialog->findChildren<QPushButton *>();
    return std::any_of(buttons.begin(), buttons.end(),
                       [](const QPushButton *button) { return button->isDefault() && button->isVisible(); });
}

QChar keyPressCharacter(QKeyEvent *event, const std::function<void(QChar &)> &keyPress, QChar *typed,
                        const QWidget *control)
{
    // The dialog's keys never reach the control as characters: passed on,
    // they reach the dialog.
    *typed = dialogTakesKey(control, event) ? QChar() : typedCharacter(event);
    // A key with no character leaves the event untouched for the caller.
    if (typed->isNull())
        return QChar();
    QChar key = *typed;
    keyPress(key);
    // When the handler cleared the key, the event is accepted so the edit inserts nothing. A
    // carriage return is ignored instead, so it travels on to the parent widgets.
    if (key.isNull()) {
        if (typed->unicode() == CARRIAGE_RETURN)
            event->ignore();
        else
            event->accept();
    }
    return key;
}

void applyImeMode(QWidget *widget, TMultipulEdit::TImeMode mode)
{
    // imDisable turns input methods off; every other mode leaves them on.
    widget->setAttribute(Qt::WA_InputMethodEnabled, mode != TMultipulEdit::imDisable);
    // A closed input method starts in direct (Latin) input; the user may still open it.
    widget->setInputMethodHints(mode == TMultipulEdit::imClose ? Qt::ImhPreferLatin : Qt::ImhNone);
}

TMultipulEdit::TMultipulEdit(QWidget *parent)
    : QLineEdit(parent)
{
    // No length limit of its own: a text the program sets is kept whole.
    setMaxLength(std::numeric_limits<int>::max());
    setAlignStyle(TGUIComInf::taLeftPos);
    // Runs after the alignment so the widget's input-method attributes match the stored mode from
    // the start.
    setImeMode(imDontCare);
}

TMultipulEdit::~TMultipulEdit() = default;

void TMultipulEdit::setAlignStyle(TTextAlignStyle style)
{
    m_alignStyle = style;
    const Qt::Alignment horizontal = style == TGUIComInf::taLeftPos ? Qt::AlignLeft : Qt::AlignRight;
    setAlignment(horizontal | Qt::AlignVCenter);
}

void TMultipulEdit::setInputStyle(TInputDataStyle style)
{
    m_inputStyle = style;
    // Numeric styles open with the input method closed, and this overrides any mode set earlier.
    setImeMode(isNumericStyle(style) ? imClose : imDontCare);
}

void TMultipulEdit::setImeMode(TImeMode mode)
{
    m_imeMode = mode;
    applyImeMode(this, mode);
}

bool TMultipulEdit::checkPositionPeriod(QChar &key)
{
    // Works on the edit's current state and writes any replacement back.
    NumericEditState edit = state();
    const bool accepted = Quillet::checkPositionPeriod(m_inputStyle, edit, key);
    applyState(edit);
    return accepted;
}

void TMultipulEdit::KeyPress(QChar &key)
{
    if (isNumericStyle(m_inputStyle)) {
        NumericEditState edit = state();
        const NumericKeyWarning warning = acceptNumericKey(m_inputStyle, edit, key);
        // Written back before the message box, so a text such as "0." is already shown;
        // numericKeyFilter then reads the edit anew.
        applyState(edit);
        if (warning != NumericKeyWarning::None) {
            platform::Application::instance()->messageBox(numericWarningText(warning), numericWarningCaption(),
                                                          platform::mb::MB_OK | platform::mb::MB_ICONEXCLAMATION);
        }
        numericKeyFilter(this, &key);
    }
    // Emitted for every style, with the final key, which may be null.
    Q_EMIT keyPressed(key);
}

void TMultipulEdit::keyPressEvent(QKeyEvent *event)
{
    const QString text = event->text();
    const bool plainText = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // Several characters in one event (composed input): each one on its own,
    // as separate character messages would arrive.
    if (plainText && text.size() > 1) {
        for (QChar c : text) {
            QChar key = c;
            KeyPress(key);
            if (!key.isNull())
                insertCharacter(key);
        }
        event->accept();
        return;
    }

    QChar typed;
    const QChar key = keyPressCharacter(event, [this](QChar &k) { KeyPress(k); }, &typed, this);
    // Keys without a character, and keys a dialog takes, get the line edit's default handling.
    if (typed.isNull()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (key.isNull())
        return;
    // An unchanged key is inserted by QLineEdit as usual; a rewritten one, such as a fullwidth
    // digit turned ASCII, by insertCharacter.
    if (key == typed) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    insertCharacter(key);
    event->accept();
}

void TMultipulEdit::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    if (!isNumericStyle(m_inputStyle) || commit.isEmpty()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // Text committed by the input method goes through the key rules one
    // character at a time, like typed characters.
    QInputMethodEvent preeditOnly(event->preeditString(), event->attributes());
    QLineEdit::inputMethodEvent(&preeditOnly);
    for (QChar c : commit) {
        QChar key = c;
        KeyPress(key);
        if (!key.isNull())
            insertCharacter(key);
    }
    event->accept();
}

NumericEditState TMultipulEdit::state() const
{
    return stateOf(this);
}

void TMultipulEdit::applyState(const NumericEditState &edit)
{
    applyStateTo(this, edit);
}

void TMultipulEdit::insertCharacter(QChar key)
{
    // Backspace deletes and Ctrl+V pastes; tab, carriage return and any other code below 0x20
    // insert nothing.
    switch (key.unicode()) {
    case BACKSPACE:
        backspace();
        break;
    case CTRL_V:
        paste();
        break;
    case TAB:
    case CARRIAGE_RETURN:
        break;
    default:
        if (key.unicode() >= 0x20)
            insert(QString(key));
        break;
    }
}

} // namespace Quillet

namespace Multipuledit {

// Puts TMultipulEdit on the palette page "Quillet" with a factory that builds it under the given
// parent.
void Register()
{
    Quillet::RegisterComponent(QStringLiteral("Quillet"), QStringLiteral("Quillet::TMultipulEdit"),
                               [](QWidget *parent) { return new Quillet::TMultipulEdit(parent); });
}

} // namespace Multipuledit
