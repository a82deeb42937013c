/*
 * Checks the message box that writes to a text device instead of showing a window. For each button
 * set, show() returns the declining answer. It writes the caption, the text with CR LF turned into
 * LF, and a note of that answer. The shared service switches to this box on the offscreen platform
 * only while setConsoleBoxesWithoutScreen is on, and a service set by setMessageBoxService still
 * takes precedence.
 */
#include <platform/ConsoleMessageBox.h>
#include <platform/MessageBox.h>

#include <QBuffer>
#include <QTest>

using platform::ConsoleMessageBox;
namespace mb = platform::mb;

class TestConsoleMessageBox : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void answersAsDeclined_data();
    void answersAsDeclined();
    void writesCaptionAndText();
    void programsWithoutScreenUseIt();
};

// Each row pairs a button set with the answer a declining user would give. In these rows No is
// taken over Cancel, Cancel where there is no No, Abort for Abort/Retry/Ignore, and OK when OK is
// the only button; icon and topmost bits do not change the answer.
void TestConsoleMessageBox::answersAsDeclined_data()
{
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes/No with Yes as default: No") << unsigned(mb::MB_YESNO | mb::MB_ICONQUESTION) << int(mb::IDNO);
    QTest::newRow("Yes/No/Cancel: No") << unsigned(mb::MB_YESNOCANCEL) << int(mb::IDNO);
    QTest::newRow("OK/Cancel: Cancel") << unsigned(mb::MB_OKCANCEL) << int(mb::IDCANCEL);
    QTest::newRow("Retry/Cancel: Cancel") << unsigned(mb::MB_RETRYCANCEL) << int(mb::IDCANCEL);
    QTest::newRow("Abort/Retry/Ignore: Abort") << unsigned(mb::MB_ABORTRETRYIGNORE) << int(mb::IDABORT);
    QTest::newRow("OK alone: OK") << unsigned(mb::MB_OK | mb::MB_ICONINFORMATION | mb::MB_TOPMOST) << int(mb::IDOK);
}

void TestConsoleMessageBox::answersAsDeclined()
{
    QFETCH(unsigned, flags);
    QFETCH(int, answer);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ConsoleMessageBox box(&out);
    // show() and the static declinedAnswer must agree, so the box answers without reading any
    // input; a null parent is passed.
    QCOMPARE(box.show(nullptr, QStringLiteral("text"), QStringLiteral("caption"), flags), answer);
    QCOMPARE(ConsoleMessageBox::declinedAnswer(flags), answer);
}

void TestConsoleMessageBox::writesCaptionAndText()
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ConsoleMessageBox box(&out);
    // Expected output: the caption line, the text with its CR LF turned into LF and its full-width
    // blanks kept, a note of the answer given, then an empty line.
    box.show(nullptr, QStringLiteral("【確認】\r\n　　更新しますか？"), QStringLiteral("nimbrel.exe"), mb::MB_YESNO);
    QCOMPARE(QString::fromUtf8(out.data()),
             QStringLiteral("nimbrel.exe\n【確認】\n　　更新しますか？\n(no display: answered No)\n\n"));
}

void TestConsoleMessageBox::programsWithoutScreenUseIt()
{
    // This test runs on the offscreen platform, where nobody sees a box.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    // Even offscreen the default service is something other than the console box; only the switch
    // below changes that.
    QVERIFY(!dynamic_cast<ConsoleMessageBox *>(&platform::messageBoxService()));
    platform::setConsoleBoxesWithoutScreen(true);
    QVERIFY(dynamic_cast<ConsoleMessageBox *>(&platform::messageBoxService()));
    // A service put in place (a test's) still wins.
    ConsoleMessageBox other;
    platform::setMessageBoxService(&other);
    QCOMPARE(&platform::messageBoxService(), static_cast<platform::MessageBoxService *>(&other));
    // Both settings are undone, so the final check sees the default service again.
    platform::setMessageBoxService(nullptr);
    platform::setConsoleBoxesWithoutScreen(false);
    QVERIFY(!dynamic_cast<ConsoleMessageBox *>(&platform::messageBoxService()));
}

// QTEST_MAIN gives a GUI application object, which QGuiApplication::platformName needs.
QTEST_MAIN(TestConsoleMessageBox)
#include "tst_consolemessagebox.moc"
