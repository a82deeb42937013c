/*
 * Qt Test suite for the labelled numeric edit panel TEditEx, which wraps an inner edit reached as
 * panel.edit. Text can reach the inner edit in three ways without passing the key rules: written
 * straight into it, set through the panel, or pasted. The tests check how each way is normalised
 * for the integer and float styles and which warnings appear. init installs a scripted message box
 * service before every test function and cleanup removes it, so warnings are recorded rather than
 * shown. Further tests cover long texts, the caret, dialog keys, style pass-through, the static
 * isNumeric check and palette registration.
 */
#include "controls/Editex.h"
#include "controls/Palette.h"
#include "platform/MessageBox.h"
#include "platform/ScriptedMessageBox.h"
#include "tests/controls/LineEditView.h"
#include "tests/support/TestSupport.h"

#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using Quillet::TEditEx;

namespace {

// Warning texts compared verbatim with the recorded boxes: MINUS is expected for a misplaced minus
// sign, NOT_NUMBER for text holding non-numeric characters, and NOT_NUMERIC_KEY for a refused key
// press.
const QString MINUS = u"負号の位置が不正です。"_qs;
const QString NOT_NUMBER = u"数値ではありません。"_qs;
const QString NOT_NUMERIC_KEY = u"数値以外の入力はできません。"_qs;

// How a text reaches the edit without passing the key rules.
enum class Way { Program, Panel, Paste };

} // namespace

// Each slot is a Qt Test function; a slot ending in _data fills the table that its partner reads
// with QFETCH, and the partner runs once for each row.
class TestEditEx : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void normalises_data();
    void normalises();
    void normalNeverChanges_data();
    void normalNeverChanges();
    void typedDigitsReachGUIText();
    void fullWidthTextThroughSetText();
    void textsShownFromTheirStart_data();
    void textsShownFromTheirStart();
    void longTextsKeptWhole_data();
    void longTextsKeptWhole();
    void typingInTheMiddleKeepsTheCaret();
    void dialogKeys_data();
    void dialogKeys();
    void alignAndInputStylePassThrough();
    void isNumeric_data();
    void isNumeric();
    void registersOnPalette();

private:
    // Records every message box call with its text, caption and flags instead of opening a window,
    // so a test can compare warnings without blocking on a modal box.
    platform::ScriptedMessageBox m_boxes;
};

// Runs before each test function and each data row; clearing first stops warnings from an earlier
// row leaking into the next comparison.
void TestEditEx::init()
{
    m_boxes.clear();
    platform::setMessageBoxService(&m_boxes);
}

// Resets the global service after each test, so it no longer points at this fixture's box.
void TestEditEx::cleanup()
{
    platform::setMessageBoxService(nullptr);
}

void TestEditEx::normalises_data()
{
    QTest::addColumn<TInputDataStyle>("style");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("warnings");

    // Each row becomes two table rows, one per numeric style, tagged for example "plus sign,
    // integer" and "plus sign, float". Worked cases: "1.2.3" keeps only its first period and gives
    // "1.23"; "--5" keeps the leading minus, gives "-5" and warns once; "a-b" empties the text and
    // warns twice, minus first; "1e5", a lone "-" and a lone "." stay as they are.
    const struct {
        const char *name;
        QString input;
        QString result;
        QStringList warnings;
    } rows[] = {
        {"full-width digits", u"１２３"_qs, u"123"_qs, {}},
        {"thousands separator", u"1,234"_qs, u"1234"_qs, {}},
        {"full-width separator and sign", u"＋１，２３４．５"_qs, u"1234.5"_qs, {}},
        {"plus sign", u"+5"_qs, u"5"_qs, {}},
        {"plus sign alone", u"+"_qs, QString(), {}},
        {"second period", u"1.2.3"_qs, u"1.23"_qs, {}},
        {"minus inside", u"12-3"_qs, u"123"_qs, {MINUS}},
        {"two minus signs", u"--5"_qs, u"-5"_qs, {MINUS}},
        {"full-width minus inside", u"１－２"_qs, u"12"_qs, {MINUS}},
        {"leading minus", u"-5"_qs, u"-5"_qs, {}},
        {"letters", u"abc"_qs, QString(), {NOT_NUMBER}},
        {"blank between digits", u"1 2"_qs, QString(), {NOT_NUMBER}},
        {"full-width blank", u"1　2"_qs, QString(), {NOT_NUMBER}},
        {"exponent", u"1e5"_qs, u"1e5"_qs, {}},
        {"lone minus", u"-"_qs, u"-"_qs, {}},
        {"lone period", u"."_qs, u"."_qs, {}},
        {"both warnings, minus first", u"a-b"_qs, QString(), {MINUS, NOT_NUMBER}},
        {"emoji", u"1😀"_qs, QString(), {NOT_NUMBER}},
    };
    for (const auto &row : rows) {
        // Both numeric styles must give the same result, so a change to one style's rules fails
        // here.
        for (const TInputDataStyle style : {TGUIComInf::idInteger, TGUIComInf::idFloat}) {
            const char *styleName = style == TGUIComInf::idInteger ? "integer" : "float";
            QTest::addRow("%s, %s", row.name, styleName) << style << row.input << row.result << row.warnings;
        }
    }
    // The integer style normalises like the decimal one: a period stays.
    QTest::newRow("period in an integer") << TGUIComInf::idInteger << u"1.5"_qs << u"1.5"_qs << QStringList();
}

