/*
 * Widget tests for TDateEdit, a read-only line edit whose stored QDate is kept apart from its text
 * and edited through a hidden child TDateEditPicker. Most slots build a Fixture window holding 5
 * January 2024, wait for it to become active and skip otherwise, because focus, popups and closing
 * by focus loss only behave this way in an active window. Keys go either to the edit, which opens
 * or empties, or to the picker, which changes the date and closes. Each check then compares the
 * stored date, the shown text and the picker's visibility. Other slots test text in the Western
 * and era forms, date limits with the error thrown when they cross, Enter and Escape inside a
 * dialog, textChanged emission, palette registration and a rendered image.
 */
#include "controls/Dateedit.h"
#include "controls/Palette.h"
#include "controls/Quilletconsts.h"
#include "platform/Exception.h"
#include "tests/controls/LineEditView.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QFontDatabase>
#include <QSignalSpy>
#include <QTest>

namespace {

// A window with a date edit holding 5 January 2024 and a second control to
// take the focus; the window is active, so focus moves as a user sees it.
struct Fixture {
    QWidget window;
    TDateEdit *edit = nullptr;
    QLineEdit *other = nullptr;
    // Holds the result of the wait for activation, and focus-dependent tests skip when it is
    // false.
    bool active = false;

    Fixture()
    {
        window.resize(300, 120);
        edit = new TDateEdit(&window);
        edit->setGeometry(10, 10, 160, 24);
        other = new QLineEdit(&window);
        other->move(10, 60);
        // The date is set before showing, so each test starts from 2024年1月5日.
        edit->SetDateTime(QDate(2024, 1, 5));
        window.show();
        window.activateWindow();
        active = QTest::qWaitForWindowActive(&window);
        // Focus is given after activation, so key clicks sent to the edit reach it as a user's
        // would.
        edit->setFocus();
    }

    // A left click at the centre of the edit, which opens the picker.
    void openByClick() { QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, edit->rect().center()); }

    // In the open picker: over to the month section, one month up (which
    // selects the section), 2 for February, and 10 into the day section that
    // follows.
    void chooseFebruaryTenth()
    {
        QTestEventList keys;
        for (int i = 0; i < 5; ++i)
            keys.addKeyClick(Qt::Key_Right);
        keys.addKeyClick(Qt::Key_Up);
        keys.addKeyClicks(u"210"_qs);
        // The keys go to the picker, not the edit, because the picker holds focus while it is
        // open.
        keys.simulate(edit->datePicker);
    }
};

} // namespace

// Each slot with a _data partner runs once per row, and the other slots run once.
class TestDateEdit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newEditHoldsToday();
    void displayForms_data();
    void displayForms();
    void switchingFormsShowsTheSameDate();
    void clearingKeysKeepTheDate_data();
    void clearingKeysKeepTheDate();
    void otherKeysChangeNothing_data();
    void otherKeysChangeNothing();
    void clickAndEnterOpenThePicker_data();
    void clickAndEnterOpenThePicker();
    void unpickedDatesSurviveThePicker_data();
    void unpickedDatesSurviveThePicker();
    void limitsInTheWrongOrder_data();
    void limitsInTheWrongOrder();
    void oneDayRangeHoldsThePickerOnIt_data();
    void oneDayRangeHoldsThePickerOnIt();
    void longTextShowsItsStart_data();
    void longTextShowsItsStart();
    void enterInADialogOnlyOpensThePicker();
    void escapeInADialog_data();
    void escapeInADialog();
    void closingKeysKeepThePickedDate_data();
    void closingKeysKeepThePickedDate();
    void backspaceAndDeleteInPickerEmptyTheField_data();
    void backspaceAndDeleteInPickerEmptyTheField();
    void fullStopInPickerKeepsItOpen();
    void focusElsewhereClosesThePicker();
    void calendarPopupKeepsThePickerOpen();
    void limitsBindThePicker();
    void changeFiresOnEveryNewText();
    void registersOnSamples();
    void screenshot();
};

void TestDateEdit::newEditHoldsToday()
{
    // A new edit stores today's date but shows no text, so the date and the text are held apart.
    TDateEdit edit;
    QCOMPARE(edit.GetDateTime(), QDate::currentDate());
    QCOMPARE(edit.GetEraMode(), TFormatGridInfo::emAD);
    QCOMPARE(edit.GetText(), QString());
    QVERIFY(edit.isReadOnly());
    QVERIFY(edit.datePicker);
    QVERIFY(edit.datePicker->isHidden());
    // The TabFocus bit is clear, so tabbing through a form skips the hidden picker.
    QCOMPARE(edit.datePicker->focusPolicy() & Qt::TabFocus, 0);
}

