// The real message box on a virtual display: what it answers to Escape and
// the close box for each button set, whether it stays above other windows,
// and the language of its buttons. A helper program shows the box through the
// application object, as the programs do; keys come through XTEST.
#include <platform/MessageBox.h>
#include <platform/Windows.h>
#include <tests/support/TestSupport.h>
#include <tests/support/VirtualDisplay.h>
#include <tests/support/XTestInput.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

using namespace platform::mb;

namespace {
const quint32 KeyEscape = 0xff1b;
const quint32 KeyReturn = 0xff0d;
} // namespace

// init starts a fresh virtual display and XTEST input for each test. A helper process then shows
// the box, the test acts on it through keys or a close request, and the answer is read from what
// the helper prints as it ends. cleanup kills a helper that is still running.
class TestQtMessageBox : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void escapeAndCloseBox_data();
    void escapeAndCloseBox();
    void staysOnTop_data();
    void staysOnTop();
    void buttonsInTheDesktopLanguage_data();
    void buttonsInTheDesktopLanguage();

private:
    // Starts the helper with the box; false when it did not show.
    bool showBox(unsigned flags, const QString &lang = QStringLiteral("C"));
    // "answer N" from the helper once it has ended; -1 when it did not end.
    int answer();
    // Stops or resumes the helper, as a busy machine does, and waits until it
    // is so; while stopped, its input waits unread.
    bool setBoxStopped(bool stopped);

    std::unique_ptr<testsupport::VirtualDisplay> m_display;
    std::unique_ptr<testsupport::XTestInput> m_input;
    QProcess m_box;
    // Set by showBox from the helper's "shown" line.
    platform::WindowId m_window = 0;
    // The button texts from that same line, in the helper's order, with their accelerator marks.
    QStringList m_buttons;
};

void TestQtMessageBox::init()
{
    m_display = std::make_unique<testsupport::VirtualDisplay>();
    // Without a display or XTEST input, each test is skipped instead of failed.
    if (!m_display->start())
        QSKIP(qPrintable(m_display->skipReason()));
    m_input = std::make_unique<testsupport::XTestInput>();
    if (!m_input->isValid())
        QSKIP(qPrintable(m_input->skipReason()));
}

void TestQtMessageBox::cleanup()
{
    // A test that failed before the box was answered leaves the helper running; it is killed
    // before the display it draws on goes away.
    if (m_box.state() != QProcess::NotRunning) {
        m_box.kill();
        m_box.waitForFinished();
    }
    // The input goes first, the reverse of the order it was made in.
    m_input.reset();
    m_display.reset();
}

bool TestQtMessageBox::showBox(unsigned flags, const QString &lang)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), m_display->display());
    // Removed so these variables from the test's own environment do not reach the helper.
    env.remove(QStringLiteral("NIMBREL_BOX_RECORD"));
    env.remove(QStringLiteral("NIMBREL_BOX_ANSWERS"));
    // The desktop's language, as a session sets it.
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        env.remove(QString::fromLatin1(name));
    // With LC_ALL, LC_MESSAGES and LANGUAGE removed, LANG alone decides the language, since each
    // of those would override it.
    env.insert(QStringLiteral("LANG"), lang);
    m_box.setProcessEnvironment(env);
    testsupport::VirtualDisplay::dieWithTest(m_box);
    // The arguments are the flags as a decimal number, then the body text and the caption.
    m_box.start(testsupport::testBinDir() + QStringLiteral("boxprog"),
                {QString::number(flags), QStringLiteral("本文のテキスト"), QStringLiteral("箱の見出し")});
    if (!m_box.waitForStarted())
        return false;
    QByteArray line;
    // Waits up to 20 s for the first line or for the helper to end, whichever comes first.
    testsupport::waitFor([&] {
        if (m_box.canReadLine())
            line = m_box.readLine().trimmed();
        return !line.isEmpty() || m_box.state() == QProcess::NotRunning;
    }, 20000);
    // The expected line is "shown <window> <buttons>" with the buttons separated by '|'. The
    // fields after the window are joined again before the split on '|', so a button text with a
    // blank in it stays whole.
    const QStringList fields = QString::fromUtf8(line).split(u' ');
    if (fields.size() < 3 || fields.first() != QLatin1String("shown"))
        return false;
    m_window = fields.at(1).toUInt();
    m_buttons = fields.mid(2).join(u' ').split(u'|');
    // A box whose window has no geometry yet counts as not shown.
    return !m_input->geometry(m_window).isEmpty();
}

