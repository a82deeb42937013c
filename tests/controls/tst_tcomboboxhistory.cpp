/*
 * Drives TComboBoxHistory through Qt Test: recording entries into its list, the Delete shortcuts
 * and the NumOnly key filter, focus and dialog keys, and saving and loading its history file in
 * UTF-8, UTF-16 or CP932. Each private slot is one test function, and a slot's _data companion
 * feeds it rows that QFETCH reads back. The helpers in the anonymous namespace build files byte
 * for byte and write them into a QTemporaryDir. After saveToFile the results are compared raw, so
 * encoding, byte-order marks and CRLF line ends are all checked exactly. Tests that need root, an
 * ordinary user, a full disk or an active window skip rather than fail when the machine lacks
 * them.
 */
#include "controls/Palette.h"
#include "controls/Tcomboboxhistory.h"
#include "platform/Exception.h"
#include "tests/support/FullDisk.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/NonRegularFiles.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::PipeUnblocker;
using testsupport::entryKind;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Texts in CP932, the code page older systems wrote their history files in.
const QByteArray CP932_TOKYO = QByteArray::fromHex("938C8B9E9373");   // 東京都
const QByteArray CP932_OSAKA = QByteArray::fromHex("91E58DE3");       // 大阪
const QByteArray CP932_KATAKANA = QByteArray::fromHex("B6C0B6C5");    // ｶﾀｶﾅ (half width)
const QByteArray CP932_CIRCLED_TILDE = QByteArray::fromHex("87408160"); // ①～
// Each expected file ends each of its lines with this pair, the last line included, and the
// helpers below append it the same way.
const QByteArray CRLF = QByteArrayLiteral("\r\n");

// The entries every round trip carries: Japanese, half-width katakana, the
// machine-specific circled digit, a leading blank, texts differing in case.
const QStringList SAMPLE = {u"東京都"_qs, u"ｶﾀｶﾅ"_qs, u"①～"_qs, u" lead"_qs, u"Case"_qs, u"case"_qs};

// Builds the CP932 form of SAMPLE from the raw byte constants and plain ASCII text, line for line
// in the same order. The saveAndLoadRoundTrip CP932 row expects exactly these bytes back after a
// load and a save.
QByteArray cp932SampleFile()
{
    return CP932_TOKYO + CRLF + CP932_KATAKANA + CRLF + CP932_CIRCLED_TILDE + CRLF + " lead" + CRLF + "Case" + CRLF
         + "case" + CRLF;
}

// Encodes text as UTF-16 without a byte-order mark by splitting each QChar's code unit into a low
// and a high byte. For example 'A' (0x0041) gives 41 00 when littleEndian and 00 41 otherwise. A
// character outside the BMP is two QChars, so it comes out as its two surrogate units.
QByteArray utf16(const QString &text, bool littleEndian)
{
    QByteArray out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const char lo = char(u & 0xFF);
        const char hi = char(u >> 8);
        out += littleEndian ? QByteArray{&lo, 1} + QByteArray{&hi, 1} : QByteArray{&hi, 1} + QByteArray{&lo, 1};
    }
    return out;
}

QByteArray utf16File(const QStringList &lines, bool littleEndian)
{
    // Starts with the byte-order mark in the chosen order. Then CRLF is added to each line before
    // it is encoded, so the line ends are UTF-16 as well.
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QString &line : lines)
        out += utf16(line + u"\r\n"_qs, littleEndian);
    return out;
}

QByteArray utf8File(const QStringList &lines, bool bom)
{
    // Prefixes the UTF-8 byte-order mark only when asked. Each line gets its UTF-8 text followed
    // by the plain CRLF bytes.
    QByteArray out = bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    for (const QString &line : lines)
        out += line.toUtf8() + CRLF;
    return out;
}

// Collects the first argument of each keyPressed emission as a QChar, in emission order, so a
// row's expected string can be compared character by character.
QList<QChar> typedKeys(const QSignalSpy &spy)
{
    QList<QChar> keys;
    for (const auto &args : spy)
        keys.append(args.at(0).value<QChar>());
    return keys;
}

// A window with a plain edit before the combo box, so the focus can move to it.
struct Fixture {
    // Owns the child widgets through Qt parenting. The before and combo pointers are deleted
    // together with window and must not be deleted on their own.
    QWidget window;
    QLineEdit *before = nullptr;
    TComboBoxHistory *combo = nullptr;

    Fixture()
    {
        auto *layout = new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        combo = new TComboBoxHistory(&window);
        layout->addWidget(before);
        layout->addWidget(combo);
        window.resize(300, 100);
    }
    // Replaces the whole list with texts in the given order, without going through registHistory.
    void setEntries(const QStringList &texts)
    {
        combo->clear();
        combo->addItems(texts);
    }
};

// Files larger than `bytes` cannot be written while it lives, for root too.
// A history combo box above the default OK button of a dialog.
struct DialogFixture {
    // The OK button is made the dialog's default, so Return pressed in the combo box can reach it.
    // The tests connect its clicked signal to accept themselves.
    explicit DialogFixture(bool numOnly)
    {
        auto *layout = new QVBoxLayout(&dialog);
        combo = new TComboBoxHistory(&dialog);
        ok = new QPushButton(u"OK"_qs, &dialog);
        ok->setDefault(true);
        layout->addWidget(combo);
        layout->addWidget(ok);
        combo->setNumOnlyFlag(numOnly);
    }
    // Declared after the constructor but still initialized before the constructor body runs, so
    // the layout and the children can be parented to it there.
    QDialog dialog;
    TComboBoxHistory *combo = nullptr;
    QPushButton *ok = nullptr;
};

// Lowers the soft file-size limit of the process and ignores SIGXFSZ, so a write past the limit
// fails with an error instead of ending the process. The destructor puts back the saved limit and
// the previous handler, so it is used inside a scope that closes before the file is read back.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The hard limit is kept from the saved value and only rlim_cur changes, so the original
        // can be put back without privileges.
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    // Holds the limits as they were before construction; the destructor restores them.
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace

