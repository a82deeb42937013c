// Windows of other programs on a real X server: a private Xvfb started here,
// with the stand-in program windowprog showing real Qt windows on it.
#include <platform/Processes.h>
#include <platform/Windows.h>
#include <tests/support/TestSupport.h>
#include <tests/support/VirtualDisplay.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <csignal>
#include <unistd.h>

using namespace platform;

namespace {

// The sequence the update checker uses to close a program's window: first process
// of that name ignoring case, its topmost visible window without owner, that
// window's dialog if it has one, raised, then asked to close.
bool closeProgramWindow(const QString &exeName)
{
    // A process id of 0 means no process of that name was found, and the sequence stops there.
    const qint64 pid = findProcess(exeName, Qt::CaseInsensitive);
    if (pid == 0)
        return false;
    // The list is ordered topmost first, as windowFacts checks with the dialog before the main
    // window, so find_if picks the highest visible window without an owner.
    const QList<WindowInfo> windows = topLevelWindows(pid);
    const auto it = std::find_if(windows.begin(), windows.end(),
                                 [](const WindowInfo &w) { return w.owner == 0 && w.visible; });
    if (it == windows.end())
        return false;
    WindowId target = it->id;
    // enabledPopup gives 0 when the window has no dialog to act on, so the window itself is kept
    // as the target.
    if (const WindowId popup = enabledPopup(target))
        target = popup;
    // The target is raised before it is asked to close, and the result of each call is ignored.
    // True only means a target was found; the tests read the program's log to see whether it
    // really closed.
    bringToFront(target);
    closeWindowPolitely(target);
    return true;
}

// The window programs die with this test even when it crashes.
void dieWithTest(QProcess &process)
{
    testsupport::VirtualDisplay::dieWithTest(process);
}

QStringList logLines(const QString &path)
{
    // Empty parts are skipped, so a trailing newline adds no empty entry to compare against.
    return QString::fromUtf8(testsupport::readFile(path)).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// Each test starts copies of windowprog on the fixture's X server and reads back what the copies
// write to a shared log file.
class TestWindows : public QObject
{
    Q_OBJECT

public:
    // Why the tests on a display were skipped, or empty.
    QString skipReason() const { return m_skipReason; }

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void closeGoesToDialogFirst_data();
    void closeGoesToDialogFirst();
    void noVisibleUnownedWindow_data();
    void noVisibleUnownedWindow();
    void minimisedWindowCountsAsVisible();
    void windowFacts();
    void bringToFrontChangesStackingOrder();
    void noDisplayMeansNoWindows_data();
    void noDisplayMeansNoWindows();

private:
    // Starts windowprog, copied under `exeName`, and waits until its windows are up.
    QProcess *startWindowProgram(const QString &exeName, const QStringList &options);
    QString readyLine() const;

    // Started once for the whole run in initTestCase and stopped in cleanupTestCase.
    testsupport::VirtualDisplay m_x;
    // Empty when no server could be started; m_skipReason then holds why.
    QString m_display;
    QString m_skipReason;
    // Recreated for each test. It holds the renamed program copies and the log, so no test sees
    // another test's files.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_log;
    // Owned here. Each one is killed, waited for and deleted in cleanup.
    QList<QProcess *> m_programs;
};

void TestWindows::initTestCase()
{
    SKIP_UNLESS_OWN_PROCESS_VIEW();
    // A failed start does not fail the run. It only makes every test that uses REQUIRE_DISPLAY
    // skip with the server's reason.
    if (m_x.start())
        m_display = m_x.display();
    else
        m_skipReason = m_x.skipReason();
}

void TestWindows::cleanupTestCase()
{
    m_x.stop();
}

void TestWindows::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_log = m_dir->filePath(QStringLiteral("windowprog.log"));
    // This redirects the platform calls made by the test itself to the private server, and also
    // undoes noDisplayMeansNoWindows changing DISPLAY for the tests after it.
    if (!m_display.isEmpty())
        qputenv("DISPLAY", m_display.toLatin1());
}

void TestWindows::cleanup()
{
    // Programs are stopped before the temporary folder is removed, so their copied binaries and
    // the log are no longer in use.
    for (QProcess *p : std::as_const(m_programs)) {
        p->kill();
        p->waitForFinished();
        delete p;
    }
    m_programs.clear();
    m_dir.reset();
}

// Used by every test that needs a server. noDisplayMeansNoWindows does not use it, because it sets
// DISPLAY itself.
#define REQUIRE_DISPLAY()                                                                                               \
    do {                                                                                                               \
        if (!m_skipReason.isEmpty())                                                                                   \
            QSKIP(qPrintable(m_skipReason));                                                                           \
    } while (false)

QProcess *TestWindows::startWindowProgram(const QString &exeName, const QStringList &options)
{
    // The copy is what gives the process the name that findProcess looks up.
    const QString path = m_dir->filePath(exeName);
    if (!QFile::copy(testsupport::testBinDir() + QStringLiteral("windowprog"), path))
        return nullptr;
    // This makes sure the owner may execute the copy before it is started.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    auto *process = new QProcess;
    // The process is recorded before it starts, so cleanup still kills it when a later step fails
    // and nullptr is returned.
    m_programs.append(process);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    // This forces the program onto the X server named by DISPLAY rather than another Qt platform.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("WINDOWPROG_LOG"), m_log);
    process->setProcessEnvironment(env);
    dieWithTest(*process);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(path, options);
    if (!process->waitForStarted(5000))
        return nullptr;
    // Waits up to ten seconds for a line beginning with "ready " in the shared log.
    if (!testsupport::waitFor([&] { return !readyLine().isEmpty(); }, 10000))
        return nullptr;
    return process;
}

QString TestWindows::readyLine() const
{
    const QStringList lines = logLines(m_log);
    for (const QString &line : lines)
        if (line.startsWith(QLatin1String("ready ")))
            return line;
    return QString();
}

void TestWindows::closeGoesToDialogFirst_data()
{
    QTest::addColumn<QStringList>("options");
    // The lines each close must add to the log, in order: the dialog closes before the main window
    // whenever one exists.
    QTest::addColumn<QStringList>("closes");

    QTest::newRow("modal dialog owned by the main window")
        << QStringList{QStringLiteral("--dialog")}
        << QStringList{QStringLiteral("close dialog"), QStringLiteral("close main")};
    QTest::newRow("application-modal dialog without a parent")
        << QStringList{QStringLiteral("--orphan-dialog")}
        << QStringList{QStringLiteral("close dialog"), QStringLiteral("close main")};
    QTest::newRow("main window alone") << QStringList{} << QStringList{QStringLiteral("close main")};
}

void TestWindows::closeGoesToDialogFirst()
{
    REQUIRE_DISPLAY();
    QFETCH(QStringList, options);
    QFETCH(QStringList, closes);

    // The program is copied under an upper-case name and looked up below in lower case, which
    // exercises the case-insensitive process search.
    QProcess *program = startWindowProgram(QStringLiteral("EXCEL.EXE"), options);
    QVERIFY2(program, "windowprog did not come up");
    // The window is mapped a moment after the program says it is ready.
    QVERIFY(testsupport::waitFor([&] {
        const QList<WindowInfo> windows = topLevelWindows(program->processId());
        return std::any_of(windows.begin(), windows.end(), [](const WindowInfo &w) { return w.visible; });
    }));

    // The caller's loop: close as long as a visible window is found.
    QStringList expected;
    for (const QString &close : std::as_const(closes)) {
        QVERIFY2(closeProgramWindow(QStringLiteral("excel.exe")), qPrintable(close));
        expected << close;
        // mid(1) drops the log's first line, so only the close lines written so far are compared
        // with the expected list.
        QVERIFY2(testsupport::waitFor([&] { return logLines(m_log).mid(1) == expected; }),
                 qPrintable(logLines(m_log).join(u'|')));
    }
    QVERIFY2(program->waitForFinished(5000), "the program did not end after its main window closed");
    // Once the process has ended, findProcess finds nothing and the sequence reports false.
    QVERIFY(!closeProgramWindow(QStringLiteral("excel.exe")));
}

void TestWindows::noVisibleUnownedWindow_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("never shown and withdrawn windows") << QStringList{QStringLiteral("--hidden")};
}

