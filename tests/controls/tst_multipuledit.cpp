/*
 * Qt Test cases for TMultipulEdit, a line edit whose input style (normal, integer or float)
 * decides how typed characters change the text, which characters are refused and which warnings
 * are shown. keyRules feeds key events from a data table through the real widget, then compares
 * the text, the caret, the recorded warning boxes and the keys emitted through keyPressed.
 * rulesRunWithoutAWidget runs the same rules through applyNumericKeyRules on a plain
 * NumericEditState. init clears a ScriptedMessageBox and installs it as the message box service so
 * that each test sees only its own warnings, and cleanup uninstalls it. Further cases cover paste,
 * input method commits, IME mode, alignment and palette registration.
 */
#include "controls/Multipuledit.h"
#include "controls/Palette.h"
#include "platform/MessageBox.h"
#include "platform/ScriptedMessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTestEventList>

using Quillet::TMultipulEdit;

namespace {

// These are compared exactly with the recorded box texts, so they must match the strings the edit
// shows.
const QString COMMA_WARNING = QStringLiteral("カンマは入力できません。");
const QString NOT_NUMERIC_WARNING = QStringLiteral("数値以外の入力はできません。");

// A key that types a character QTest cannot spell in ASCII (full-width ones).
class TextKeyClick : public QTestEvent
{
public:
    // Holds a single character, typed by simulate.
    explicit TextKeyClick(QChar c)
        : m_char(c)
    {
    }
    void simulate(QWidget *w) override
    {
        // Key_unknown with the character as text means the edit only sees the text. This is how
        // full-width characters reach it.
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(m_char), Qt::NoModifier);
    }
    // QTestEventList copies clone every event, and QFETCH copies the list out of the data table,
    // so each event needs a working clone.
    QTestEvent *clone() const override { return new TextKeyClick(*this); }

private:
    QChar m_char;
};

// Key clicks that type `text`, one key per character.
QTestEventList typed(const QString &text)
{
    QTestEventList events;
    for (QChar c : text) {
        // ASCII goes through addKeyClick(char), which QTest maps to a key code. Anything from 0x80
        // up uses TextKeyClick: "1．" gives one of each.
        if (c.unicode() < 0x80)
            events.addKeyClick(c.toLatin1());
        else
            events.append(new TextKeyClick(c));
    }
    return events;
}

// The list is taken by value, so the caller's list stays untouched. For example,
// withKey(typed("3"), Key_Left) types 3 and then presses Left.
QTestEventList withKey(QTestEventList events, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    events.addKeyClick(key, mods);
    return events;
}

// Keys the edit handed on, with "_" for a character 0 (refused or consumed).
QString forwardedText(const QSignalSpy &spy)
{
    QString keys;
    for (const QList<QVariant> &args : spy) {
        const QChar key = args.at(0).value<QChar>();
        keys.append(key.isNull() ? QLatin1Char('_') : key);
    }
    return keys;
}

} // namespace

class TestMultipulEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void keyRules_data();
    void keyRules();
    void pastePassesUnexamined();
    void inputMethodCommitFollowsTheRules();
    void rulesRunWithoutAWidget_data();
    void rulesRunWithoutAWidget();
    void inputStyleSetsImeMode_data();
    void inputStyleSetsImeMode();
    void alignStyle();
    void registersOnPalette();

private:
    // Records each message box the edit asks for, with its text, caption and flags, instead of
    // showing it.
    platform::ScriptedMessageBox m_boxes;
};

void TestMultipulEdit::init()
{
    m_boxes.clear();
    // Installed before every test so refused keys never open a real modal box, and cleared so
    // counts start at zero.
    platform::setMessageBoxService(&m_boxes);
}

void TestMultipulEdit::cleanup()
{
    // Undoes init, so the service no longer points at this test's recorder.
    platform::setMessageBoxService(nullptr);
}