void TestDateEdit::displayForms_data()
{
    // The columns are the date stored, the display form, and the exact text expected.
    QTest::addColumn<QDate>("date");
    QTest::addColumn<TEraMode>("mode");
    QTest::addColumn<QString>("text");

    QTest::newRow("Western, 5 January 2024") << QDate(2024, 1, 5) << TFormatGridInfo::emAD << u"2024年1月5日"_qs;
    QTest::newRow("era, 5 January 2024") << QDate(2024, 1, 5) << TFormatGridInfo::emEra << u"令和6年1月5日"_qs;
    // Reiwa's first day shows year 1, and the day before (next row) is still Heisei 31.
    QTest::newRow("era, first day of Reiwa") << QDate(2019, 5, 1) << TFormatGridInfo::emEra << u"令和1年5月1日"_qs;
    QTest::newRow("era, last day of Heisei") << QDate(2019, 4, 30) << TFormatGridInfo::emEra << u"平成31年4月30日"_qs;
    QTest::newRow("era, first day of Heisei") << QDate(1989, 1, 8) << TFormatGridInfo::emEra << u"平成1年1月8日"_qs;
    QTest::newRow("Western, two-digit month and day") << QDate(2024, 12, 31) << TFormatGridInfo::emAD
                                                      << u"2024年12月31日"_qs;
    // The Western year is padded to four digits, so 987 shows as 0987.
    QTest::newRow("Western, four-digit year") << QDate(987, 6, 7) << TFormatGridInfo::emAD << u"0987年6月7日"_qs;
    // A date before every known era shows year 0 with no era name.
    QTest::newRow("era, before any era") << QDate(600, 1, 1) << TFormatGridInfo::emEra << u"0年1月1日"_qs;
}

void TestDateEdit::displayForms()
{
    QFETCH(QDate, date);
    QFETCH(TEraMode, mode);
    QFETCH(QString, text);

    TDateEdit edit;
    edit.SetEraMode(mode);
    edit.SetDateTime(date);
    QCOMPARE(edit.GetText(), text);
    // viewDate formats any date in the current form, and it must match what the field shows.
    QCOMPARE(edit.viewDate(date), text);
}

void TestDateEdit::switchingFormsShowsTheSameDate()
{
    // Switching the form re-renders from the stored date both ways, and the date itself never
    // changes.
    TDateEdit edit;
    edit.SetDateTime(QDate(2024, 1, 5));
    QCOMPARE(edit.text(), u"2024年1月5日"_qs);
    edit.SetEraMode(TFormatGridInfo::emEra);
    QCOMPARE(edit.text(), u"令和6年1月5日"_qs);
    QCOMPARE(edit.GetEraMode(), TFormatGridInfo::emEra);
    edit.SetEraMode(TFormatGridInfo::emAD);
    QCOMPARE(edit.text(), u"2024年1月5日"_qs);
    QCOMPARE(edit.GetDateTime(), QDate(2024, 1, 5));
}

void TestDateEdit::clearingKeysKeepTheDate_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Backspace") << int(Qt::Key_Backspace);
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Delete") << int(Qt::Key_Delete);
}

void TestDateEdit::clearingKeysKeepTheDate()
{
    QFETCH(int, key);
    Fixture f;
    // Each of these keys empties the text but keeps 2024-01-05 stored, and none of them opens the
    // picker.
    QTest::keyClick(f.edit, Qt::Key(key));
    QCOMPARE(f.edit->GetText(), QString());
    QCOMPARE(f.edit->GetDateTime(), QDate(2024, 1, 5));
    QVERIFY(f.edit->datePicker->isHidden());

    // Choosing the display form again shows the kept date.
    f.edit->SetEraMode(TFormatGridInfo::emEra);
    QCOMPARE(f.edit->GetText(), u"令和6年1月5日"_qs);
}

