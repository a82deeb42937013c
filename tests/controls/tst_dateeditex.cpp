/*
 * Tests TDateEditEx, a labelled panel whose date field is reached as dateEdit: date, era mode,
 * limits and text written to the panel land in the field and read back through both the getters
 * and Qt properties. Limit writes made through setProperty are checked apart from the C++ setters,
 * since only the latter may throw. Tests that need focus, keys or painting show a real window and
 * wait for it first, skipping when the platform cannot activate it. The last test finds the class
 * on the palette page after registration.
 */
#include "controls/Dateedit.h"
#include "controls/Dateeditex.h"
#include "controls/Palette.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using Quillet::TDateEditEx;

class TestDateEditEx : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsInTheWesternForm();
    void dateAndFormPassThrough();
    void guiTextFollowsTheField();
    void limitsPassThrough();
    void propertyWritesRefuseCrossingLimits_data();
    void propertyWritesRefuseCrossingLimits();
    void escapeInTheFieldCancelsTheDialog();
    void longTextShowsItsStart_data();
    void longTextShowsItsStart();
    void registersOnPalette();
};

void TestDateEditEx::startsInTheWesternForm()
{
    TDateEditEx panel;
    // A new panel starts in the AD form with today's date, yet shows no text until a date is
    // written.
    QCOMPARE(panel.GetEraMode(), TFormatGridInfo::emAD);
    QCOMPARE(panel.property("EraMode").value<TEraMode>(), TFormatGridInfo::emAD);
    QCOMPARE(panel.GetDateTime(), QDate::currentDate());
    QCOMPARE(panel.text(), QString());
}

void TestDateEditEx::dateAndFormPassThrough()
{
    TDateEditEx panel;
    QVERIFY(panel.setProperty("DateTime", QDate(2024, 1, 5)));
    QCOMPARE(panel.dateEdit->GetDateTime(), QDate(2024, 1, 5));
    // In the AD form the date reads as year, month and day, so switching to emEra only rewrites
    // the text; the date read back stays 2024-01-05.
    QCOMPARE(panel.text(), u"2024年1月5日"_qs);
    QVERIFY(panel.setProperty("EraMode", QVariant::fromValue(TFormatGridInfo::emEra)));
    QCOMPARE(panel.dateEdit->GetEraMode(), TFormatGridInfo::emEra);
    QCOMPARE(panel.text(), u"令和6年1月5日"_qs);
    QCOMPARE(panel.property("DateTime").toDate(), QDate(2024, 1, 5));
}

void TestDateEditEx::guiTextFollowsTheField()
{
    QWidget window;
    TDateEditEx panel(&window);
    panel.SetDateTime(QDate(2019, 5, 1));
    panel.SetEraMode(TFormatGridInfo::emEra);
    window.show();
    // Key clicks reach the field only once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(panel.text(), u"令和1年5月1日"_qs);
    // Backspace empties the text but leaves the date at 2019-05-01, so text and date are kept
    // apart in the field.
    QTest::keyClick(panel.dateEdit, Qt::Key_Backspace);
    QCOMPARE(panel.text(), QString());
    QCOMPARE(panel.GetDateTime(), QDate(2019, 5, 1));

    // Text written by program goes to the field as it stands.
    panel.setText(u"未定"_qs);
    QCOMPARE(panel.dateEdit->text(), u"未定"_qs);
    QCOMPARE(panel.property("GUIText").toString(), u"未定"_qs);
}

void TestDateEditEx::limitsPassThrough()
{
    TDateEditEx panel;
    QVERIFY(panel.setProperty("MinDate", QDate(2000, 1, 1)));
    QVERIFY(panel.setProperty("MaxDate", QDate(2030, 12, 31)));
    QCOMPARE(panel.dateEdit->minDate(), QDate(2000, 1, 1));
    QCOMPARE(panel.dateEdit->maxDate(), QDate(2030, 12, 31));
    QCOMPARE(panel.GetMinDate(), QDate(2000, 1, 1));
    QCOMPARE(panel.GetMaxDate(), QDate(2030, 12, 31));
}