void TestMultipulEdit::keyRules_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("text");
    // When selLength is 0, selStart is the caret position. Otherwise it selects selLength
    // characters from selStart.
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<int>("expectedCaret");
    QTest::addColumn<QStringList>("warnings");
    // One character per keyPressed signal, with "_" where the emitted key was null. An empty
    // string means no signal at all.
    QTest::addColumn<QString>("forwarded");

    const int normal = TGUIComInf::idNormal;
    const int integer = TGUIComInf::idInteger;
    const int decimal = TGUIComInf::idFloat;

    // Free text: nothing is examined.
    QTest::newRow("normal: every key goes in") << normal << "" << 0 << 0 << typed(u"a,.-0 ＋１"_qs) << u"a,.-0 ＋１"_qs << 8
                                                << QStringList() << u"a,.-0 ＋１"_qs;

    // Integer: no period, full-width digits become ASCII.
    QTest::newRow("integer: period ignored") << integer << "" << 0 << 0 << typed(u"1.2"_qs) << "12" << 2 << QStringList()
                                             << "1_2";
    // In integer style the full-width period is refused silently, with no warning, just like the
    // ASCII one.
    QTest::newRow("integer: full-width period ignored") << integer << "" << 0 << 0 << typed(u"1．"_qs) << "1" << 1
                                                        << QStringList() << "1_";
    // Full-width digits are converted before insertion, so the signal already carries ASCII "12".
    QTest::newRow("integer: full-width digits") << integer << "" << 0 << 0 << typed(u"１２"_qs) << "12" << 2
                                                << QStringList() << "12";

    // The sign toggles at the head wherever the caret is.
    QTest::newRow("minus, caret at start") << integer << "12" << 0 << 0 << typed(u"-"_qs) << "-12" << 3 << QStringList()
                                           << "_";
    // The caret sits between the digits, yet the sign still goes to the head. The caret ends at 3,
    // the end of "-12", and the key is consumed.
    QTest::newRow("minus, caret inside") << integer << "12" << 1 << 0 << typed(u"-"_qs) << "-12" << 3 << QStringList()
                                         << "_";
    QTest::newRow("minus, caret at end") << integer << "12" << 2 << 0 << typed(u"-"_qs) << "-12" << 3 << QStringList()
                                         << "_";
    // The selected "1" is not replaced: the minus only adds the sign, and the caret goes to the
    // end.
    QTest::newRow("minus over a selection") << integer << "12" << 0 << 1 << typed(u"-"_qs) << "-12" << 3
                                            << QStringList() << "_";
    // The first minus gives "-12" and the second removes the sign again, leaving "12" with the
    // caret at 2.
    QTest::newRow("minus twice toggles back") << integer << "12" << 1 << 0 << typed(u"--"_qs) << "12" << 2
                                              << QStringList() << "__";
    QTest::newRow("full-width minus toggles") << integer << "12" << 0 << 0 << typed(u"－"_qs) << "-12" << 3
                                              << QStringList() << "_";
    // " 5 " is trimmed to "5" before the sign goes on, giving "-5" with the caret at 2.
    QTest::newRow("minus drops blanks around the number") << integer << " 5 " << 1 << 0 << typed(u"-"_qs) << "-5" << 2
                                                          << QStringList() << "_";
    // Only in an empty edit does the minus pass on as a typed character, so "-" is emitted.
    QTest::newRow("minus into empty edit") << integer << "" << 0 << 0 << typed(u"-"_qs) << "-" << 1 << QStringList()
                                           << "-";

    // Decimal: the period rule.
    QTest::newRow("float: minus, period, digit") << decimal << "" << 0 << 0 << typed(u"-.5"_qs) << "-0.5" << 4
                                                 << QStringList() << "-_5";
    // A period into an empty decimal edit writes "0." itself and consumes the key.
    QTest::newRow("float: period into empty edit") << decimal << "" << 0 << 0 << typed(u"."_qs) << "0." << 2
                                                   << QStringList() << "_";
    QTest::newRow("float: full-width period into empty edit") << decimal << "" << 0 << 0 << typed(u"．"_qs) << "0." << 2
                                                              << QStringList() << "_";
    // After digits with no period yet, the period and the digit both pass as typed, so ".5" is
    // emitted.
    QTest::newRow("float: period after digits") << decimal << "12" << 2 << 0 << typed(u".5"_qs) << "12.5" << 4
                                                << QStringList() << ".5";
    // A period over a selection that is not the whole text resets the edit to "0.". The selected
    // "2" alone is not what gets replaced.
    QTest::newRow("float: period over partial selection") << decimal << "123" << 1 << 1 << typed(u"."_qs) << "0." << 2
                                                          << QStringList() << "_";
    // The same reset happens when the text already has a period: "12.5" with "5" selected becomes
    // "0.".
    QTest::newRow("float: period over selection, period present") << decimal << "12.5" << 3 << 1 << typed(u"."_qs)
                                                                   << "0." << 2 << QStringList() << "_";
    // With a caret and no selection, a second period is refused without a warning.
    QTest::newRow("float: second period refused") << decimal << "1.5" << 1 << 0 << typed(u"."_qs) << "1.5" << 1
                                                  << QStringList() << "_";

    // A lone zero is replaced, no leading zeros.
    QTest::newRow("digit replaces lone zero") << integer << "0" << 1 << 0 << typed(u"5"_qs) << "5" << 1 << QStringList()
                                              << "5";
    // "-0" plus 5 is rewritten to "-5" by the edit, so the key is consumed. For a lone "0", the
    // zero is emptied and the 5 passes.
    QTest::newRow("digit replaces zero after minus") << integer << "-0" << 2 << 0 << typed(u"5"_qs) << "-5" << 2
                                                     << QStringList() << "_";
    // A second zero after a lone zero would make a leading zero, so it is refused silently.
    QTest::newRow("zero after lone zero refused") << integer << "0" << 1 << 0 << typed(u"0"_qs) << "0" << 1
                                                  << QStringList() << "_";
    // A zero in front of the digit 5 at caret 0 would also lead the number, so it is refused.
    QTest::newRow("zero in front of a number refused") << integer << "5" << 0 << 0 << typed(u"0"_qs) << "5" << 0
                                                       << QStringList() << "_";
    // Caret 1 in "-5" is right after the sign, so this zero would lead the digits too.
    QTest::newRow("zero after the minus of -5 refused") << integer << "-5" << 1 << 0 << typed(u"0"_qs) << "-5" << 1
                                                        << QStringList() << "_";
    QTest::newRow("full-width zero in front refused") << integer << "5" << 0 << 0 << typed(u"０"_qs) << "5" << 0
                                                      << QStringList() << "_";
    // After a lone minus there are no digits yet, so one zero passes, giving "-0".
    QTest::newRow("zero after lone minus") << integer << "-" << 1 << 0 << typed(u"0"_qs) << "-0" << 2 << QStringList()
                                           << "0";
    QTest::newRow("zero after a digit") << integer << "1" << 1 << 0 << typed(u"0"_qs) << "10" << 2 << QStringList()
                                        << "0";
    QTest::newRow("zero into empty edit") << integer << "" << 0 << 0 << typed(u"0"_qs) << "0" << 1 << QStringList()
                                          << "0";
    // The selection covers all of "5", so the zero replaces it and is not leading anything.
    QTest::newRow("zero over whole selection") << integer << "5" << 0 << 1 << typed(u"0"_qs) << "0" << 1
                                               << QStringList() << "0";

    // Refused keys and their warnings.
    QTest::newRow("comma warns") << decimal << "1" << 1 << 0 << typed(u","_qs) << "1" << 1
                                 << QStringList{COMMA_WARNING} << "_";
    // The comma warning applies in both numeric styles and to the full-width comma.
    QTest::newRow("full-width comma warns") << integer << "1" << 1 << 0 << typed(u"，"_qs) << "1" << 1
                                            << QStringList{COMMA_WARNING} << "_";
    QTest::newRow("letter warns") << integer << "1" << 1 << 0 << typed(u"a"_qs) << "1" << 1
                                  << QStringList{NOT_NUMERIC_WARNING} << "_";
    QTest::newRow("blank warns") << integer << "1" << 1 << 0 << typed(u" "_qs) << "1" << 1
                                 << QStringList{NOT_NUMERIC_WARNING} << "_";
    QTest::newRow("plus warns") << decimal << "1" << 1 << 0 << typed(u"+"_qs) << "1" << 1
                                << QStringList{NOT_NUMERIC_WARNING} << "_";
    QTest::newRow("full-width letter warns") << decimal << "1" << 1 << 0 << typed(u"ａ"_qs) << "1" << 1
                                             << QStringList{NOT_NUMERIC_WARNING} << "_";
    // Ctrl+C reaches the edit as a control character. It is refused with the non-numeric warning,
    // and the selected "12" stays as it was.
    QTest::newRow("ctrl+c warns") << integer << "12" << 0 << 2 << withKey({}, Qt::Key_C, Qt::ControlModifier) << "12"
                                  << 2 << QStringList{NOT_NUMERIC_WARNING} << "_";
    // Control characters are characters too: each one the table does not name warns.
    QTest::newRow("escape warns") << integer << "12" << 2 << 0 << withKey({}, Qt::Key_Escape) << "12" << 2
                                  << QStringList{NOT_NUMERIC_WARNING} << "_";
    // The warning comes instead of the backspace, so "12.5" keeps all its characters.
    QTest::newRow("ctrl+backspace warns and deletes nothing") << decimal << "12.5" << 4 << 0
                                                              << withKey({}, Qt::Key_Backspace, Qt::ControlModifier)
                                                              << "12.5" << 4 << QStringList{NOT_NUMERIC_WARNING} << "_";
    QTest::newRow("ctrl+enter warns") << integer << "12" << 2 << 0 << withKey({}, Qt::Key_Return, Qt::ControlModifier)
                                      << "12" << 2 << QStringList{NOT_NUMERIC_WARNING} << "_";
    QTest::newRow("ctrl+[ warns") << integer << "12" << 2 << 0 << withKey({}, Qt::Key_BracketLeft, Qt::ControlModifier)
                                  << "12" << 2 << QStringList{NOT_NUMERIC_WARNING} << "_";
    // Delete carries no text, so the rules never see it. The first digit is deleted normally and
    // no keyPressed is emitted.
    QTest::newRow("delete key is no character") << integer << "12" << 0 << 0 << withKey({}, Qt::Key_Delete) << "2" << 0
                                                << QStringList() << "";
    // Plain Return is refused with no warning, unlike Ctrl+Return above.
    QTest::newRow("enter refused silently") << integer << "12" << 2 << 0 << withKey({}, Qt::Key_Return) << "12" << 2
                                            << QStringList() << "_";
    // Backspace is emitted as character 8 and deletes the "2" as usual.
    QTest::newRow("backspace passes") << integer << "12" << 2 << 0 << withKey({}, Qt::Key_Backspace) << "1" << 1
                                      << QStringList() << QString(QChar(8));
    // Left carries no text and emits nothing. It only moves the caret from 3 back to 2.
    QTest::newRow("arrow keys are no characters") << integer << "12" << 2 << 0 << withKey(typed(u"3"_qs), Qt::Key_Left)
                                                  << "123" << 2 << QStringList() << "3";
}