// Qt Test runs each private slot below as one test function. A slot that has a matching _data slot
// runs once for each row that slot adds.
class TestComboBoxHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recording_data();
    void recording();
    void recordingKeepsTheEditField();
    void deleteKeys_data();
    void deleteKeys();
    void numOnly_data();
    void numOnly();
    void numOnlyRefusesFullStopWhileSelected();
    void numOnlyFiltersComposedText();
    void enterRecordsNothing_data();
    void enterRecordsNothing();
    void escapeCancelsTheDialog_data();
    void escapeCancelsTheDialog();
    void enteringFiresOnce();
    void saveAndLoadRoundTrip_data();
    void saveAndLoadRoundTrip();
    void olderSystemCp932File();
    void characterCp932LacksKeepsItsEntries();
    void folderWithOrWithoutSeparator();
    void linesOfTheFile();
    void loadOfMissingFileKeepsEntries();
    void pathThatIsNoFileIsRefused_data();
    void pathThatIsNoFileIsRefused();
    void failedSaveKeepsOldFile();
    void markCharacterRoundTrip_data();
    void markCharacterRoundTrip();
    void saveKeepsModeAndLinks_data();
    void saveKeepsModeAndLinks();
    void saveAsUserInReadOnlyFolder_data();
    void saveAsUserInReadOnlyFolder();
    void saveThroughSymbolicLink_data();
    void saveThroughSymbolicLink();
    void fullDiskSaysWhy_data();
    void fullDiskSaysWhy();
    void saveIntoMissingFolderThrows();
    void registersOnPalette();
    void screenshot();
};

// Rows give the texts recorded one after another and the entries expected afterwards, newest
// first. Empty texts and texts made only of blanks, tabs or control characters are dropped. The
// ideographic blank U+3000 counts as text, and comparison is exact, so case and a leading blank
// make distinct entries.
void TestComboBoxHistory::recording_data()
{
    QTest::addColumn<QStringList>("recorded");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("most recent first") << QStringList{u"a"_qs, u"b"_qs} << QStringList{u"b"_qs, u"a"_qs};
    QTest::newRow("recorded again moves to the top")
        << QStringList{u"a"_qs, u"b"_qs, u"a"_qs} << QStringList{u"a"_qs, u"b"_qs};
    QTest::newRow("same text twice in a row leaves one") << QStringList{u"a"_qs, u"a"_qs} << QStringList{u"a"_qs};
    QTest::newRow("blanks only add nothing") << QStringList{u"   "_qs} << QStringList{};
    QTest::newRow("tabs and control characters add nothing") << QStringList{u"\t \x01"_qs} << QStringList{};
    QTest::newRow("empty text adds nothing") << QStringList{QString()} << QStringList{};
    QTest::newRow("full-width blank is text") << QStringList{u"\u3000"_qs} << QStringList{u"\u3000"_qs};
    QTest::newRow("leading blank kept, distinct from the bare text")
        << QStringList{u"x"_qs, u" x"_qs} << QStringList{u" x"_qs, u"x"_qs};
    QTest::newRow("texts differing in case are separate")
        << QStringList{u"Abc"_qs, u"abc"_qs, u"ABC"_qs} << QStringList{u"ABC"_qs, u"abc"_qs, u"Abc"_qs};
    QTest::newRow("Japanese") << QStringList{u"東京都"_qs, u"大阪府"_qs, u"東京都"_qs}
                              << QStringList{u"東京都"_qs, u"大阪府"_qs};
}

void TestComboBoxHistory::recording()
{
    QFETCH(QStringList, recorded);
    QFETCH(QStringList, entries);

    TComboBoxHistory combo;
    // Each text is put in the edit field and recorded, and the edit text must survive the
    // recording unchanged. Afterwards each expected entry must be found at its own index, and an
    // unrecorded text at -1.
    for (const QString &text : recorded) {
        combo.setEditText(text);
        combo.registHistory();
        QCOMPARE(combo.currentText(), text);
    }
    QCOMPARE(combo.entries(), entries);
    for (int i = 0; i < entries.size(); ++i)
        QCOMPARE(combo.indexOf(entries.at(i)), i);
    QCOMPARE(combo.indexOf(u"not recorded"_qs), -1);
}

void TestComboBoxHistory::recordingKeepsTheEditField()
{
    TComboBoxHistory combo;
    combo.addItems({u"other"_qs, u"abc"_qs});
    combo.setCurrentIndex(0);
    combo.setEditText(u"abcdef"_qs);
    combo.lineEdit()->setSelection(4, -2); // "cd" selected, caret at 2
    // Recording puts "abcdef" at index 0, ahead of the two earlier entries, while the edit field's
    // text, selection and caret stay as they were.
    combo.registHistory();
    QCOMPARE(combo.entries(), (QStringList{u"abcdef"_qs, u"other"_qs, u"abc"_qs}));
    QCOMPARE(combo.lineEdit()->text(), u"abcdef"_qs);
    QCOMPARE(combo.lineEdit()->selectedText(), u"cd"_qs);
    QCOMPARE(combo.lineEdit()->cursorPosition(), 2);
    // The list opens on the entry just recorded.
    QCOMPARE(combo.currentIndex(), 0);

    // The entry equal to the edit text is removed and recorded again; an entry
    // made current by the list change does not replace the text.
    combo.setEditText(u"abc"_qs);
    combo.lineEdit()->setCursorPosition(1);
    combo.registHistory();
    // "abc" moves from index 2 to the top, so "abcdef" and "other" each shift down by one.
    QCOMPARE(combo.entries(), (QStringList{u"abc"_qs, u"abcdef"_qs, u"other"_qs}));
    QCOMPARE(combo.lineEdit()->text(), u"abc"_qs);
    QCOMPARE(combo.lineEdit()->cursorPosition(), 1);
}

// Each row gives the edit text, the caret before the key, the modifiers held with Delete, the
// entries left from the list a, b, c, and the edit text afterwards. Shift with Delete clears the
// list whether or not Ctrl is held. Ctrl alone removes only an entry equal to the text, case
// included.
void TestComboBoxHistory::deleteKeys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("textAfter");

    const int shift = int(Qt::ShiftModifier);
    const int ctrl = int(Qt::ControlModifier);
    QTest::newRow("shift+delete empties the history") << u"b"_qs << 1 << shift << QStringList{} << u"b"_qs;
    QTest::newRow("ctrl+shift+delete empties the history")
        << u"b"_qs << 1 << (shift | ctrl) << QStringList{} << u"b"_qs;
    // The caret sits after the one-letter text, so the key's own editing deletes nothing and the
    // text stays "b".
    QTest::newRow("ctrl+delete forgets the current text")
        << u"b"_qs << 1 << ctrl << QStringList{u"a"_qs, u"c"_qs} << u"b"_qs;
    QTest::newRow("ctrl+delete with a text not in the history changes nothing")
        << u"x"_qs << 1 << ctrl << QStringList{u"a"_qs, u"b"_qs, u"c"_qs} << u"x"_qs;
    QTest::newRow("ctrl+delete matches case exactly")
        << u"B"_qs << 1 << ctrl << QStringList{u"a"_qs, u"b"_qs, u"c"_qs} << u"B"_qs;
    // The key goes on to the edit field: here Ctrl+Delete deletes to the word's end.
    QTest::newRow("ctrl+delete still edits the text")
        << u"b"_qs << 0 << ctrl << QStringList{u"a"_qs, u"c"_qs} << QString();
    // With no modifier the list is untouched, and with the caret at 0 the edit field deletes the
    // letter after it.
    QTest::newRow("delete alone edits only the text")
        << u"b"_qs << 0 << 0 << QStringList{u"a"_qs, u"b"_qs, u"c"_qs} << QString();
}