void TestDateEditEx::propertyWritesRefuseCrossingLimits_data()
{
    QTest::addColumn<QByteArray>("first"); // the property written first
    QTest::addColumn<QDate>("firstDate");
    QTest::addColumn<QDate>("secondDate"); // written to the other property
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QDate>("minimum");
    QTest::addColumn<QDate>("maximum");

    // Defaults seen in the expected columns are 0100-01-01 and 9999-12-31; e.g. MinDate 2030-09-14
    // then MaxDate 2020-01-31 gives max below min, so the write is refused and MaxDate stays
    // 9999-12-31.
    QTest::newRow("MinDate 2030-09-14, then MaxDate 2020-01-31: refused")
        << QByteArray("MinDate") << QDate(2030, 9, 14) << QDate(2020, 1, 31) << true << QDate(2030, 9, 14)
        << QDate(9999, 12, 31);
    QTest::newRow("MaxDate 2020-01-31, then MinDate 2030-09-14: refused")
        << QByteArray("MaxDate") << QDate(2020, 1, 31) << QDate(2030, 9, 14) << true << QDate(100, 1, 1)
        << QDate(2020, 1, 31);
    QTest::newRow("MaxDate 2020-01-31, then MinDate one day after: refused")
        << QByteArray("MaxDate") << QDate(2020, 1, 31) << QDate(2020, 2, 1) << true << QDate(100, 1, 1)
        << QDate(2020, 1, 31);
    // Equal limits are allowed: a range of exactly one day is not crossing.
    QTest::newRow("MinDate, then MaxDate on the same day: a one-day range")
        << QByteArray("MinDate") << QDate(2024, 6, 1) << QDate(2024, 6, 1) << false << QDate(2024, 6, 1)
        << QDate(2024, 6, 1);
    QTest::newRow("MaxDate, then MinDate on the same day: a one-day range")
        << QByteArray("MaxDate") << QDate(2024, 6, 1) << QDate(2024, 6, 1) << false << QDate(2024, 6, 1)
        << QDate(2024, 6, 1);
    QTest::newRow("MaxDate, then a MinDate below it")
        << QByteArray("MaxDate") << QDate(2030, 1, 1) << QDate(2020, 1, 1) << false << QDate(2020, 1, 1)
        << QDate(2030, 1, 1);
}

// Designer's property editor, a form loader and setProperty write the limits
// through Qt, which cannot carry an exception: crossing limits are refused with
// a warning and the old ones kept. The C++ setters still throw.
void TestDateEditEx::propertyWritesRefuseCrossingLimits()
{
    QFETCH(QByteArray, first);
    QFETCH(QDate, firstDate);
    QFETCH(QDate, secondDate);
    QFETCH(bool, refused);
    QFETCH(QDate, minimum);
    QFETCH(QDate, maximum);
    // The second write always goes to the other limit, so each row tests one order of the two
    // writes.
    const QByteArray second = first == "MinDate" ? QByteArray("MaxDate") : QByteArray("MinDate");

    TDateEditEx panel;
    panel.setObjectName(u"deadline"_qs);
    panel.SetDateTime(QDate(2025, 1, 5));
    QVERIFY(panel.setProperty(first.constData(), firstDate));
    if (refused) {
        // The warning must name the object ("deadline"), then the refused date and then the limit
        // it crossed, in that order; the dates are escaped because they go into a pattern.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"TDateEditEx \"deadline\": .*%1.*%2"_qs.arg(
                                 QRegularExpression::escape(secondDate.toString(Qt::ISODate)),
                                 QRegularExpression::escape(firstDate.toString(Qt::ISODate)))));
    } else {
        // An accepted write must produce no warning of any kind.
        QTest::failOnWarning(QRegularExpression(u".*"_qs));
    }
    // Only the absence of an exception is checked here; the returned bool is not used.
    try {
        panel.setProperty(second.constData(), secondDate);
    } catch (const std::exception &error) {
        QFAIL(qPrintable(u"setProperty threw: "_qs + QString::fromUtf8(error.what())));
    }
    QCOMPARE(panel.GetMinDate(), minimum);
    QCOMPARE(panel.GetMaxDate(), maximum);
    QCOMPARE(panel.property("MinDate").toDate(), minimum);
    QCOMPARE(panel.property("MaxDate").toDate(), maximum);
    QCOMPARE(panel.GetDateTime(), QDate(2025, 1, 5));

    // Called from C++ the setters still say no by their exception.
    if (refused) {
        // The same crossing through a C++ setter throws EDateTimeError and still leaves both
        // limits as they were.
        if (second == "MaxDate")
            QVERIFY_THROWS_EXCEPTION(platform::EDateTimeError, panel.SetMaxDate(secondDate));
        else
            QVERIFY_THROWS_EXCEPTION(platform::EDateTimeError, panel.SetMinDate(secondDate));
        QCOMPARE(panel.GetMinDate(), minimum);
        QCOMPARE(panel.GetMaxDate(), maximum);
    }
}