void TestMultipulEdit::keyRules()
{
    QFETCH(int, style);
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QTestEventList, keys);
    QFETCH(QString, expectedText);
    QFETCH(int, expectedCaret);
    QFETCH(QStringList, warnings);
    QFETCH(QString, forwarded);

    TMultipulEdit edit;
    // The data table keeps styles as int, so they are cast back to TInputDataStyle here.
    edit.setInputStyle(TInputDataStyle(style));
    edit.setText(text);
    if (selLength > 0)
        edit.setSelection(selStart, selLength);
    else
        edit.setCursorPosition(selStart);
    // The widget is shown and focused so the simulated key events reach it.
    edit.show();
    edit.setFocus();
    // The spy is made after setText and the selection, so it records only the keys simulated
    // below.
    QSignalSpy keySpy(&edit, &TMultipulEdit::keyPressed);

    keys.simulate(&edit);

    QCOMPARE(edit.text(), expectedText);
    QCOMPARE(edit.cursorPosition(), expectedCaret);
    QStringList shown;
    for (const auto &record : m_boxes.records()) {
        shown << record.text;
        QCOMPARE(record.caption, u"不正な入力"_qs);
        // Every warning must use the same caption and the OK button with the exclamation icon.
        QCOMPARE(record.flags, unsigned(platform::mb::MB_OK | platform::mb::MB_ICONEXCLAMATION));
    }
    QCOMPARE(shown, warnings);
    QCOMPARE(forwardedText(keySpy), forwarded);
}