void TestDateEdit::otherKeysChangeNothing_data()
{
    // Key sequences that must leave the text, the date and the picker as they were.
    QTest::addColumn<QTestEventList>("keys");
    QTestEventList letter;
    letter.addKeyClicks(u"a"_qs);
    QTestEventList digits;
    digits.addKeyClicks(u"2025"_qs);
    QTestEventList arrowsAndEnd;
    arrowsAndEnd.addKeyClick(Qt::Key_Left);
    arrowsAndEnd.addKeyClick(Qt::Key_Home);
    arrowsAndEnd.addKeyClick(Qt::Key_Up);
    QTestEventList cut;
    // Select all then cut: because the edit is read-only, cut removes nothing.
    cut.addKeyClick(Qt::Key_A, Qt::ControlModifier);
    cut.addKeyClick(Qt::Key_X, Qt::ControlModifier);
    QTestEventList escape;
    escape.addKeyClick(Qt::Key_Escape);

    QTest::newRow("a letter") << letter;
    QTest::newRow("digits") << digits;
    QTest::newRow("arrows, Home") << arrowsAndEnd;
    QTest::newRow("select all and cut") << cut;
    QTest::newRow("Escape") << escape;
}

void TestDateEdit::otherKeysChangeNothing()
{
    QFETCH(QTestEventList, keys);
    Fixture f;
    // The spy proves no textChanged was emitted at all, not just that the final text matches.
    QSignalSpy changes(f.edit, &QLineEdit::textChanged);
    keys.simulate(f.edit);
    QCOMPARE(f.edit->GetText(), u"2024年1月5日"_qs);
    QCOMPARE(f.edit->GetDateTime(), QDate(2024, 1, 5));
    QCOMPARE(changes.count(), 0);
    QVERIFY(f.edit->datePicker->isHidden());
}

void TestDateEdit::clickAndEnterOpenThePicker_data()
{
    QTest::addColumn<int>("key"); // 0: a click
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("click") << 0 << Qt::KeyboardModifiers();
    QTest::newRow("Enter") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    // Keypad Enter arrives as Key_Enter with KeypadModifier, a different key from Return.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier);
}

void TestDateEdit::clickAndEnterOpenThePicker()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    Fixture f;
    if (!f.active)
        QSKIP("The window did not become active, so focus cannot be followed");
    // The picker opens on the stored date even when the field was emptied.
    QTest::keyClick(f.edit, Qt::Key_Backspace);
    if (key == 0)
        f.openByClick();
    else
        QTest::keyClick(f.edit, Qt::Key(key), modifiers);

    TDateEditPicker *picker = f.edit->datePicker;
    QVERIFY(picker->isVisible());
    // The picker lies over the edit at the same size, one pixel up and to the left.
    QCOMPARE(picker->geometry(), QRect(-1, -1, f.edit->width(), f.edit->height()));
    QVERIFY(picker->hasFocus());
    QCOMPARE(picker->date(), QDate(2024, 1, 5));
    // Opening shows the stored date in the picker but does not restore the emptied text.
    QCOMPARE(f.edit->GetText(), QString());
}

void TestDateEdit::unpickedDatesSurviveThePicker_data()
{
    QTest::addColumn<QDate>("date");
    // The minimum and maximum columns are used only when valid.
    QTest::addColumn<QDate>("minimum"); // invalid: the caller sets none
    QTest::addColumn<QDate>("maximum"); // invalid: the caller sets none
    QTest::addColumn<int>("key");

    QTest::newRow("1 January 1700, Escape") << QDate(1700, 1, 1) << QDate() << QDate() << int(Qt::Key_Escape);
    QTest::newRow("the day before 14 September 1752, Enter")
        << QDate(1752, 9, 13) << QDate() << QDate() << int(Qt::Key_Return);
    // Year 50 is below the default minimum, 100-01-01 (see the limit rows further down), so the
    // picker clamps it.
    QTest::newRow("year 50, beyond any picker, Escape") << QDate(50, 3, 4) << QDate() << QDate() << int(Qt::Key_Escape);
    QTest::newRow("1700 below the caller's minimum 1800, Escape")
        << QDate(1700, 1, 1) << QDate(1800, 1, 1) << QDate() << int(Qt::Key_Escape);
    QTest::newRow("2025 above the caller's maximum 2020, Enter")
        << QDate(2025, 1, 5) << QDate() << QDate(2020, 1, 1) << int(Qt::Key_Return);
    QTest::newRow("2025 below the caller's minimum 2030, Tab")
        << QDate(2025, 1, 5) << QDate(2030, 1, 1) << QDate() << int(Qt::Key_Tab);
}