void TestComboBoxHistory::deleteKeys()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(int, modifiers);
    QFETCH(QStringList, entries);
    QFETCH(QString, textAfter);

    Fixture f;
    f.setEntries({u"a"_qs, u"b"_qs, u"c"_qs});
    f.window.show();
    f.combo->setEditText(text);
    f.combo->lineEdit()->setCursorPosition(caret);
    // The spy starts after the entries and the text are set, so it sees only the key events of the
    // click below.
    QSignalSpy keyDown(f.combo, &TComboBoxHistory::keyDown);

    QTest::keyClick(f.combo, Qt::Key_Delete, Qt::KeyboardModifiers(modifiers));

    QCOMPARE(f.combo->entries(), entries);
    QCOMPARE(f.combo->currentText(), textAfter);
    // Every key goes down, the modifiers first; Delete once, with its modifiers.
    QList<int> deleteModifiers;
    // Modifier keys also emit keyDown, so only the Delete emissions are kept. There must be
    // exactly one, and it must carry the row's modifiers.
    for (const auto &args : keyDown)
        if (args.at(0).toInt() == Qt::Key_Delete)
            deleteModifiers.append(int(args.at(1).value<Qt::KeyboardModifiers>()));
    QCOMPARE(deleteModifiers, QList<int>{modifiers});
}

// In the reported column a refused key shows as character 0 and an accepted key as itself, with
// backspace appearing as character 8.
void TestComboBoxHistory::numOnly_data()
{
    QTest::addColumn<bool>("numOnly");
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reported"); // keyPressed characters, '0' standing for character 0

    QTestEventList decimal;
    decimal.addKeyClicks(u"1.5"_qs);
    QTest::newRow("digits and a full stop") << true << decimal << u"1.5"_qs << u"1.5"_qs;

    // "1..5." reports 1, full stop, 0, 5, 0. The second and third full stops are refused because
    // the text already holds one, which leaves "1.5".
    QTestEventList twoStops;
    twoStops.addKeyClicks(u"1..5."_qs);
    QTest::newRow("second full stop refused") << true << twoStops << u"1.5"_qs << u"1.\0005\000"_qs;

    QTestEventList refused;
    refused.addKeyClicks(u"a-Z +,e"_qs);
    // All seven keys are refused, so the row expects seven zero characters and an empty text.
    QTest::newRow("letters, minus, blanks and signs refused")
        << true << refused << QString() << QString(7, QChar());

    QTestEventList backspace;
    backspace.addKeyClicks(u"12"_qs);
    backspace.addKeyClick(Qt::Key_Backspace);
    backspace.addKeyClicks(u"3"_qs);
    QTest::newRow("backspace works") << true << backspace << u"13"_qs << u"12\b3"_qs;

    // Backspace removes the first full stop, so the next full stop is accepted again, giving
    // "1.2".
    QTestEventList stopAfterBackspace;
    stopAfterBackspace.addKeyClicks(u"1."_qs);
    stopAfterBackspace.addKeyClick(Qt::Key_Backspace);
    stopAfterBackspace.addKeyClicks(u".2"_qs);
    QTest::newRow("full stop again once the first is gone")
        << true << stopAfterBackspace << u"1.2"_qs << u"1.\b.2"_qs;

    // The control character of Ctrl+A is reported as 0 and leaves the text alone, so 3 is appended
    // to 12.
    QTestEventList ctrlA;
    ctrlA.addKeyClicks(u"12"_qs);
    ctrlA.addKeyClick(Qt::Key_A, Qt::ControlModifier);
    ctrlA.addKeyClicks(u"3"_qs);
    QTest::newRow("control characters refused") << true << ctrlA << u"123"_qs << u"12\0003"_qs;

    // With the flag off nothing is filtered, and each character is reported as typed.
    QTestEventList free;
    free.addKeyClicks(u"a-1.."_qs);
    QTest::newRow("without NumOnly everything is typed") << false << free << u"a-1.."_qs << u"a-1.."_qs;
}

void TestComboBoxHistory::numOnly()
{
    QFETCH(bool, numOnly);
    QFETCH(QTestEventList, keys);
    QFETCH(QString, text);
    QFETCH(QString, reported);

    Fixture f;
    f.combo->setNumOnlyFlag(numOnly);
    // The setter's value must also show through the NumOnly property.
    QCOMPARE(f.combo->property("NumOnly").toBool(), numOnly);
    f.window.show();
    QSignalSpy pressed(f.combo, &TComboBoxHistory::keyPressed);

    // Replays the row's key clicks on the combo box in order, with the window already shown.
    keys.simulate(f.combo);

    QCOMPARE(f.combo->currentText(), text);
    // Compares the reported characters one for one with the row's string.
    QCOMPARE(typedKeys(pressed), QList<QChar>(reported.begin(), reported.end()));
}

void TestComboBoxHistory::numOnlyRefusesFullStopWhileSelected()
{
    Fixture f;
    f.combo->setNumOnlyFlag(true);
    f.window.show();
    f.combo->setEditText(u"1.5"_qs);
    // Typing would replace the selected full stop, yet the text already holds one. So a new full
    // stop is refused and reported as 0, and the text stays "1.5".
    f.combo->lineEdit()->setSelection(1, 1); // the full stop itself
    QSignalSpy pressed(f.combo, &TComboBoxHistory::keyPressed);

    QTest::keyClick(f.combo, Qt::Key_Period);
    QCOMPARE(f.combo->currentText(), u"1.5"_qs);
    QCOMPARE(typedKeys(pressed), QList<QChar>{QChar()});

    // A digit replaces the selection as usual.
    QTest::keyClick(f.combo, Qt::Key_7);
    // With its full stop selected, "1.5" becomes "175".
    QCOMPARE(f.combo->currentText(), u"175"_qs);
}

void TestComboBoxHistory::numOnlyFiltersComposedText()
{
    Fixture f;
    f.combo->setNumOnlyFlag(true);
    f.window.show();
    // The spy starts before the full-width key, so that key's refusal is the first reported
    // character.
    QSignalSpy pressed(f.combo, &TComboBoxHistory::keyPressed);

    // A full-width digit is no digit 0-9.
    QTest::sendKeyEvent(QTest::Click, f.combo, Qt::Key_unknown, QString(QChar(0xFF11)), Qt::NoModifier);
    QCOMPARE(f.combo->currentText(), QString());

    // Text committed by an input method goes through the rule character by character.
    QInputMethodEvent commit;
    commit.setCommitString(u"1a.2.３"_qs);
    QApplication::sendEvent(f.combo, &commit);
    QCOMPARE(f.combo->currentText(), u"1.2"_qs);
    // The leading 0 comes from the full-width key above. Then follow 1, the refused a, the full
    // stop and 2. The second full stop is refused because one is already present, and the
    // full-width three is refused last.
    const QList<QChar> expected{QChar(), u'1', QChar(), u'.', u'2', QChar(), QChar()};
    QCOMPARE(typedKeys(pressed), expected);
}

