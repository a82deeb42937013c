#include "controls/Dateedit.h"
#include "controls/Dateeditex.h"
#include "controls/Palette.h"

#include <QSignalSpy>
#include <QTest>

using Quillet::TDateEditEx;

class TestDateEditEx : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsInTheWesternForm();
    void dateAndFormPassThrough();
    void guiTextFollowsTheField();
    void limitsPassThrough();
    void longTextShowsItsStart_data();
    void longTextShowsItsStart();
    void registersOnPalette();
};

void TestDateEditEx::startsInTheWesternForm()
{
    TDateEditEx panel;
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
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(panel.text(), u"令和1年5月1日"_qs);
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
    const QRect inside(3, 3, edit->width() - 6, edit->height() - 6);
    QCOMPARE(edit->grab().toImage().copy(inside), wide.grab().toImage().copy(inside));
    QCOMPARE(edit->cursorPosition(), 0);
}

void TestDateEditEx::registersOnPalette()
{
    Dateeditex::Register();
    const auto page = Quillet::PalettePage(u"Quillet"_qs);
    const auto it = std::find_if(page.begin(), page.end(),
                                 [](const auto &entry) { return entry.className == u"Quillet::TDateEditEx"_qs; });
    QVERIFY(it != page.end());
    QWidget parent;
    QVERIFY(qobject_cast<TDateEditEx *>(it->create(&parent)));
}

QTEST_MAIN(TestDateEditEx)
#include "tst_dateeditex.moc"