// The picker shows a date it cannot hold at its nearest limit; closed
// without a pick, it leaves the field's date as it was.
void TestDateEdit::unpickedDatesSurviveThePicker()
{
    QFETCH(QDate, date);
    QFETCH(QDate, minimum);
    QFETCH(QDate, maximum);
    QFETCH(int, key);
    Fixture f;
    if (!f.active)
        QSKIP("The window did not become active, so focus cannot be followed");
    if (minimum.isValid())
        f.edit->SetMinDate(minimum);
    if (maximum.isValid())
        f.edit->SetMaxDate(maximum);
    // The date is set after the limits, so the stored date may lie outside them.
    f.edit->SetDateTime(date);
    f.openByClick();
    QVERIFY(f.edit->datePicker->isVisible());
    QTest::keyClick(f.edit->datePicker, Qt::Key(key));
    QVERIFY(f.edit->datePicker->isHidden());
    // The picker showed a clamped date, but with no pick the stored date and its text are
    // unchanged.
    QCOMPARE(f.edit->GetDateTime(), date);
    QCOMPARE(f.edit->GetText(), f.edit->viewDate(date));
}

void TestDateEdit::limitsInTheWrongOrder_data()
{
    QTest::addColumn<QString>("first"); // "min" or "max": the limit set first
    QTest::addColumn<QDate>("firstDate");
    QTest::addColumn<QDate>("secondDate");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QDate>("minimum");
    QTest::addColumn<QDate>("maximum");

    // When a crossing limit is refused, the other limit keeps its default: 9999-12-31 for the
    // maximum here, 100-01-01 for the minimum in the next row.
    QTest::newRow("minimum 2030, then maximum 2020: refused")
        << u"min"_qs << QDate(2030, 1, 1) << QDate(2020, 1, 1) << true << QDate(2030, 1, 1) << QDate(9999, 12, 31);
    QTest::newRow("maximum 2020, then minimum 2030: refused")
        << u"max"_qs << QDate(2020, 1, 1) << QDate(2030, 1, 1) << true << QDate(100, 1, 1) << QDate(2020, 1, 1);
    QTest::newRow("minimum and maximum on one day")
        << u"min"_qs << QDate(2024, 6, 1) << QDate(2024, 6, 1) << false << QDate(2024, 6, 1) << QDate(2024, 6, 1);
    QTest::newRow("maximum and minimum on one day")
        << u"max"_qs << QDate(2024, 6, 1) << QDate(2024, 6, 1) << false << QDate(2024, 6, 1) << QDate(2024, 6, 1);
    QTest::newRow("maximum 2020-01-31, then minimum one day after: refused")
        << u"max"_qs << QDate(2020, 1, 31) << QDate(2020, 2, 1) << true << QDate(100, 1, 1) << QDate(2020, 1, 31);
    // A minimum below an existing maximum is accepted. Only a crossing pair is refused.
    QTest::newRow("maximum, then a minimum below it")
        << u"max"_qs << QDate(2030, 1, 1) << QDate(2020, 1, 1) << false << QDate(2020, 1, 1) << QDate(2030, 1, 1);
}

// The picker refuses limits that cross, as the platform's picker does, and
// keeps the ones it had; the field's date never moves because of them.
void TestDateEdit::limitsInTheWrongOrder()
{
    QFETCH(QString, first);
    QFETCH(QDate, firstDate);
    QFETCH(QDate, secondDate);
    QFETCH(bool, refused);
    QFETCH(QDate, minimum);
    QFETCH(QDate, maximum);
    Fixture f;
    if (!f.active)
        QSKIP("The window did not become active, so focus cannot be followed");
    f.edit->SetDateTime(QDate(2025, 1, 5));
    const bool minFirst = first == u"min"_qs;
    if (minFirst)
        f.edit->SetMinDate(firstDate);
    else
        f.edit->SetMaxDate(firstDate);
    QString message;
    // A refused limit throws platform::EDateTimeError. An empty message afterwards means nothing
    // was thrown.
    try {
        if (minFirst)
            f.edit->SetMaxDate(secondDate);
        else
            f.edit->SetMinDate(secondDate);
    } catch (const platform::EDateTimeError &error) {
        message = error.message();
    }
    QCOMPARE(!message.isEmpty(), refused);
    if (refused) {
        // The message names both dates in ISO form, for example 2030-01-01 and 2020-01-01.
        QVERIFY2(message.contains(firstDate.toString(Qt::ISODate)), qPrintable(message));
        QVERIFY2(message.contains(secondDate.toString(Qt::ISODate)), qPrintable(message));
    }
    QCOMPARE(f.edit->minDate(), minimum);
    QCOMPARE(f.edit->maxDate(), maximum);

    QCOMPARE(f.edit->GetDateTime(), QDate(2025, 1, 5));
    // The opened picker carries exactly the limits the edit reports.
    f.openByClick();
    QCOMPARE(f.edit->datePicker->minimumDate(), minimum);
    QCOMPARE(f.edit->datePicker->maximumDate(), maximum);
    QTest::keyClick(f.edit->datePicker, Qt::Key_Escape);
    QCOMPARE(f.edit->GetDateTime(), QDate(2025, 1, 5));
    QCOMPARE(f.edit->GetText(), u"2025年1月5日"_qs);
}