void TestComboBoxHistory::enterRecordsNothing_data()
{
    // Rows differ only in the NumOnly flag, which changes what is reported for Return but not
    // where Return goes.
    QTest::addColumn<bool>("numOnly");
    QTest::newRow("free text") << false;
    QTest::newRow("NumOnly refuses the Enter character") << true;
}

void TestComboBoxHistory::enterRecordsNothing()
{
    QFETCH(bool, numOnly);

    // The combo box sits in a dialog whose default button accepts the dialog, so the Return key
    // can be followed to it.
    DialogFixture f(numOnly);
    QDialog &dialog = f.dialog;
    TComboBoxHistory *combo = f.combo;
    QPushButton *ok = f.ok;
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QSignalSpy pressed(combo, &TComboBoxHistory::keyPressed);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    combo->setFocus();

    // Typing 12 and then Return gives three keyPressed emissions: 1, 2 and the Return key. NumOnly
    // reports Return as 0, and free text reports it as carriage return 13.
    QTest::keyClicks(combo, "12");
    QTest::keyClick(combo, Qt::Key_Return);

    // The component never records by itself; the dialog's default button gets the key.
    QCOMPARE(combo->count(), 0);
    QCOMPARE(combo->currentText(), u"12"_qs);
    QCOMPARE(accepted.size(), 1);
    QCOMPARE(pressed.size(), 3);
    QCOMPARE(pressed.last().at(0).value<QChar>(), numOnly ? QChar() : QChar(13));
}

void TestComboBoxHistory::escapeCancelsTheDialog_data()
{
    QTest::addColumn<bool>("numOnly");
    QTest::newRow("free text") << false;
    QTest::newRow("NumOnly, which refuses the Escape character") << true;
}

// Inside a dialog Escape in the combo box cancels the dialog, as from the
// numeric edit; the text and the entries stay.
void TestComboBoxHistory::escapeCancelsTheDialog()
{
    QFETCH(bool, numOnly);

    DialogFixture f(numOnly);
    QDialog &dialog = f.dialog;
    TComboBoxHistory *combo = f.combo;
    QPushButton *ok = f.ok;
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QSignalSpy down(combo, &TComboBoxHistory::keyDown);
    dialog.show();
    dialog.activateWindow();
    // The focus checks need an active window, so a platform that cannot activate the dialog skips
    // the test instead of failing it.
    if (!QTest::qWaitForWindowActive(&dialog))
        QSKIP("The dialog did not become active, so focus cannot be followed");
    combo->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(combo->hasFocus(), 10000);
    // Keys go to whatever widget actually holds focus, which may be the combo box's inner edit
    // field rather than the combo box itself.
    QTest::keyClicks(QApplication::focusWidget(), "12");
    // Recording before Escape lets the test show that cancelling the dialog leaves the list as
    // recorded.
    combo->registHistory();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(rejected.size(), 1);
    QCOMPARE(accepted.size(), 0);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(combo->currentText(), u"12"_qs);
    QCOMPARE(combo->entries(), QStringList{u"12"_qs});
    // Its key-down still heard the key.
    QCOMPARE(down.last().at(0).toInt(), int(Qt::Key_Escape));
}

void TestComboBoxHistory::enteringFiresOnce()
{
    Fixture f;
    f.combo->setImeMode(Quillet::TMultipulEdit::imDisable);
    // The ImeMode property must read back the value the setter stored.
    QCOMPARE(f.combo->property("ImeMode").value<Quillet::TMultipulEdit::TImeMode>(),
             Quillet::TMultipulEdit::imDisable);
    QSignalSpy entered(f.combo, &TComboBoxHistory::entered);
    f.window.show();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.before->setFocus();
    QVERIFY(f.before->hasFocus());
    // Setting focus directly on the plain edit, before focus has ever reached the combo box, fires
    // no entered signal.
    QCOMPARE(entered.size(), 0);

    // Tab moves focus from the plain edit to the combo box, which comes next in the default tab
    // order of creation, and counts as one entering.
    QTest::keyClick(f.before, Qt::Key_Tab);
    QVERIFY(f.combo->hasFocus());
    QCOMPARE(entered.size(), 1);
    // The input-method settings are applied on entering.
    QVERIFY(!f.combo->testAttribute(Qt::WA_InputMethodEnabled));
    // Input methods must be off both on the combo box and on its inner edit field, since typing
    // goes to the edit field.
    QVERIFY(!f.combo->lineEdit()->testAttribute(Qt::WA_InputMethodEnabled));

    // The window losing and regaining activation is no entering.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    // These events are sent directly with ActiveWindowFocusReason, so the component must tell this
    // reason apart from a move between controls.
    QApplication::sendEvent(f.combo, &out);
    QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(f.combo, &in);
    QCOMPARE(entered.size(), 1);

    // Leaving to another control and coming back is.
    QTest::keyClick(f.combo, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(f.before->hasFocus());
    QTest::keyClick(f.before, Qt::Key_Tab);
    QCOMPARE(entered.size(), 2);
}

void TestComboBoxHistory::saveAndLoadRoundTrip_data()
{
    // Each row gives the file loaded first and the bytes saveToFile must produce. The loaded
    // file's encoding and mark are kept, and a list that was never loaded is written as UTF-8
    // without a mark.
    QTest::addColumn<QByteArray>("loadedFile"); // empty: the list was never loaded
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("never loaded: UTF-8 without mark") << QByteArray() << utf8File(SAMPLE, false);
    QTest::newRow("UTF-8 file") << utf8File(SAMPLE, false) << utf8File(SAMPLE, false);
    QTest::newRow("UTF-8 file with mark") << utf8File(SAMPLE, true) << utf8File(SAMPLE, true);
    QTest::newRow("UTF-16LE file with mark") << utf16File(SAMPLE, true) << utf16File(SAMPLE, true);
    QTest::newRow("UTF-16BE file with mark") << utf16File(SAMPLE, false) << utf16File(SAMPLE, false);
    QTest::newRow("CP932 file") << cp932SampleFile() << cp932SampleFile();
}

void TestComboBoxHistory::saveAndLoadRoundTrip()
{
    QFETCH(QByteArray, loadedFile);
    QFETCH(QByteArray, written);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TComboBoxHistory combo;
    if (loadedFile.isEmpty()) {
        // SAMPLE is recorded from its last entry to its first, since each recording goes to the
        // top, so the list then reads in SAMPLE's order.
        for (auto it = SAMPLE.crbegin(); it != SAMPLE.crend(); ++it) {
            combo.setEditText(*it);
            combo.registHistory();
        }
    } else {
        writeFile(dir.filePath(u"old.txt"_qs), loadedFile);
        // The file name and the folder are passed separately, and the component joins them.
        combo.loadFromFile(u"old.txt"_qs, dir.path());
    }
    QCOMPARE(combo.entries(), SAMPLE);

    combo.saveToFile(u"history.txt"_qs, dir.path());
    QCOMPARE(readFile(dir.filePath(u"history.txt"_qs)), written);

    // The second combo box starts with an entry of its own, so the check below shows that loading
    // replaces the list rather than adding to it.
    TComboBoxHistory again;
    again.addItems({u"replaced"_qs});
    again.loadFromFile(u"history.txt"_qs, dir.path());
    QCOMPARE(again.entries(), SAMPLE);
    // Saved again, the same bytes.
    again.saveToFile(u"again.txt"_qs, dir.path());
    QCOMPARE(readFile(dir.filePath(u"again.txt"_qs)), written);
}

void TestComboBoxHistory::olderSystemCp932File()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFile(dir.filePath(u"hist.txt"_qs), CP932_TOKYO + CRLF + CP932_OSAKA + CRLF);

    TComboBoxHistory combo;
    combo.loadFromFile(u"hist.txt"_qs, dir.path());
    QCOMPARE(combo.entries(), (QStringList{u"東京都"_qs, u"大阪"_qs}));

    // A newly recorded entry is written back in the same code page.
    combo.setEditText(u"ｶﾀｶﾅ"_qs);
    combo.registHistory();
    combo.setEditText(u"大阪"_qs);
    // Recording ｶﾀｶﾅ gives ｶﾀｶﾅ, 東京都, 大阪. Recording 大阪 again moves it to the top, so the saved
    // order is 大阪, ｶﾀｶﾅ, 東京都, still in CP932.
    combo.registHistory();
    combo.saveToFile(u"hist.txt"_qs, dir.path());
    QCOMPARE(readFile(dir.filePath(u"hist.txt"_qs)), CP932_OSAKA + CRLF + CP932_KATAKANA + CRLF + CP932_TOKYO + CRLF);
}