void TestEditEx::normalises()
{
    QFETCH(TInputDataStyle, style);
    QFETCH(QString, input);
    QFETCH(QString, result);
    QFETCH(QStringList, warnings);

    // A fresh panel for each way, so text left by one way cannot hide a fault in the next.
    for (const Way way : {Way::Program, Way::Panel, Way::Paste}) {
        // init runs once per data row, but this loop opens boxes three times, so each pass clears
        // the records itself.
        m_boxes.clear();
        TEditEx panel;
        panel.setInputStyle(style);
        switch (way) {
        case Way::Program:
            panel.edit->setText(input);
            break;
        case Way::Panel:
            panel.setText(input);
            break;
        case Way::Paste:
            // Pasting goes through the system clipboard and Ctrl+V, so it uses the edit's paste
            // handling rather than a setter.
            QGuiApplication::clipboard()->setText(input);
            QTest::keyClick(panel.edit, Qt::Key_V, Qt::ControlModifier);
            break;
        }
        const QString how = way == Way::Program ? u"program"_qs : way == Way::Panel ? u"setText"_qs : u"paste"_qs;
        // QVERIFY2 names the way and the actual text when it fails, because the three passes share
        // one data tag.
        QVERIFY2(panel.edit->text() == result, qPrintable(how + u": "_qs + panel.edit->text()));
        QCOMPARE(panel.text(), result);

        QStringList shown;
        for (const auto &record : m_boxes.records()) {
            shown << record.text;
            // Every warning box must have the same caption and exactly an OK button with the
            // exclamation icon.
            QCOMPARE(record.caption, u"不正な入力"_qs);
            QCOMPARE(record.flags, platform::mb::MB_OK | platform::mb::MB_ICONEXCLAMATION);
        }
        // Order matters: the comparison is element by element, so the minus warning must come
        // before the not-a-number one.
        QVERIFY2(shown == warnings, qPrintable(how + u": "_qs + shown.join(u'|')));
    }
}

void TestEditEx::normalNeverChanges_data()
{
    QTest::addColumn<QString>("input");
    QTest::newRow("letters and signs") << u"a-b,+1.2.3"_qs;
    QTest::newRow("full-width digits") << u"１２３"_qs;
    QTest::newRow("empty") << QString();
}

// With no input style set, the text is left exactly as written and no box appears. The "x" written
// first makes the empty row a real change, because QLineEdit emits nothing when the new text
// equals the old.
void TestEditEx::normalNeverChanges()
{
    QFETCH(QString, input);
    TEditEx panel;
    panel.edit->setText(u"x"_qs);
    panel.edit->setText(input);
    QCOMPARE(panel.edit->text(), input);
    QCOMPARE(panel.text(), input);
    QCOMPARE(m_boxes.count(), 0);
}

void TestEditEx::typedDigitsReachGUIText()
{
    QWidget window;
    TEditEx panel(&window);
    panel.setInputStyle(TGUIComInf::idFloat);
    // Four key clicks ("1", "2", period, "5") must give exactly four textChanged signals, so
    // typing valid characters must not cause an extra rewrite.
    QSignalSpy changes(panel.edit, &QLineEdit::textChanged);
    QTestEventList keys;
    keys.addKeyClicks(u"12"_qs);
    keys.addKeyClick(Qt::Key_Period);
    keys.addKeyClicks(u"5"_qs);
    keys.simulate(panel.edit);
    QCOMPARE(panel.text(), u"12.5"_qs);
    QCOMPARE(changes.count(), 4);
    // A full-width digit typed goes through the key rules, then the panel.
    QTest::sendKeyEvent(QTest::Click, panel.edit, Qt::Key_unknown, QString(QChar(0xFF17)), Qt::NoModifier);
    QCOMPARE(panel.text(), u"12.57"_qs);
    QCOMPARE(m_boxes.count(), 0);
}