bool TestQtMessageBox::setBoxStopped(bool stopped)
{
    const qint64 pid = m_box.processId();
    // SIGSTOP freezes the helper and SIGCONT resumes it; with no pid, or a failed kill, there is
    // nothing to wait for.
    if (pid <= 0 || ::kill(pid_t(pid), stopped ? SIGSTOP : SIGCONT) != 0)
        return false;
    // The state letter follows the command name in parentheses.
    return testsupport::waitFor([&] {
        const QByteArray stat = testsupport::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
        // Searching from the end skips a command name that itself contains ") ". In "1234
        // (boxprog) T 1 ..." the letter after it is T, meaning stopped.
        const qsizetype at = stat.lastIndexOf(") ");
        return at >= 0 && (stat.mid(at + 2, 1) == "T") == stopped;
    }, 20000);
}

int TestQtMessageBox::answer()
{
    // A helper that does not end within 30 s gives -1.
    if (!m_box.waitForFinished(30000))
        return -1;
    const QByteArray out = m_box.readAll().trimmed();
    // "answer 2" gives 2; any other output gives -1.
    return out.startsWith("answer ") ? out.mid(7).toInt() : -1;
}

void TestQtMessageBox::escapeAndCloseBox_data()
{
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<bool>("closeBox"); // the close box instead of Escape
    QTest::addColumn<bool>("busy");     // the program reads both only after Return came too
    QTest::addColumn<int>("expected");  // Return follows: the default answers when Escape did not

    QTest::newRow("OK: Escape answers OK") << unsigned(MB_OK) << false << false << int(IDOK);
    QTest::newRow("OK/Cancel: Escape answers Cancel") << unsigned(MB_OKCANCEL) << false << false << int(IDCANCEL);
    QTest::newRow("Yes/No/Cancel: Escape answers Cancel") << unsigned(MB_YESNOCANCEL) << false << false << int(IDCANCEL);
    QTest::newRow("Retry/Cancel: Escape answers Cancel") << unsigned(MB_RETRYCANCEL) << false << false << int(IDCANCEL);
    // Yes/No has no cancel answer, so Escape is ignored and the Return that follows picks the
    // default, Yes.
    QTest::newRow("Yes/No: Escape does nothing") << unsigned(MB_YESNO | MB_ICONQUESTION) << false << false << int(IDYES);
    QTest::newRow("Yes/No, No default: Escape does nothing")
        << unsigned(MB_YESNO | MB_DEFBUTTON2) << false << false << int(IDNO);
    QTest::newRow("Abort/Retry/Ignore: Escape does nothing")
        << unsigned(MB_ABORTRETRYIGNORE | MB_DEFBUTTON2) << false << false << int(IDRETRY);
    QTest::newRow("Yes/No: the close box does nothing") << unsigned(MB_YESNO) << true << false << int(IDYES);
    QTest::newRow("OK/Cancel: the close box answers Cancel") << unsigned(MB_OKCANCEL) << true << false << int(IDCANCEL);
    // In the busy rows the helper is frozen while both keys are sent, so it reads Escape or the
    // close request and Return back to back once it resumes; the box must still answer Cancel.
    QTest::newRow("OK/Cancel, busy: Return typed after Escape does not answer OK")
        << unsigned(MB_OKCANCEL) << false << true << int(IDCANCEL);
    QTest::newRow("OK/Cancel, busy: Return typed after the close box does not answer OK")
        << unsigned(MB_OKCANCEL) << true << true << int(IDCANCEL);
    QTest::newRow("Yes/No, busy: Return after Escape answers Yes") << unsigned(MB_YESNO) << false << true << int(IDYES);
}