void TestDateEdit::oneDayRangeHoldsThePickerOnIt_data()
{
    QTest::addColumn<bool>("minFirst");
    QTest::newRow("minimum set first") << true;
    QTest::newRow("maximum set first") << false;
}

// Limits on one and the same day do not cross: the picker holds that day and
// no other.
void TestDateEdit::oneDayRangeHoldsThePickerOnIt()
{
    QFETCH(bool, minFirst);
    Fixture f;
    if (!f.active)
        QSKIP("The window did not become active, so focus cannot be followed");
    const QDate day(2024, 6, 1);
    if (minFirst) {
        f.edit->SetMinDate(day);
        f.edit->SetMaxDate(day);
    } else {
        f.edit->SetMaxDate(day);
        f.edit->SetMinDate(day);
    }
    f.edit->SetDateTime(day);
    f.openByClick();
    QVERIFY(f.edit->datePicker->isVisible());
    QCOMPARE(f.edit->datePicker->date(), day);
    // With a range of one day, arrows in any section cannot move the date.
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Right, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down}) {
        QTest::keyClick(f.edit->datePicker, key);
        QCOMPARE(f.edit->datePicker->date(), day);
    }
    QTest::keyClick(f.edit->datePicker, Qt::Key_Return);
    QVERIFY(f.edit->datePicker->isHidden());
    QCOMPARE(f.edit->GetDateTime(), day);
    QCOMPARE(f.edit->GetText(), u"2024年6月1日"_qs);
}

void TestDateEdit::longTextShowsItsStart_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("set by SetDateTime") << u"date"_qs;
    QTest::newRow("era form switched on") << u"era"_qs;
    QTest::newRow("chosen in the picker, Enter") << u"picker"_qs;
}

void TestDateEdit::longTextShowsItsStart()
{
    QFETCH(QString, how);
    Fixture f;
    if (!f.active)
        QSKIP("The window did not become active, so focus cannot be followed");
    // At 60 pixels wide the era text is wider than the field, so the start of the text is only
    // shown if the field scrolls back to it.
    f.edit->resize(60, f.edit->height());
    if (how == u"date"_qs) {
        f.edit->SetEraMode(TFormatGridInfo::emEra);
        f.edit->SetDateTime(QDate(2024, 12, 31));
    } else if (how == u"era"_qs) {
        f.edit->SetDateTime(QDate(2024, 12, 31));
        f.edit->SetEraMode(TFormatGridInfo::emEra);
    } else {
        f.edit->SetEraMode(TFormatGridInfo::emEra);
        f.openByClick();
        f.chooseFebruaryTenth();
        QTest::keyClick(f.edit->datePicker, Qt::Key_Return);
        QVERIFY(f.edit->datePicker->isHidden());
    }
    // This guards the test's premise, because text that fit would pass the next checks trivially.
    QVERIFY2(f.edit->fontMetrics().horizontalAdvance(f.edit->text()) > f.edit->width(), "the text fits the field");
    // showsTextFromStart is a test helper that checks the first characters are visible.
    QVERIFY(lineeditview::showsTextFromStart(f.edit));
    QCOMPARE(f.edit->cursorPosition(), 0);
}