void TestEditEx::fullWidthTextThroughSetText()
{
    TEditEx panel;
    panel.setInputStyle(TGUIComInf::idInteger);
    // A full-width minus and full-width digits become "-42" through the panel setter.
    panel.setText(u"－４２"_qs);
    QCOMPARE(panel.text(), u"-42"_qs);
    // The GUIText property reads the panel's text and, when written, passes through the same
    // normalisation, as the full-width 7 shows.
    QCOMPARE(panel.property("GUIText").toString(), u"-42"_qs);
    QVERIFY(panel.setProperty("GUIText", u"７"_qs));
    QCOMPARE(panel.edit->text(), u"7"_qs);
}

void TestEditEx::textsShownFromTheirStart_data()
{
    QTest::addColumn<TInputDataStyle>("style");
    QTest::addColumn<Way>("way");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("shown");

    const QString number = u"123456789012345.25"_qs;
    QTest::newRow("set in the float style") << TGUIComInf::idFloat << Way::Panel << number << number;
    QTest::newRow("set in the integer style") << TGUIComInf::idInteger << Way::Panel << number << number;
    QTest::newRow("set in the normal style") << TGUIComInf::idNormal << Way::Panel << number << number;
    QTest::newRow("set full-width, normalised") << TGUIComInf::idFloat << Way::Panel
                                                << u"１２３４５６７８９０１２３４５．２５"_qs << number;
    QTest::newRow("written into the edit with separators, normalised")
        << TGUIComInf::idInteger << Way::Program << u"1,234,567,890,123,456"_qs << u"1234567890123456"_qs;
    QTest::newRow("pasted with separators, normalised")
        << TGUIComInf::idInteger << Way::Paste << u"1,234,567,890,123,456"_qs << u"1234567890123456"_qs;
}

// A number wider than the edit, set by the program or rewritten by the
// panel, shows its first digits.
void TestEditEx::textsShownFromTheirStart()
{
    QFETCH(TInputDataStyle, style);
    QFETCH(Way, way);
    QFETCH(QString, input);
    QFETCH(QString, shown);

    QWidget window;
    // Owned by window through the parent argument, so it is deleted when window leaves scope.
    auto *panel = new TEditEx(&window);
    panel->setInputStyle(style);
    // A 60-pixel box is narrower than the 16 or more characters in every row; the check on
    // horizontalAdvance below confirms this, so the test cannot pass trivially.
    panel->setBoxWidth(60);
    panel->move(8, 8);
    // Leaves an 8-pixel margin on every side of the panel placed at (8, 8).
    window.resize(panel->width() + 16, panel->height() + 16);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    switch (way) {
    case Way::Program:
        panel->edit->setText(input);
        break;
    case Way::Panel:
        panel->setText(input);
        break;
    case Way::Paste:
        QGuiApplication::clipboard()->setText(input);
        QTest::keyClick(panel->edit, Qt::Key_V, Qt::ControlModifier);
        break;
    }
    QCOMPARE(panel->edit->text(), shown);
    QCOMPARE(panel->text(), shown);
    QVERIFY(panel->edit->width() < panel->edit->fontMetrics().horizontalAdvance(shown));
    // Caret at 0 after a program or panel change, so the view is scrolled to the first digits, not
    // the last.
    QCOMPARE(panel->edit->cursorPosition(), 0);
    // Compared without the caret, which the other edit would not show.
    panel->edit->clearFocus();
    QVERIFY(lineeditview::showsTextFromStart(panel->edit));
    // Only one row saves a screenshot, so the file is written once per run.
    if (QTest::currentDataTag() == QByteArray("set in the float style"))
        QVERIFY(testsupport::saveScreenshot(window.grab().toImage(), u"editex_long_number.png"_qs));
}

void TestEditEx::longTextsKeptWhole_data()
{
    QTest::addColumn<TInputDataStyle>("style");
    QTest::newRow("normal") << TGUIComInf::idNormal;
    QTest::newRow("integer") << TGUIComInf::idInteger;
    QTest::newRow("float") << TGUIComInf::idFloat;
}