void TestMultipulEdit::pastePassesUnexamined()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(u"1,a"_qs);
    // When there is no clipboard the text does not read back, so the test skips instead of
    // failing.
    if (clipboard->text() != u"1,a"_qs)
        QSKIP("No clipboard on this platform");

    TMultipulEdit edit;
    edit.setInputStyle(TGUIComInf::idInteger);
    edit.show();
    QSignalSpy keySpy(&edit, &TMultipulEdit::keyPressed);
    // Ctrl+V pastes "1,a" into an integer edit unexamined: no warning, and the only signal carries
    // character 22.
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);

    QCOMPARE(edit.text(), u"1,a"_qs);
    QCOMPARE(m_boxes.count(), 0);
    QCOMPARE(forwardedText(keySpy), QString(QChar(22)));
}

void TestMultipulEdit::inputMethodCommitFollowsTheRules()
{
    // Text committed by an input method is typed characters too.
    TMultipulEdit edit;
    edit.setInputStyle(TGUIComInf::idFloat);
    edit.show();

    // This event has an empty preedit and no attributes, so only the commit string acts on the
    // edit.
    QInputMethodEvent digits(QString(), {});
    digits.setCommitString(u"１２．５"_qs);
    QApplication::sendEvent(&edit, &digits);
    // The full-width digits and period are converted one by one, as typed keys would be.
    QCOMPARE(edit.text(), u"12.5"_qs);
    QCOMPARE(m_boxes.count(), 0);

    QInputMethodEvent letters(QString(), {});
    letters.setCommitString(u"あ"_qs);
    // A committed character that is not numeric is refused with one warning and leaves "12.5"
    // unchanged.
    QApplication::sendEvent(&edit, &letters);
    QCOMPARE(edit.text(), u"12.5"_qs);
    QCOMPARE(m_boxes.count(), 1);
    QCOMPARE(m_boxes.last().text, NOT_NUMERIC_WARNING);
}