void TestQtMessageBox::escapeAndCloseBox()
{
    QFETCH(unsigned, flags);
    QFETCH(bool, closeBox);
    QFETCH(bool, busy);
    QFETCH(int, expected);

    QVERIFY2(showBox(flags), m_box.readAllStandardError().constData());
    // The centre is taken while the helper still runs; keys are sent at this point.
    const QPoint centre = m_input->geometry(m_window).center();
    // Frozen before either key, so both events wait unread and arrive together on resume.
    if (busy)
        QVERIFY(setBoxStopped(true));
    if (closeBox)
        QVERIFY(platform::closeWindowPolitely(m_window));
    else
        QVERIFY(m_input->keyClick(centre, KeyEscape));
    // Return answers with the default button when the box is still there.
    QVERIFY(m_input->keyClick(centre, KeyReturn));
    if (busy)
        QVERIFY(setBoxStopped(false));
    QCOMPARE(answer(), expected);
}

void TestQtMessageBox::staysOnTop_data()
{
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<bool>("above");

    // A topmost flag, or a system-modal box without one, must keep the box above other windows; a
    // plain box must not.
    QTest::newRow("topmost question") << unsigned(MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) << true;
    QTest::newRow("topmost, task-modal") << unsigned(MB_OK | MB_TASKMODAL | MB_TOPMOST) << true;
    QTest::newRow("system-modal") << unsigned(MB_OK | MB_SYSTEMMODAL) << true;
    QTest::newRow("plain box") << unsigned(MB_OK) << false;
}

void TestQtMessageBox::staysOnTop()
{
    QFETCH(unsigned, flags);
    QFETCH(bool, above);

    QVERIFY2(showBox(flags), m_box.readAllStandardError().constData());
    const QStringList states = m_input->windowStates(m_window);
    QCOMPARE(states.contains(QStringLiteral("_NET_WM_STATE_ABOVE")), above);
    // Every row expects a modal box, whatever its flags; the message lists the states that were
    // found.
    QVERIFY2(states.contains(QStringLiteral("_NET_WM_STATE_MODAL")), qPrintable(states.join(u' ')));
    // The box has the keyboard: Return answers it.
    QTRY_COMPARE_WITH_TIMEOUT(m_input->focusWindow(), m_window, 20000);
    QVERIFY(m_input->keyClick(m_input->geometry(m_window).center(), KeyReturn));
    // defaultAnswer gives the answer Return must pick for these flags.
    QCOMPARE(answer(), platform::MessageBoxService::defaultAnswer(flags));
}

void TestQtMessageBox::buttonsInTheDesktopLanguage_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<QStringList>("buttons"); // without their accelerator marks

    QTest::newRow("Japanese desktop, Yes/No/Cancel")
        << QStringLiteral("ja_JP.UTF-8") << unsigned(MB_YESNOCANCEL | MB_ICONQUESTION)
        << QStringList{QStringLiteral("はい"), QStringLiteral("いいえ"), QStringLiteral("キャンセル")};
    QTest::newRow("Japanese desktop, OK/Cancel")
        << QStringLiteral("ja_JP.UTF-8") << unsigned(MB_OKCANCEL)
        << QStringList{QStringLiteral("OK"), QStringLiteral("キャンセル")};
    QTest::newRow("English desktop, Yes/No/Cancel")
        << QStringLiteral("en_US.UTF-8") << unsigned(MB_YESNOCANCEL | MB_ICONQUESTION)
        << QStringList{QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Cancel")};
}

void TestQtMessageBox::buttonsInTheDesktopLanguage()
{
    QFETCH(QString, lang);
    QFETCH(unsigned, flags);
    QFETCH(QStringList, buttons);

    QVERIFY2(showBox(flags, lang), m_box.readAllStandardError().constData());
    // The screenshot is named by the two-letter language code and the button set taken from the
    // flags.
    const QString file = QStringLiteral("qtmessagebox_%1_%2.png").arg(lang.left(2)).arg(flags & MB_TYPEMASK);
    testsupport::saveScreenshot(m_input->grab(m_input->geometry(m_window)), file);
    QStringList shown;
    for (const QString &text : std::as_const(m_buttons))
        shown << QString(text).remove(QRegularExpression(QStringLiteral("\\(&.\\)|&")));
    QCOMPARE(shown, buttons);
    // Return ends the helper so that answer() can read what it printed.
    QVERIFY(m_input->keyClick(m_input->geometry(m_window).center(), KeyReturn));
    QCOMPARE(answer(), platform::MessageBoxService::defaultAnswer(flags));
}

QTEST_MAIN(TestQtMessageBox)
#include "tst_qtmessagebox.moc"