void TestComboBoxHistory::characterCp932LacksKeepsItsEntries()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFile(dir.filePath(u"hist.txt"_qs), CP932_TOKYO + CRLF);

    TComboBoxHistory combo;
    combo.loadFromFile(u"hist.txt"_qs, dir.path());
    // U+20BB7 and U+301C have no CP932 code of their own.
    const QStringList lacking{u"𠮷野家"_qs, u"〜"_qs};
    for (const QString &text : lacking) {
        combo.setEditText(text);
        combo.registHistory();
    }
    // The list is now 〜, 𠮷野家, 東京都. Two of these entries cannot be written in CP932, so the whole
    // file goes out as UTF-8 with a mark, 東京都 included.
    combo.saveToFile(u"hist.txt"_qs, dir.path());
    const QStringList expected{u"〜"_qs, u"𠮷野家"_qs, u"東京都"_qs};
    QCOMPARE(readFile(dir.filePath(u"hist.txt"_qs)), utf8File(expected, true));

    TComboBoxHistory again;
    again.loadFromFile(u"hist.txt"_qs, dir.path());
    // Loading the UTF-8 file back gives the same three entries, so switching the encoding loses
    // nothing.
    QCOMPARE(again.entries(), expected);
}

void TestComboBoxHistory::folderWithOrWithoutSeparator()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TComboBoxHistory combo;
    combo.addItems({u"a"_qs, u"b"_qs});

    // The folder is accepted with or without a trailing separator. Both saves must land in dir and
    // write the same bytes, and the loads below mix the two forms the other way round.
    combo.saveToFile(u"with.txt"_qs, dir.path() + u"/"_qs);
    combo.saveToFile(u"without.txt"_qs, dir.path());
    QCOMPARE(readFile(dir.filePath(u"with.txt"_qs)), QByteArray("a\r\nb\r\n"));
    QCOMPARE(readFile(dir.filePath(u"without.txt"_qs)), QByteArray("a\r\nb\r\n"));

    TComboBoxHistory loaded;
    loaded.loadFromFile(u"with.txt"_qs, dir.path());
    QCOMPARE(loaded.entries(), (QStringList{u"a"_qs, u"b"_qs}));
    loaded.clear();
    loaded.loadFromFile(u"without.txt"_qs, dir.path() + u"/"_qs);
    QCOMPARE(loaded.entries(), (QStringList{u"a"_qs, u"b"_qs}));
}

void TestComboBoxHistory::linesOfTheFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Empty lines are entries too; LF-only and a missing last line end are read.
    writeFile(dir.filePath(u"lf.txt"_qs), "a\n\nb");
    TComboBoxHistory combo;
    // The edit text is set before loading, to show that loading changes only the list.
    combo.setEditText(u"typed"_qs);
    combo.loadFromFile(u"lf.txt"_qs, dir.path());
    // The empty middle line becomes an empty entry, unlike recording, which drops an empty text.
    QCOMPARE(combo.entries(), (QStringList{u"a"_qs, QString(), u"b"_qs}));
    QCOMPARE(combo.currentText(), u"typed"_qs);

    combo.saveToFile(u"lf.txt"_qs, dir.path());
    // Saving writes CRLF line ends and adds a line end after the last entry, too.
    QCOMPARE(readFile(dir.filePath(u"lf.txt"_qs)), QByteArray("a\r\n\r\nb\r\n"));

    // An empty history writes an empty file, which loads as no entries.
    combo.clear();
    combo.saveToFile(u"empty.txt"_qs, dir.path());
    QCOMPARE(readFile(dir.filePath(u"empty.txt"_qs)), QByteArray());
    TComboBoxHistory loaded;
    loaded.addItems({u"x"_qs});
    loaded.loadFromFile(u"empty.txt"_qs, dir.path());
    // Loading an empty file clears the entry x. An empty file gives an empty list instead of being
    // passed over like a missing file.
    QCOMPARE(loaded.count(), 0);
}

void TestComboBoxHistory::loadOfMissingFileKeepsEntries()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TComboBoxHistory combo;
    combo.addItems({u"a"_qs, u"b"_qs});
    // A file that does not exist leaves the current entries untouched instead of clearing them.
    combo.loadFromFile(u"missing.txt"_qs, dir.path());
    QCOMPARE(combo.entries(), (QStringList{u"a"_qs, u"b"_qs}));
    // A folder of that name is no file either.
    QVERIFY(QDir(dir.path()).mkdir(u"folder.txt"_qs));
    combo.loadFromFile(u"folder.txt"_qs, dir.path());
    QCOMPARE(combo.entries(), (QStringList{u"a"_qs, u"b"_qs}));
}