void TestMultipulEdit::rulesRunWithoutAWidget_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");
    QTest::addColumn<QChar>("key");
    QTest::addColumn<QString>("expectedText");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QChar>("expectedKey");
    QTest::addColumn<int>("warning");

    const int integer = TGUIComInf::idInteger;
    const int decimal = TGUIComInf::idFloat;
    const int none = int(Quillet::NumericKeyWarning::None);
    // " 0" with the caret at 2 holds a lone zero. The text is emptied (textReplaced true) and the
    // 7 passes for insertion.
    QTest::newRow("lone zero emptied, digit passes") << integer << " 0" << 2 << 0 << QChar(u'7') << "" << true
                                                     << QChar(u'7') << none;
    QTest::newRow("full-width digit converted") << integer << "" << 0 << 0 << QChar(0xFF19) << "" << false << QChar(u'9')
                                                << none;
    // After a lone minus, the period makes the rules write "-0." themselves and null the key.
    QTest::newRow("period after lone minus") << decimal << "-" << 1 << 0 << QChar(u'.') << "-0." << true << QChar()
                                             << none;
    QTest::newRow("control code refused") << decimal << "1" << 1 << 0 << QChar(3) << "1" << false << QChar()
                                          << int(Quillet::NumericKeyWarning::NotNumeric);
    // Tab is character 9. It passes unchanged and raises no warning.
    QTest::newRow("tab passes") << decimal << "1" << 1 << 0 << QChar(9) << "1" << false << QChar(9) << none;
    QTest::newRow("escape refused") << integer << "1" << 1 << 0 << QChar(27) << "1" << false << QChar()
                                    << int(Quillet::NumericKeyWarning::NotNumeric);
    QTest::newRow("delete character refused") << integer << "1" << 1 << 0 << QChar(127) << "1" << false << QChar()
                                              << int(Quillet::NumericKeyWarning::NotNumeric);
    // In normal style even a comma passes, and a lone "0" is left alone.
    QTest::newRow("normal style untouched") << int(TGUIComInf::idNormal) << "0" << 1 << 0 << QChar(u',') << "0" << false
                                            << QChar(u',') << none;
}