void TestDateEdit::enterInADialogOnlyOpensThePicker()
{
    QDialog dialog;
    auto *edit = new TDateEdit(&dialog);
    auto *ok = new QPushButton(u"OK"_qs, &dialog);
    ok->move(0, 40);
    // The default button would take Enter in a plain dialog. The connection turns such a press
    // into an accepted signal the spy can count.
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.show();
    dialog.activateWindow();
    if (!QTest::qWaitForWindowActive(&dialog))
        QSKIP("The dialog did not become active, so focus cannot be followed");
    edit->setFocus();
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(edit->datePicker->isVisible());
    // Enter opened the picker and did not reach the default button.
    QCOMPARE(accepted.count(), 0);
    // Enter in the picker closes it, and the dialog stays too.
    QTest::keyClick(edit->datePicker, Qt::Key_Return);
    QVERIFY(edit->datePicker->isHidden());
    QCOMPARE(accepted.count(), 0);
    QVERIFY(dialog.isVisible());
}

void TestDateEdit::escapeInADialog_data()
{
    QTest::addColumn<bool>("pickerOpen");
    QTest::newRow("in the field: cancels the dialog") << false;
    QTest::newRow("in the open picker: closes the picker, then a second one the dialog") << true;
}

// Inside a dialog Escape in the field reaches the dialog, as from the numeric
// edit; in the open picker it closes the picker first.
void TestDateEdit::escapeInADialog()
{
    QFETCH(bool, pickerOpen);
    QDialog dialog;
    dialog.resize(240, 100);
    auto *edit = new TDateEdit(&dialog);
    edit->setGeometry(10, 10, 160, 24);
    auto *ok = new QPushButton(u"OK"_qs, &dialog);
    ok->move(10, 50);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    edit->SetDateTime(QDate(2024, 1, 5));
    dialog.show();
    dialog.activateWindow();
    if (!QTest::qWaitForWindowActive(&dialog))
        QSKIP("The dialog did not become active, so focus cannot be followed");
    edit->setFocus();
    // Waits up to 10000 ms for focus to settle on the edit before Escape is sent.
    QTRY_VERIFY_WITH_TIMEOUT(edit->hasFocus(), 10000);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QSignalSpy accepted(&dialog, &QDialog::accepted);

    if (pickerOpen) {
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(edit->datePicker->isVisible());
        // Escape goes to whatever widget has focus, which is the picker while it is open.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(edit->datePicker->isHidden());
        QVERIFY(dialog.isVisible());
        QCOMPARE(rejected.count(), 0);
        // Focus returns to the edit, so the next Escape is handled by the field and passed on to
        // the dialog.
        QVERIFY(edit->hasFocus());
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The dialog is rejected exactly once, and its text and date are untouched.
    QCOMPARE(rejected.count(), 1);
    QCOMPARE(accepted.count(), 0);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(edit->GetText(), u"2024年1月5日"_qs);
    QCOMPARE(edit->GetDateTime(), QDate(2024, 1, 5));
}

void TestDateEdit::closingKeysKeepThePickedDate_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Tab") << int(Qt::Key_Tab);
}

void TestDateEdit::closingKeysKeepThePickedDate()
{
    QFETCH(int, key);
    Fixture f;
    if (!f.active)
        QSKIP("The window did not become active, so focus cannot be followed");
    f.openByClick();
    QVERIFY(f.edit->datePicker->isVisible());
    f.chooseFebruaryTenth();
    // The field follows the picker while it is open.
    QCOMPARE(f.edit->GetText(), u"2024年2月10日"_qs);
    QCOMPARE(f.edit->GetDateTime(), QDate(2024, 2, 10));

    QTest::keyClick(f.edit->datePicker, Qt::Key(key));
    QVERIFY(f.edit->datePicker->isHidden());
    QCOMPARE(f.edit->GetText(), u"2024年2月10日"_qs);
    QCOMPARE(f.edit->GetDateTime(), QDate(2024, 2, 10));
    // Every closing key, Tab included, hands focus back to the edit rather than to the next
    // control.
    QVERIFY(f.edit->hasFocus());
}

void TestDateEdit::backspaceAndDeleteInPickerEmptyTheField_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Backspace") << int(Qt::Key_Backspace);
    QTest::newRow("Delete") << int(Qt::Key_Delete);
}