void TestComboBoxHistory::pathThatIsNoFileIsRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // of the refused save

    // The folder case is refused with the system's text for EISDIR, and the other kinds with the
    // component's own text.
    const QString notAFile = u"Not a regular file"_qs;
    QTest::newRow("folder") << u"folder"_qs << QString::fromLocal8Bit(strerror(EISDIR));
    QTest::newRow("named pipe") << u"pipe"_qs << notAFile;
    QTest::newRow("link to a named pipe") << u"link"_qs << notAFile;
    QTest::newRow("socket") << u"socket"_qs << notAFile;
}

// Only a regular file (or a link to one) is a history file. Anything else of
// that name is passed over by a load and refused by a save, as a folder is:
// nothing is read, written or replaced.
void TestComboBoxHistory::pathThatIsNoFileIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"hist.txt"_qs);
    const QString pipe = dir.filePath(u"pipe"_qs);
    // A named pipe is made in every row. It is the entry itself in the pipe row and the link's
    // target in the link row; in the other rows it is only the path the unblocker watches.
    QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0644) == 0);
    if (kind == u"folder")
        QVERIFY(QDir(dir.path()).mkdir(u"hist.txt"_qs));
    else if (kind == u"pipe")
        QVERIFY(QFile::rename(pipe, path));
    else if (kind == u"link")
        QVERIFY(QFile::link(pipe, path));
    else
        QVERIFY(testsupport::makeSpecialFile(path, u"socket"_qs));
    // The entry's kind and the folder's names are taken before any call, to show afterwards that
    // nothing was replaced or added.
    const QString before = entryKind(path);
    const QStringList names = QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);

    TComboBoxHistory combo;
    combo.addItems({u"a"_qs, u"b"_qs});
    // The unblocker is given whichever path is a pipe in this row, with a five-second limit. A
    // true fired() below fails the test with a message saying the call waited on the pipe.
    PipeUnblocker unblocker(kind == u"pipe" ? path : pipe, std::chrono::seconds(5));
    combo.loadFromFile(u"hist.txt"_qs, dir.path());
    QVERIFY2(!unblocker.fired(), "the load waited for a writer on the pipe");
    QCOMPARE(combo.entries(), (QStringList{u"a"_qs, u"b"_qs}));

    QString message;
    try {
        // If the save does not throw EFCreateError, message stays empty and the comparison below
        // fails.
        combo.saveToFile(u"hist.txt"_qs, dir.path());
    } catch (const platform::EFCreateError &error) {
        message = error.message();
    }
    unblocker.stop();
    QVERIFY2(!unblocker.fired(), "the save waited for a reader on the pipe");
    QCOMPARE(message, u"Cannot create file \"%1\". %2"_qs.arg(path, reason));
    QCOMPARE(entryKind(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot), names);
    QCOMPARE(combo.entries(), (QStringList{u"a"_qs, u"b"_qs}));
}

void TestComboBoxHistory::failedSaveKeepsOldFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray old = CP932_TOKYO + CRLF;
    writeFile(dir.filePath(u"hist.txt"_qs), old);

    TComboBoxHistory combo;
    combo.loadFromFile(u"hist.txt"_qs, dir.path());
    // One loaded entry and twenty recorded ones make the 21 entries checked below, far more than
    // the 16 bytes the limit allows.
    for (int i = 0; i < 20; ++i) {
        combo.setEditText(u"entry number %1"_qs.arg(i));
        combo.registHistory();
    }
    {
        // The disk takes no more than 16 bytes per file now.
        FileSizeLimit limit(16);
        // Leaving this scope lifts the limit before the file is read back and before the second
        // save.
        QVERIFY_THROWS_EXCEPTION(platform::EFCreateError, combo.saveToFile(u"hist.txt"_qs, dir.path()));
    }
    QCOMPARE(readFile(dir.filePath(u"hist.txt"_qs)), old);
    // Nothing half-written is left beside it, and the entries are as they were.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"hist.txt"_qs});
    QCOMPARE(combo.count(), 21);

    // Once writing works again the same call succeeds.
    combo.saveToFile(u"hist.txt"_qs, dir.path());
    // A fresh combo box loads the saved file, to show that the second save wrote every entry.
    TComboBoxHistory loaded;
    loaded.loadFromFile(u"hist.txt"_qs, dir.path());
    QCOMPARE(loaded.entries(), combo.entries());
}

void TestComboBoxHistory::markCharacterRoundTrip_data()
{
    // Rows cover a first entry that itself begins with U+FEFF. Such a file is written with a mark,
    // so its first bytes are the mark followed by the entry's own U+FEFF, and loading must strip
    // only the first of them.
    QTest::addColumn<QByteArray>("loadedFile"); // empty: the list was never loaded
    QTest::addColumn<QStringList>("recorded");  // then recorded, in this order
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QByteArray>("written");

    const QString mark = u"\uFEFF"_qs;
    const QStringList withMark{mark + u"先頭"_qs, u"b"_qs};
    const QStringList twoMarks{mark + mark + u"x"_qs, u"y"_qs};

    // Recording b and then the marked text puts the marked text first, giving withMark.
    QTest::newRow("never loaded, first entry begins with U+FEFF: written with a mark")
        << QByteArray() << QStringList{u"b"_qs, mark + u"先頭"_qs} << withMark << utf8File(withMark, true);
    QTest::newRow("UTF-8 file without mark, such an entry recorded: written with a mark")
        << utf8File({u"b"_qs}, false) << QStringList{mark + u"先頭"_qs} << withMark << utf8File(withMark, true);
    QTest::newRow("UTF-8 file with mark, first entry begins with U+FEFF")
        << utf8File(withMark, true) << QStringList() << withMark << utf8File(withMark, true);
    QTest::newRow("UTF-16LE file, first entry begins with U+FEFF")
        << utf16File(withMark, true) << QStringList() << withMark << utf16File(withMark, true);
    QTest::newRow("UTF-16BE file, first entry begins with U+FEFF")
        << utf16File(withMark, false) << QStringList() << withMark << utf16File(withMark, false);
    QTest::newRow("UTF-16LE file, first entry begins with two U+FEFF")
        << utf16File(twoMarks, true) << QStringList() << twoMarks << utf16File(twoMarks, true);
    // A CP932 file cannot hold U+FEFF, so saving switches it to UTF-8 with a mark.
    QTest::newRow("CP932 file, such an entry recorded: UTF-8 with a mark")
        << CP932_TOKYO + CRLF << QStringList{mark + u"先頭"_qs} << QStringList{mark + u"先頭"_qs, u"東京都"_qs}
        << utf8File({mark + u"先頭"_qs, u"東京都"_qs}, true);
}