// QLineEdit's own limit (32767) would cut what the program sets.
void TestEditEx::longTextsKeptWhole()
{
    QFETCH(TInputDataStyle, style);
    // 200000 characters is over six times QLineEdit's limit; they are all digits, so no style
    // rewrites them and no warning is expected.
    const QString digits(200000, u'7');
    TEditEx panel;
    panel.setInputStyle(style);
    panel.setText(digits);
    QCOMPARE(panel.edit->text().size(), digits.size());
    QCOMPARE(panel.text(), digits);
    QCOMPARE(m_boxes.count(), 0);
    // Typed on at its end, it grows on.
    panel.edit->end(false);
    // The typed 1 must still be accepted past the inner edit's own limit.
    QTest::keyClick(panel.edit, Qt::Key_1);
    QCOMPARE(panel.text().size(), digits.size() + 1);
}

// Each key the panel checks leaves the caret where the key put it.
void TestEditEx::typingInTheMiddleKeepsTheCaret()
{
    TEditEx panel;
    panel.setInputStyle(TGUIComInf::idInteger);
    // Caret at 1 in "12"; typing "5" then "6" inserts at the caret and moves it 1 to 2 to 3,
    // giving "1562" with the caret at 3.
    panel.setText(u"12"_qs);
    panel.edit->setCursorPosition(1);
    QTestEventList keys;
    keys.addKeyClicks(u"56"_qs);
    keys.simulate(panel.edit);
    QCOMPARE(panel.text(), u"1562"_qs);
    QCOMPARE(panel.edit->cursorPosition(), 3);
}

void TestEditEx::dialogKeys_data()
{
    // One of three setups: "dialog" with OK and Cancel, "dialog without default" where no button
    // is default, and a plain "window" with no dialog at all.
    QTest::addColumn<QString>("window");
    // Stored as int and cast back to Qt::Key when the key is sent.
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<QString>("outcome");

    const QStringList none;
    QTest::newRow("Escape cancels the dialog")
        << u"dialog"_qs << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << none << u"rejected"_qs;
    QTest::newRow("Enter presses the dialog's default button")
        << u"dialog"_qs << int(Qt::Key_Return) << Qt::KeyboardModifiers() << none << u"accepted"_qs;
    QTest::newRow("keypad Enter presses the dialog's default button")
        << u"dialog"_qs << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << none << u"accepted"_qs;
    QTest::newRow("Ctrl+C in the dialog is still no number")
        << u"dialog"_qs << int(Qt::Key_C) << Qt::KeyboardModifiers(Qt::ControlModifier) << QStringList{NOT_NUMERIC_KEY}
        << u"open"_qs;
    QTest::newRow("Shift+Escape is no dialog key")
        << u"dialog"_qs << int(Qt::Key_Escape) << Qt::KeyboardModifiers(Qt::ShiftModifier)
        << QStringList{NOT_NUMERIC_KEY} << u"open"_qs;
    QTest::newRow("Enter in a dialog without a default button is refused quietly")
        << u"dialog without default"_qs << int(Qt::Key_Return) << Qt::KeyboardModifiers() << none << u"open"_qs;
    QTest::newRow("Escape outside a dialog is no number")
        << u"window"_qs << int(Qt::Key_Escape) << Qt::KeyboardModifiers() << QStringList{NOT_NUMERIC_KEY}
        << u"open"_qs;
}

// A numeric labelled edit in a dialog with OK and Cancel (or in a plain
// window): the dialog's own keys reach the dialog, any other character is
// judged by the edit.
void TestEditEx::dialogKeys()
{
    QFETCH(QString, window);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QStringList, warnings);
    QFETCH(QString, outcome);

    // top owns either the plain widget or the dialog; dialog aliases it and stays null for the
    // plain window, which then gets no buttons and no finished connection.
    std::unique_ptr<QWidget> top;
    QDialog *dialog = nullptr;
    if (window == u"window") {
        top = std::make_unique<QWidget>();
    } else {
        top = std::make_unique<QDialog>();
        dialog = static_cast<QDialog *>(top.get());
    }
    auto *layout = new QVBoxLayout(top.get());
    auto *edit = new TEditEx(top.get());
    edit->setInputStyle(TGUIComInf::idInteger);
    edit->setText(u"12"_qs);
    layout->addWidget(edit);
    if (dialog) {
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
        // OK and Cancel are wired to accept and reject, so the finished signal reports which one a
        // key reached.
        QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
        layout->addWidget(buttons);
    }
    top->show();
    QVERIFY(QTest::qWaitForWindowExposed(top.get()));
    if (window == u"dialog without default") {
        // Shown first: showing makes the first accepting button the default.
        for (QPushButton *button : top->findChildren<QPushButton *>()) {
            button->setAutoDefault(false);
            button->setDefault(false);
        }
    }
    if (window == u"dialog") {
        // The dialog's OK button is its default one.
        const auto defaults = top->findChildren<QPushButton *>();
        QVERIFY(std::any_of(defaults.begin(), defaults.end(), [](QPushButton *b) { return b->isDefault(); }));
    }
    // -1 stays if finished never fires; the outcome is then "open" or "closed" depending on
    // whether top is still visible.
    int result = -1;
    if (dialog)
        QObject::connect(dialog, &QDialog::finished, dialog, [&result](int r) { result = r; });

    edit->edit->setFocus();
    // Sent straight to the inner edit, so any effect on the dialog must come from the edit letting
    // the key through.
    QTest::keyClick(edit->edit, Qt::Key(key), modifiers);

    QStringList shown;
    for (const auto &record : m_boxes.records())
        shown << record.text;
    QCOMPARE(shown, warnings);
    // Accepted and Rejected are the codes QDialog::finished reports, so a dialog that finishes
    // never shows as "open".
    const QString seen = result == QDialog::Accepted ? u"accepted"_qs
        : result == QDialog::Rejected               ? u"rejected"_qs
        : top->isVisible()                          ? u"open"_qs
                                                    : u"closed"_qs;
    QCOMPARE(seen, outcome);
    // The text is what it was: no key was typed into it.
    QCOMPARE(edit->edit->text(), u"12"_qs);
    QCOMPARE(edit->text(), u"12"_qs);
}