void TestWindows::noVisibleUnownedWindow()
{
    REQUIRE_DISPLAY();
    QFETCH(QStringList, options);

    QProcess *program = startWindowProgram(QStringLiteral("Hidden.exe"), options);
    QVERIFY2(program, "windowprog did not come up");
    // Hidden windows are still listed, only marked not visible, so the close sequence finds no
    // target.
    const QList<WindowInfo> windows = topLevelWindows(program->processId());
    QVERIFY2(!windows.isEmpty(), "the hidden windows should still be listed");
    for (const WindowInfo &w : windows)
        QVERIFY2(!w.visible, qPrintable(w.title));
    QVERIFY(!closeProgramWindow(QStringLiteral("hidden.exe")));
    QVERIFY(logLines(m_log).filter(QStringLiteral("close")).isEmpty());
    // The program must still be running, which shows nothing asked it to close.
    QCOMPARE(program->state(), QProcess::Running);
}

// A minimised window still counts as visible, so the close sequence targets it.
void TestWindows::minimisedWindowCountsAsVisible()
{
    REQUIRE_DISPLAY();
    QProcess *program = startWindowProgram(QStringLiteral("Minimised.exe"), {QStringLiteral("--minimised")});
    QVERIFY2(program, "windowprog did not come up");
    const QList<WindowInfo> windows = topLevelWindows(program->processId());
    QVERIFY(std::any_of(windows.begin(), windows.end(), [](const WindowInfo &w) { return w.visible; }));

    QVERIFY(closeProgramWindow(QStringLiteral("minimised.exe")));
    QVERIFY2(testsupport::waitFor([&] { return logLines(m_log).contains(QStringLiteral("close main")); }),
             qPrintable(logLines(m_log).join(u'|')));
}

