/*
 * Implements the labelled numeric edit, a TMultipulEdit box whose every textChanged reaches
 * ChangeEvent. In the integer and float input styles, ChangeEvent runs normaliseNumberText and
 * shows a message box for each warning it reports. It then writes the normalised text back through
 * writeEdit, which skips unchanged text so the caret stays put. In every style the edit's text is
 * then stored as GUIText.
 */
#include "Editex.h"

#include "Palette.h"
#include "platform/Application.h"
#include "platform/MessageBox.h"

namespace Quillet {

namespace {

// The size an edit has before anything sets it.
constexpr int EDIT_WIDTH = 121;
constexpr int EDIT_HEIGHT = 21;
// Distance from the full-width forms to ASCII: full-width '1' U+FF11 minus 0xFEE0 gives U+0031
// '1'.
constexpr char16_t FULLWIDTH_OFFSET = 0xFEE0;

QString minusWarningText()
{
    return QStringLiteral("負号の位置が不正です。");
}

QString notNumberWarningText()
{
    return QStringLiteral("数値ではありません。");
}

void warn(const QString &text)
{
    platform::Application::instance()->messageBox(text, numericWarningCaption(),
                                                  platform::mb::MB_OK | platform::mb::MB_ICONEXCLAMATION);
}

bool isFullWidthNumberCharacter(char16_t code)
{
    // Full-width digits 0 to 9, then the full-width plus sign, comma, hyphen-minus and full stop.
    // Other full-width characters stay as they are and fail the numeric check.
    return (code >= 0xFF10 && code <= 0xFF19) || (code >= 0xFF0B && code <= 0xFF0E);
}

} // namespace

NumberTextCheck normaliseNumberText(const QString &text)
{
    NumberTextCheck result;
    QString s = text;
    for (QChar &c : s)
        if (isFullWidthNumberCharacter(c.unicode()))
            c = QChar(char16_t(c.unicode() - FULLWIDTH_OFFSET));
    s.remove(QLatin1Char('+'));
    s.remove(QLatin1Char(','));
    // Periods after the first are dropped, not rejected: "1.2.3" becomes "1.23".
    const qsizetype period = s.indexOf(QLatin1Char('.'));
    if (period >= 0) {
        const QString tail = s.mid(period + 1).remove(QLatin1Char('.'));
        s = s.left(period + 1) + tail;
    }
    // The first character is not examined for a minus, so "-5" passes and "--5" becomes "-5".
    // "5-3" earns the warning and becomes "53".
    if (!s.isEmpty()) {
        const QString tail = s.mid(1);
        if (tail.contains(QLatin1Char('-'))) {
            result.misplacedMinus = true;
            s = s.left(1) + QString(tail).remove(QLatin1Char('-'));
        }
    }
    // A text left empty, such as one made only of plus signs and commas, gets no warning. Since
    // isNumeric admits 'e', "1e5" passes unchanged.
    if (!s.isEmpty() && !TEditEx::isNumeric(s, true)) {
        result.notNumeric = true;
        s.clear();
    }
    result.text = s;
    return result;
}

TEditEx::TEditEx(QWidget *parent)
    : TLabelledPanel(parent)
{
    edit = new TMultipulEdit(this);
    edit->resize(EDIT_WIDTH, EDIT_HEIGHT);
    connect(edit, &QLineEdit::textChanged, this, [this] { ChangeEvent(edit); });
    adoptBox(edit, true, false);
}

TEditEx::~TEditEx() = default;

void TEditEx::setText(const QString &text)
{
    m_text = text;
    writeEdit(text);
}

void TEditEx::writeEdit(const QString &text)
{
    // The same text again changes nothing, so the caret of a person typing
    // stays where it is; a new text is shown from its start.
    if (edit->text() == text)
        return;
    edit->setText(text);
    edit->setCursorPosition(0);
}

void TEditEx::setAlignStyle(TTextAlignStyle style)
{
    m_alignStyle = style;
    edit->setAlignStyle(style);
}

void TEditEx::setInputStyle(TInputDataStyle style)
{
    m_inputStyle = style;
    edit->setInputStyle(style);
}

bool TEditEx::isNumeric(const QString &text, bool signAndExponent)
{
    if (text.isEmpty())
        return false;
    const QString permitted = signAndExponent ? QStringLiteral("0123456789-+.eE") : QStringLiteral("0123456789");
    for (QChar c : text) {
        if (c.isSurrogate() || !permitted.contains(c))
            return false;
    }
    return true;
}

void TEditEx::ChangeEvent(QObject *)
{
    const QString s = edit->text();
    if (!s.isEmpty() && (m_inputStyle == TGUIComInf::idInteger || m_inputStyle == TGUIComInf::idFloat)) {
        const NumberTextCheck check = normaliseNumberText(s);
        if (check.misplacedMinus)
            warn(minusWarningText());
        if (check.notNumeric)
            warn(notNumberWarningText());
        // A change runs this handler again on the normalised text, which passes unchanged.
        writeEdit(check.text);
    }
    setText(edit->text());
}

} // namespace Quillet

namespace Editex {

void Register()
{
    Quillet::RegisterComponent(QStringLiteral("Quillet"), QStringLiteral("Quillet::TEditEx"),
                               [](QWidget *parent) { return new Quillet::TEditEx(parent); });
}

} // namespace Editex