void TestEditEx::alignAndInputStylePassThrough()
{
    // Setters on the panel are forwarded to its inner edit, and the panel's getter reads the value
    // back.
    TEditEx panel;
    panel.setAlignStyle(TGUIComInf::taRightPos);
    QCOMPARE(panel.edit->alignStyle(), TGUIComInf::taRightPos);
    QVERIFY(panel.edit->alignment() & Qt::AlignRight);
    panel.setInputStyle(TGUIComInf::idInteger);
    QCOMPARE(panel.edit->inputStyle(), TGUIComInf::idInteger);
    // Setting the integer style also closes the input method, as imeMode shows.
    QCOMPARE(panel.edit->imeMode(), Quillet::TMultipulEdit::imClose);
    QCOMPARE(panel.inputStyle(), TGUIComInf::idInteger);
}

void TestEditEx::isNumeric_data()
{
    QTest::addColumn<QString>("text");
    // The flag admits sign, exponent and period characters; "E+." counts as numeric only with it,
    // while "-1" without it does not.
    QTest::addColumn<bool>("signAndExponent");
    QTest::addColumn<bool>("numeric");

    // An empty text is not numeric even with the flag.
    QTest::newRow("empty") << QString() << true << false;
    QTest::newRow("digits") << u"0123456789"_qs << false << true;
    QTest::newRow("sign without the flag") << u"-1"_qs << false << false;
    QTest::newRow("sign with the flag") << u"-1"_qs << true << true;
    // Only the characters count, not their order.
    QTest::newRow("1-2") << u"1-2"_qs << true << true;
    QTest::newRow("--") << u"--"_qs << true << true;
    QTest::newRow("e") << u"e"_qs << true << true;
    QTest::newRow("E+.") << u"E+."_qs << true << true;
    // Only ASCII digits count; full-width digits, surrogate pairs and blanks do not.
    QTest::newRow("full-width digit") << u"１"_qs << true << false;
    QTest::newRow("surrogate pair") << u"😀"_qs << true << false;
    QTest::newRow("blank") << u"1 "_qs << true << false;
}

void TestEditEx::isNumeric()
{
    QFETCH(QString, text);
    QFETCH(bool, signAndExponent);
    QFETCH(bool, numeric);
    // Called as a static member, so no panel is built.
    QCOMPARE(TEditEx::isNumeric(text, signAndExponent), numeric);
}

void TestEditEx::registersOnPalette()
{
    // Register adds an entry to the "Quillet" palette page; the search then looks for it by its
    // qualified class name.
    Editex::Register();
    const auto page = Quillet::PalettePage(u"Quillet"_qs);
    const auto it = std::find_if(page.begin(), page.end(),
                                 [](const auto &entry) { return entry.className == u"Quillet::TEditEx"_qs; });
    QVERIFY(it != page.end());
    QWidget parent;
    // The entry's factory must build a real TEditEx under the given parent; the stack parent
    // deletes it on return.
    QVERIFY(qobject_cast<TEditEx *>(it->create(&parent)));
}

// Generates main, which runs every private slot in declaration order; the moc include is needed
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestEditEx)
#include "tst_editex.moc"