void TestMultipulEdit::rulesRunWithoutAWidget()
{
    QFETCH(int, style);
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(QChar, key);
    QFETCH(QString, expectedText);
    QFETCH(bool, replaced);
    QFETCH(QChar, expectedKey);
    QFETCH(int, warning);

    // The state holds the text and the selection. applyNumericKeyRules may rewrite the text, set
    // textReplaced and change the key in place.
    Quillet::NumericEditState state{text, selStart, selLength};
    const auto shown = Quillet::applyNumericKeyRules(TInputDataStyle(style), state, key);
    QCOMPARE(int(shown), warning);
    QCOMPARE(state.text, expectedText);
    QCOMPARE(state.textReplaced, replaced);
    // key is compared after the call because the rules change it by reference: converted, passed,
    // or nulled when refused or consumed.
    QCOMPARE(key, expectedKey);
}

void TestMultipulEdit::inputStyleSetsImeMode_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("imeMode");
    QTest::newRow("normal") << int(TGUIComInf::idNormal) << int(TMultipulEdit::imDontCare);
    // Both numeric styles ask for imClose, while normal leaves the IME at imDontCare.
    QTest::newRow("integer") << int(TGUIComInf::idInteger) << int(TMultipulEdit::imClose);
    QTest::newRow("float") << int(TGUIComInf::idFloat) << int(TMultipulEdit::imClose);
}

void TestMultipulEdit::inputStyleSetsImeMode()
{
    QFETCH(int, style);
    QFETCH(int, imeMode);
    TMultipulEdit edit;
    // Through the published property, as a form file would set it.
    QVERIFY(edit.setProperty("GUIInputStyle", QVariant::fromValue(TInputDataStyle(style))));
    QCOMPARE(int(edit.inputStyle()), style);
    QCOMPARE(int(edit.imeMode()), imeMode);
    // The IME mode may be closed, but input method events stay enabled, so committed text still
    // reaches the rules.
    QVERIFY(edit.testAttribute(Qt::WA_InputMethodEnabled));
}

void TestMultipulEdit::alignStyle()
{
    TMultipulEdit edit;
    // A new edit starts left-aligned.
    QCOMPARE(edit.alignStyle(), TGUIComInf::taLeftPos);
    QVERIFY(edit.alignment() & Qt::AlignLeft);

    QVERIFY(edit.setProperty("GUIAlignStyle", QVariant::fromValue(TGUIComInf::taRightPos)));
    QVERIFY(edit.alignment() & Qt::AlignRight);

    edit.setAlignStyle(TGUIComInf::taLeftPos);
    QVERIFY(edit.alignment() & Qt::AlignLeft);
    // Switching back must clear the right flag, not only add the left one.
    QVERIFY(!(edit.alignment() & Qt::AlignRight));
}

void TestMultipulEdit::registersOnPalette()
{
    // Register has to run before the page is read, or the entry is not there.
    Multipuledit::Register();
    const auto page = Quillet::PalettePage(u"Quillet"_qs);
    const auto it = std::find_if(page.begin(), page.end(),
                                 [](const auto &entry) { return entry.className == u"Quillet::TMultipulEdit"_qs; });
    QVERIFY(it != page.end());
    QWidget parent;
    // create builds an instance under the given parent. qobject_cast returns null unless it really
    // is a TMultipulEdit.
    QVERIFY(qobject_cast<TMultipulEdit *>(it->create(&parent)));
}

QTEST_MAIN(TestMultipulEdit)
#include "tst_multipuledit.moc"