void TestDateEdit::backspaceAndDeleteInPickerEmptyTheField()
{
    QFETCH(int, key);
    Fixture f;
    if (!f.active)
        QSKIP("The window did not become active, so focus cannot be followed");
    // The era form is set first, so the text shown again later proves which form was kept.
    f.edit->SetEraMode(TFormatGridInfo::emEra);
    f.openByClick();
    f.chooseFebruaryTenth();
    QTest::keyClick(f.edit->datePicker, Qt::Key(key));
    QVERIFY(f.edit->datePicker->isHidden());
    QCOMPARE(f.edit->GetText(), QString());
    // The date picked is kept, and shown again on demand.
    QCOMPARE(f.edit->GetDateTime(), QDate(2024, 2, 10));
    QVERIFY(f.edit->hasFocus());
    // Setting the same form again re-renders the text from the stored date.
    f.edit->SetEraMode(TFormatGridInfo::emEra);
    QCOMPARE(f.edit->GetText(), u"令和6年2月10日"_qs);
}

void TestDateEdit::fullStopInPickerKeepsItOpen()
{
    Fixture f;
    if (!f.active)
        QSKIP("The window did not become active, so focus cannot be followed");
    f.openByClick();
    // A full stop is not a closing key, and the text stays as it was.
    QTest::keyClicks(f.edit->datePicker, u"."_qs);
    QVERIFY(f.edit->datePicker->isVisible());
    QCOMPARE(f.edit->GetText(), u"2024年1月5日"_qs);
}

void TestDateEdit::focusElsewhereClosesThePicker()
{
    Fixture f;
    if (!f.active)
        QSKIP("The window did not become active, so focus cannot be followed");
    f.openByClick();
    QTest::keyClick(f.edit->datePicker, Qt::Key_Up); // 2025
    // Losing focus to another control closes the picker and keeps its date, as Enter does.
    QTest::mouseClick(f.other, Qt::LeftButton);
    QVERIFY(f.edit->datePicker->isHidden());
    QCOMPARE(f.edit->GetDateTime(), QDate(2025, 1, 5));
    QCOMPARE(f.edit->GetText(), u"2025年1月5日"_qs);
    // The control the user clicked keeps the focus.
    QVERIFY(f.other->hasFocus());
}

void TestDateEdit::calendarPopupKeepsThePickerOpen()
{
    Fixture f;
    if (!f.active)
        QSKIP("The window did not become active, so focus cannot be followed");
    f.openByClick();
    // A click on the arrow drops the calendar down; the picker loses the
    // focus to it.
    TDateEditPicker *picker = f.edit->datePicker;
    // Clicks 6 pixels in from the right edge, at mid-height, where the arrow that opens the
    // calendar popup is.
    QTest::mouseClick(picker, Qt::LeftButton, Qt::NoModifier, QPoint(picker->width() - 6, picker->height() / 2));
    QWidget *popup = QApplication::activePopupWidget();
    QVERIFY(popup);
    QVERIFY(f.edit->datePicker->isVisible());

    // A week on, chosen in the calendar.
    QWidget *calendarKeys = popup->focusWidget() ? popup->focusWidget() : popup;
    // Down moves one week, from 5 January to 12 January, and Return picks it and closes the popup.
    QTest::keyClick(calendarKeys, Qt::Key_Down);
    QTest::keyClick(calendarKeys, Qt::Key_Return);
    QVERIFY(!QApplication::activePopupWidget());
    QVERIFY(f.edit->datePicker->isVisible());
    // The field already follows the calendar's pick while the picker stays open.
    QCOMPARE(f.edit->GetText(), u"2024年1月12日"_qs);

    QTest::keyClick(f.edit->datePicker, Qt::Key_Return);
    QVERIFY(f.edit->datePicker->isHidden());
    QCOMPARE(f.edit->GetDateTime(), QDate(2024, 1, 12));
}