// The labelled panel in a dialog, the focus in its date field: Escape cancels
// the dialog, as from the numeric edit.
void TestDateEditEx::escapeInTheFieldCancelsTheDialog()
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *panel = new TDateEditEx(&dialog);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(panel);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    panel->SetDateTime(QDate(2024, 1, 5));
    dialog.show();
    dialog.activateWindow();
    // Without an active window the focus checks below cannot be trusted, so the test is skipped
    // rather than failed.
    if (!QTest::qWaitForWindowActive(&dialog))
        QSKIP("The dialog did not become active, so focus cannot be followed");
    panel->dateEdit->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(panel->dateEdit->hasFocus(), 10000);
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QSignalSpy accepted(&dialog, &QDialog::accepted);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(rejected.count(), 1);
    QCOMPARE(accepted.count(), 0);
    QVERIFY(!dialog.isVisible());
    // Cancelling the dialog leaves the panel's text as it was.
    QCOMPARE(panel->text(), u"2024年1月5日"_qs);
}

void TestDateEditEx::longTextShowsItsStart_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("DateTime set") << u"date"_qs;
    QTest::newRow("GUIText set") << u"text"_qs;
    QTest::newRow("picker closed by Escape") << u"picker"_qs;
}

void TestDateEditEx::longTextShowsItsStart()
{
    QFETCH(QString, how);
    QWidget window;
    auto *panel = new TDateEditEx(&window);
    panel->setBoxWidth(60);
    panel->SetEraMode(TFormatGridInfo::emEra);
    window.resize(300, 80);
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        QSKIP("The window did not become active, so focus cannot be followed");
    TDateEdit *edit = panel->dateEdit;
    if (how == u"date"_qs) {
        panel->SetDateTime(QDate(2024, 12, 31));
    } else if (how == u"text"_qs) {
        panel->setText(u"令和6年12月31日（火）"_qs);
    } else {
        panel->SetDateTime(QDate(2024, 12, 31));
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, edit->rect().center());
        QVERIFY(edit->datePicker->isVisible());
        QTest::keyClick(edit->datePicker, Qt::Key_Down); // 2023
        QTest::keyClick(edit->datePicker, Qt::Key_Escape);
        QVERIFY(edit->datePicker->isHidden());
        QCOMPARE(panel->text(), u"令和5年12月31日"_qs);
    }
    QCOMPARE(edit->width(), 60);
    QVERIFY2(edit->fontMetrics().horizontalAdvance(edit->text()) > edit->width(), "the text fits the field");

    // The inside of the field looks like that of one wide enough for the whole text.
    QLineEdit wide(edit->parentWidget());
    wide.setReadOnly(true);
    wide.resize(edit->width() * 4, edit->height());
    wide.setText(edit->text());
    wide.hide();
    // A 3-pixel margin is left out on each side so the frame and focus drawing do not enter the
    // comparison.
    const QRect inside(3, 3, edit->width() - 6, edit->height() - 6);
    QCOMPARE(edit->grab().toImage().copy(inside), wide.grab().toImage().copy(inside));
    // Cursor at 0 is what keeps the start of the text in view.
    QCOMPARE(edit->cursorPosition(), 0);
}

void TestDateEditEx::registersOnPalette()
{
    // Registration must come before the page is read; the entry is matched by its fully qualified
    // class name.
    Dateeditex::Register();
    const auto page = Quillet::PalettePage(u"Quillet"_qs);
    const auto it = std::find_if(page.begin(), page.end(),
                                 [](const auto &entry) { return entry.className == u"Quillet::TDateEditEx"_qs; });
    QVERIFY(it != page.end());
    QWidget parent;
    // The entry's factory must build a TDateEditEx under the given parent.
    QVERIFY(qobject_cast<TDateEditEx *>(it->create(&parent)));
}

QTEST_MAIN(TestDateEditEx)
#include "tst_dateeditex.moc"