void TestWindows::windowFacts()
{
    REQUIRE_DISPLAY();
    QProcess *program = startWindowProgram(QStringLiteral("Facts.exe"),
                                           {QStringLiteral("--dialog"), QStringLiteral("--title=Bücher 帳簿")});
    QVERIFY2(program, "windowprog did not come up");
    const QStringList ready = readyLine().split(u' ');
    // The ready line is read as fields separated by blanks, such as "ready main=12 dialog=34",
    // giving 12 and 34. A missing or non-numeric field gives 0, which the next check rejects.
    const WindowId mainId = ready.value(1).section(u'=', 1).toUInt();
    const WindowId dialogId = ready.value(2).section(u'=', 1).toUInt();
    QVERIFY(mainId != 0 && dialogId != 0);

    QList<WindowInfo> windows;
    // The loop waits until both the main window and the dialog are mapped, keeping the last
    // listing for the checks below.
    QVERIFY(testsupport::waitFor([&] {
        windows = topLevelWindows(program->processId());
        return std::count_if(windows.begin(), windows.end(), [](const WindowInfo &w) { return w.visible; }) == 2;
    }));
    auto find = [&](WindowId id) {
        return *std::find_if(windows.begin(), windows.end(), [&](const WindowInfo &w) { return w.id == id; });
    };
    const WindowInfo main = find(mainId);
    const WindowInfo dialog = find(dialogId);
    QCOMPARE(main.pid, program->processId());
    QCOMPARE(main.owner, WindowId(0));
    QCOMPARE(main.title, QStringLiteral("Bücher 帳簿"));
    QCOMPARE(dialog.owner, mainId);
    // The dialog was shown last, so it lies above the main window.
    QVERIFY(windows.indexOf(dialog) < windows.indexOf(main));
    // The main window's dialog is found, and the dialog itself has none.
    QCOMPARE(enabledPopup(mainId), dialogId);
    QCOMPARE(enabledPopup(dialogId), WindowId(0));
    // Every window of the display holds this program's windows too.
    QVERIFY(topLevelWindows().size() >= windows.size());
}

void TestWindows::bringToFrontChangesStackingOrder()
{
    REQUIRE_DISPLAY();
    QProcess *first = startWindowProgram(QStringLiteral("First.exe"), {});
    QVERIFY2(first, "first windowprog did not come up");
    // Both programs write to the same log. Removing it means the wait below sees the second
    // program's ready line, not the first one's.
    QFile::remove(m_log);
    QProcess *second = startWindowProgram(QStringLiteral("Second.exe"), {});
    QVERIFY2(second, "second windowprog did not come up");

    // Because the full list is topmost first, the first visible window belongs to the program on
    // top.
    auto topmostVisiblePid = [] {
        const QList<WindowInfo> all = topLevelWindows();
        for (const WindowInfo &w : all)
            if (w.visible)
                return w.pid;
        return qint64(0);
    };
    QVERIFY(testsupport::waitFor([&] { return topmostVisiblePid() == second->processId(); }));

    const QList<WindowInfo> firstWindows = topLevelWindows(first->processId());
    const auto main = std::find_if(firstWindows.begin(), firstWindows.end(), [](const WindowInfo &w) { return w.visible; });
    QVERIFY(main != firstWindows.end());
    // The first program was covered by the second, so its window coming back on top shows that
    // bringToFront changed the stacking order.
    QVERIFY(bringToFront(main->id));
    QVERIFY(testsupport::waitFor([&] { return topmostVisiblePid() == first->processId(); }));
}

void TestWindows::noDisplayMeansNoWindows_data()
{
    QTest::addColumn<bool>("unset");
    QTest::addColumn<QByteArray>("display");
    QTest::newRow("DISPLAY unset") << true << QByteArray();
    QTest::newRow("no server on that display") << false << QByteArray(":4711");
}

void TestWindows::noDisplayMeansNoWindows()
{
    QFETCH(bool, unset);
    QFETCH(QByteArray, display);
    // This changes DISPLAY for the rest of the process. init sets it again before the next test
    // only when a server is running.
    if (unset)
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", display);
    QVERIFY(topLevelWindows().isEmpty());
    QVERIFY(topLevelWindows(qint64(::getpid())).isEmpty());
    // With no server, every call fails quietly for any id: 0 or false rather than an error.
    QCOMPARE(enabledPopup(WindowId(0x200001)), WindowId(0));
    QVERIFY(!bringToFront(WindowId(0x200001)));
    QVERIFY(!closeWindowPolitely(WindowId(0x200001)));
}

// A custom main lets the exit code tell a run without a display apart from a real pass.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TestWindows test;
    const int failed = QTest::qExec(&test, argc, argv);
    // ctest reports the run as skipped rather than passed when there was no X server.
    return failed == 0 && !test.skipReason().isEmpty() ? 77 : failed;
}
#include "tst_windows.moc"