void TestDateEdit::limitsBindThePicker()
{
    Fixture f;
    if (!f.active)
        QSKIP("The window did not become active, so focus cannot be followed");
    // The stored date 2024-01-05 lies above the new maximum 2023-12-31, and it is kept.
    f.edit->SetMinDate(QDate(2020, 1, 1));
    f.edit->SetMaxDate(QDate(2023, 12, 31));
    QCOMPARE(f.edit->minDate(), QDate(2020, 1, 1));
    QCOMPARE(f.edit->maxDate(), QDate(2023, 12, 31));
    // The field holds what it is given; only the picker keeps to the limits.
    QCOMPARE(f.edit->GetDateTime(), QDate(2024, 1, 5));

    f.openByClick();
    // The picker clamps to the maximum, and Up cannot pass it.
    QCOMPARE(f.edit->datePicker->date(), QDate(2023, 12, 31));
    QTest::keyClick(f.edit->datePicker, Qt::Key_Up);
    QCOMPARE(f.edit->datePicker->date(), QDate(2023, 12, 31));
    // Shown at the limit is not picked: the field keeps its date.
    QTest::keyClick(f.edit->datePicker, Qt::Key_Return);
    QCOMPARE(f.edit->GetDateTime(), QDate(2024, 1, 5));
    QCOMPARE(f.edit->GetText(), u"2024年1月5日"_qs);

    // A date picked within the limits is taken.
    f.openByClick();
    // Down moves below the maximum, and the check below proves the date moved inside the limits.
    QTest::keyClick(f.edit->datePicker, Qt::Key_Down);
    const QDate picked = f.edit->datePicker->date();
    QVERIFY(picked >= QDate(2020, 1, 1) && picked < QDate(2023, 12, 31));
    QTest::keyClick(f.edit->datePicker, Qt::Key_Return);
    QCOMPARE(f.edit->GetDateTime(), picked);
    QCOMPARE(f.edit->GetText(), f.edit->viewDate(picked));
}

void TestDateEdit::changeFiresOnEveryNewText()
{
    Fixture f;
    if (!f.active)
        QSKIP("The window did not become active, so focus cannot be followed");
    // Expected texts: the era switch, then the new date, then empty after Space, then the date
    // shown again by Escape. Opening the picker adds nothing.
    QSignalSpy changes(f.edit, &QLineEdit::textChanged);
    f.edit->SetEraMode(TFormatGridInfo::emEra);
    f.edit->SetDateTime(QDate(2024, 3, 3));
    QTest::keyClick(f.edit, Qt::Key_Space);
    f.openByClick();
    QTest::keyClick(f.edit->datePicker, Qt::Key_Escape);
    QStringList texts;
    for (const QList<QVariant> &change : changes)
        texts << change.at(0).toString();
    QCOMPARE(texts, (QStringList{u"令和6年1月5日"_qs, u"令和6年3月3日"_qs, QString(), u"令和6年3月3日"_qs}));
}

void TestDateEdit::registersOnSamples()
{
    // Registration adds a TDateEdit entry to the "Samples" palette page, and its create builds a
    // TDateEdit under the given parent.
    Dateedit::Register();
    const auto page = Quillet::PalettePage(u"Samples"_qs);
    const auto it = std::find_if(page.begin(), page.end(),
                                 [](const auto &entry) { return entry.className == u"TDateEdit"_qs; });
    QVERIFY(it != page.end());
    QWidget parent;
    QVERIFY(qobject_cast<TDateEdit *>(it->create(&parent)));
}

void TestDateEdit::screenshot()
{
    // Without a Japanese font the glyphs could render blank and fail the pixel check.
    if (QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
        QSKIP("No font with Japanese glyphs is installed");
    QWidget window;
    window.setFont(Quillet::defaultFont());
    auto *edit = new TDateEdit(&window);
    edit->setGeometry(8, 8, 140, 22);
    edit->SetDateTime(QDate(2024, 1, 5));
    edit->SetEraMode(TFormatGridInfo::emEra);
    window.resize(156, 38);
    window.show();

    const QImage image = window.grab().toImage();
    // Counts dark pixels inside the edit, 3 pixels in from each side. Coordinates are scaled by
    // image size over window size, so a high-DPI grab is sampled at the right spot.
    int dark = 0;
    for (int y = edit->y(); y < edit->y() + edit->height(); ++y)
        for (int x = edit->x() + 3; x < edit->x() + edit->width() - 3; ++x)
            if (qGray(image.pixel(x * image.width() / window.width(), y * image.height() / window.height())) < 128)
                ++dark;
    // More than 20 dark pixels is taken as the date having been drawn.
    QVERIFY2(dark > 20, "date rendered blank");

    // Writes the image to a screenshots folder two levels above the test binary, creating it if
    // needed.
    const QString dir = QCoreApplication::applicationDirPath() + u"/../../screenshots"_qs;
    QVERIFY(QDir().mkpath(dir));
    const QString path = QDir(dir).absoluteFilePath(u"dateedit_era.png"_qs);
    QVERIFY(image.save(path));
    qInfo("screenshot: %s", qPrintable(QDir::cleanPath(path)));
}

QTEST_MAIN(TestDateEdit)
#include "tst_dateedit.moc"