void TestComboBoxHistory::markCharacterRoundTrip()
{
    QFETCH(QByteArray, loadedFile);
    QFETCH(QStringList, recorded);
    QFETCH(QStringList, entries);
    QFETCH(QByteArray, written);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TComboBoxHistory combo;
    if (!loadedFile.isEmpty()) {
        writeFile(dir.filePath(u"hist.txt"_qs), loadedFile);
        combo.loadFromFile(u"hist.txt"_qs, dir.path());
    }
    for (const QString &text : recorded) {
        combo.setEditText(text);
        combo.registHistory();
    }
    QCOMPARE(combo.entries(), entries);
    combo.saveToFile(u"hist.txt"_qs, dir.path());
    QCOMPARE(readFile(dir.filePath(u"hist.txt"_qs)), written);

    // Loaded and saved again, three times over: nothing shrinks or changes.
    for (int round = 0; round < 3; ++round) {
        TComboBoxHistory again;
        again.loadFromFile(u"hist.txt"_qs, dir.path());
        QCOMPARE(again.entries(), entries);
        again.saveToFile(u"hist.txt"_qs, dir.path());
        QCOMPARE(readFile(dir.filePath(u"hist.txt"_qs)), written);
    }
}

void TestComboBoxHistory::saveKeepsModeAndLinks_data()
{
    // Rows give the permission bits set on the history file before saving and whether a second
    // hard link to it is made. The bits must survive the save, and in the link row the file must
    // keep its inode.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("hardLink");

    QTest::newRow("read-only file stays read-only") << 0444 << false;
    QTest::newRow("private file stays private") << 0600 << false;
    QTest::newRow("shared with the group") << 0664 << false;
    QTest::newRow("hard link: the other name sees the entries") << 0640 << true;
}

void TestComboBoxHistory::saveKeepsModeAndLinks()
{
    QFETCH(int, mode);
    QFETCH(bool, hardLink);
    // Root can write over a file with no write bit, while an ordinary user would get an error, so
    // that row runs only as root.
    if (mode == 0444 && ::geteuid() != 0)
        QSKIP("only root writes over a read-only file");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"hist.txt"_qs);
    const QString other = dir.filePath(u"shared.txt"_qs);
    writeFile(path, utf8File({u"old"_qs}, false));
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
    if (hardLink)
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) == 0);
    // The inode from before the save is compared afterwards, so a save that replaced the file with
    // a new one fails the hard-link row.
    struct stat before {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &before) == 0);

    TComboBoxHistory combo;
    combo.loadFromFile(u"hist.txt"_qs, dir.path());
    combo.setEditText(u"新しい項目"_qs);
    combo.registHistory();
    combo.saveToFile(u"hist.txt"_qs, dir.path());

    const QByteArray written = utf8File({u"新しい項目"_qs, u"old"_qs}, false);
    QCOMPARE(readFile(path), written);
    struct stat after {};
    QVERIFY(::stat(QFile::encodeName(path).constData(), &after) == 0);
    // Only the permission bits, masked with 07777, are compared; the file-type bits are left out.
    QCOMPARE(int(after.st_mode & 07777), mode);
    if (hardLink) {
        QCOMPARE(after.st_ino, before.st_ino);
        // Both names still refer to the one file, so the other name reads the new entries.
        QCOMPARE(int(after.st_nlink), 2);
        QCOMPARE(readFile(other), written);
    }
}

void TestComboBoxHistory::saveAsUserInReadOnlyFolder_data()
{
    // 0666 in the second row lets the ordinary user write a file that root owns.
    QTest::addColumn<bool>("usersOwn"); // else root's, and every user may write it
    QTest::addColumn<int>("mode");

    QTest::newRow("the user's own file") << true << 0644;
    QTest::newRow("another's file every user may write: its owner stays") << false << 0666;
}

void TestComboBoxHistory::saveAsUserInReadOnlyFolder()
{
    // A history file the user may write in a folder the user may not (a
    // shared installation's folder): nothing can be made beside it, and it is
    // saved all the same.
    QFETCH(bool, usersOwn);
    QFETCH(int, mode);
    testsupport::OrdinaryUser user;
    if (!user.isAvailable())
        QSKIP(qPrintable(user.skipReason()));
    if (!usersOwn && ::geteuid() != 0)
        QSKIP("only root makes a file of another user");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"hist.txt"_qs);
    const QByteArray name = QFile::encodeName(path);
    writeFile(path, utf8File({u"old"_qs}, false));
    QVERIFY(::chmod(name.constData(), mode_t(mode)) == 0);
    // The file goes to the user, with the user's group, in the first row, and to root with group 0
    // in the second.
    const uid_t owner = usersOwn ? user.uid() : 0;
    QVERIFY(::chown(name.constData(), owner, usersOwn ? user.gid() : 0) == 0);

    TComboBoxHistory combo;
    combo.loadFromFile(u"hist.txt"_qs, dir.path());
    combo.setEditText(u"新しい項目"_qs);
    combo.registHistory();
    const QByteArray folder = QFile::encodeName(dir.path());
    // The folder is made read-only only after loading and recording, so the save alone runs
    // without write access to it.
    QVERIFY(::chmod(folder.constData(), 0555) == 0);
    QByteArray result;
    // The save runs as the ordinary user. The lambda turns its outcome into bytes, either the word
    // saved or the error's message, and these come back in result.
    const bool ran = user.run(
        [&]() -> QByteArray {
            try {
                combo.saveToFile(u"hist.txt"_qs, dir.path());
                return "saved";
            } catch (const platform::EFCreateError &error) {
                return error.message().toUtf8();
            }
        },
        &result, dir.path());
    ::chmod(folder.constData(), 0755);
    if (!ran)
        QSKIP(qPrintable(user.skipReason()));

    QCOMPARE(QString::fromUtf8(result), u"saved"_qs);
    QCOMPARE(readFile(path), utf8File({u"新しい項目"_qs, u"old"_qs}, false));
    struct stat after {};
    QVERIFY(::stat(name.constData(), &after) == 0);
    // The owner must be the same as before the save, which means root in the second row even
    // though an ordinary user saved.
    QCOMPARE(after.st_uid, owner);
    QCOMPARE(int(after.st_mode & 07777), mode);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"hist.txt"_qs});
}

void TestComboBoxHistory::saveThroughSymbolicLink_data()
{
    QTest::addColumn<bool>("absolute"); // else relative to the link's folder
    QTest::addColumn<bool>("exists");   // the file the link names

    QTest::newRow("link to an existing file") << true << true;
    QTest::newRow("link to a file not made yet") << true << false;
    QTest::newRow("relative link to a file not made yet") << false << false;
}

void TestComboBoxHistory::saveThroughSymbolicLink()
{
    // The history path is a link to a file kept elsewhere: that file gets the
    // entries and the link stays.
    QFETCH(bool, absolute);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(u"kept"_qs));
    const QString real = dir.filePath(u"kept/hist.txt"_qs);
    const QString link = dir.filePath(u"hist.txt"_qs);
    if (exists)
        writeFile(real, utf8File({u"old"_qs}, false));
    const QByteArray target = absolute ? QFile::encodeName(real) : QByteArray("kept/hist.txt");
    // The link named hist.txt in dir points at kept/hist.txt, either by an absolute path or
    // relative to the link's folder. In two rows the target does not exist yet.
    QVERIFY(::symlink(target.constData(), QFile::encodeName(link).constData()) == 0);

    TComboBoxHistory combo;
    combo.addItems({u"東京都"_qs, u"大阪"_qs});
    combo.saveToFile(u"hist.txt"_qs, dir.path());

    // After the save, hist.txt is still a link to the same target. The target holds the entries in
    // UTF-8 without a mark, since nothing was loaded.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFile::symLinkTarget(link), real);
    QCOMPARE(readFile(real), utf8File({u"東京都"_qs, u"大阪"_qs}, false));
    TComboBoxHistory loaded;
    loaded.loadFromFile(u"hist.txt"_qs, dir.path());
    QCOMPARE(loaded.entries(), combo.entries());
}

void TestComboBoxHistory::fullDiskSaysWhy_data()
{
    // free is how many bytes the disk keeps after it is filled. In the second row the entries need
    // more than that, so the write first succeeds in part before it fails.
    QTest::addColumn<int>("free");    // bytes the disk still has
    QTest::addColumn<int>("entries"); // entries recorded after loading

    QTest::newRow("no byte free") << 0 << 1;
    QTest::newRow("one page free, the entries need more: a short write first") << 4096 << 1000;
}

void TestComboBoxHistory::fullDiskSaysWhy()
{
    QFETCH(int, free);
    QFETCH(int, entries);
    testsupport::FullDisk disk;
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.skipReason()));
    const QByteArray old = utf8File({u"東京都"_qs, u"大阪"_qs}, false);
    // The file name is appended to disk.path() without a separator, both here and in the expected
    // message.
    writeFile(disk.path() + u"hist.txt"_qs, old);

    TComboBoxHistory combo;
    combo.loadFromFile(u"hist.txt"_qs, disk.path());
    for (int i = 0; i < entries; ++i) {
        combo.setEditText(u"名古屋 %1"_qs.arg(i));
        combo.registHistory();
    }
    // The disk is filled only after loading and recording, so the old file is already in place and
    // the save is the first write to meet the full disk.
    QVERIFY(disk.fill(free));
    QString message;
    try {
        combo.saveToFile(u"hist.txt"_qs, disk.path());
    } catch (const platform::EFCreateError &error) {
        message = error.message();
    }
    // The system's reason, never "Unknown error".
    QCOMPARE(message, u"Cannot write file \"%1\". %2"_qs.arg(disk.path() + u"hist.txt"_qs,
                                                             QString::fromLocal8Bit(strerror(ENOSPC))));
    // The old file keeps its two entries, and no partial file is left beside it.
    QCOMPARE(readFile(disk.path() + u"hist.txt"_qs), old);
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files), QStringList{u"hist.txt"_qs});
    // This counts the two loaded entries plus those recorded.
    QCOMPARE(combo.count(), 2 + entries);
}

void TestComboBoxHistory::saveIntoMissingFolderThrows()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TComboBoxHistory combo;
    combo.addItems({u"a"_qs});
    // A folder that does not exist is not created: the save throws and the entries stay as they
    // were.
    QVERIFY_THROWS_EXCEPTION(platform::EFCreateError,
                             combo.saveToFile(u"hist.txt"_qs, dir.filePath(u"no such folder"_qs)));
    QCOMPARE(combo.entries(), QStringList{u"a"_qs});
}

void TestComboBoxHistory::registersOnPalette()
{
    // Registration must put a TComboBoxHistory entry on the palette page named Ardel. Its create
    // function must make an editable combo box parented to the given widget.
    Tcomboboxhistory::Register();
    const auto page = Quillet::PalettePage(u"Ardel"_qs);
    const auto it = std::find_if(page.begin(), page.end(),
                                 [](const auto &entry) { return entry.className == u"TComboBoxHistory"_qs; });
    QVERIFY(it != page.end());
    QWidget parent;
    auto *combo = qobject_cast<TComboBoxHistory *>(it->create(&parent));
    QVERIFY(combo);
    QCOMPARE(combo->parentWidget(), &parent);
    QVERIFY(combo->isEditable());
    // The published property, as a form designer sets it.
    QVERIFY(combo->metaObject()->indexOfProperty("NumOnly") >= 0);
    QCOMPARE(combo->property("NumOnly").toBool(), false);
    // setProperty returns true only for a declared property, so this also checks that NumOnly
    // writes through to getNumOnlyFlag.
    QVERIFY(combo->setProperty("NumOnly", true));
    QVERIFY(combo->getNumOnlyFlag());
}

void TestComboBoxHistory::screenshot()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *combo = new TComboBoxHistory(&window);
    layout->addWidget(combo);
    // Recording 大阪府大阪市 and then 東京都千代田区 lists 東京都千代田区 first.
    for (const QString &text : {u"大阪府大阪市"_qs, u"東京都千代田区"_qs}) {
        combo->setEditText(text);
        combo->registHistory();
    }
    combo->setEditText(u"東京都"_qs);
    window.resize(260, 50);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The window with the open list of entries below it.
    const QImage box = window.grab().toImage();
    combo->showPopup();
    QWidget *popup = combo->view()->window();
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    const QImage list = popup->grab().toImage();
    combo->hidePopup();
    // The picture is as wide as the wider of the two grabs and as tall as both together. The list
    // is drawn below the window, shifted by the combo box's x offset within it.
    QImage image(qMax(box.width(), list.width()), box.height() + list.height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.drawImage(0, 0, box);
        painter.drawImage(combo->x(), box.height(), list);
    }
    // A null grab of the list fails the test here, before any file is written.
    QVERIFY(!list.isNull());
    const QString dir = QCoreApplication::applicationDirPath() + u"/../../screenshots"_qs;
    QVERIFY(QDir().mkpath(dir));
    const QString path = QDir(dir).absoluteFilePath(u"comboboxhistory.png"_qs);
    QVERIFY(image.save(path));
    qInfo("screenshot: %s", qPrintable(QDir::cleanPath(path)));
    // This skip comes after the picture is saved, so the file is kept while the run reports that
    // Japanese glyphs were missing.
    if (QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
        QSKIP("No font with Japanese glyphs is installed; the screenshot shows boxes");
}

// Supplies main, which creates the application object the widgets need and runs each slot of
// TestComboBoxHistory.
QTEST_MAIN(TestComboBoxHistory)
#include "tst_tcomboboxhistory.moc"
