// The process layer with real programs: copies of the stand-in program under
// the names the system looks for.
#include <platform/Processes.h>
#include <tests/support/TestSupport.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <grp.h>
#include <cstdio>
#include <unistd.h>
#include <sys/wait.h>

using namespace platform;
using testsupport::Installation;

namespace {

// A program of the system written as a "#!" script, which keeps running
// (its interpreter process) until it is killed.
QString writeScript(const Installation &inst, const QString &name, const QByteArray &shebang)
{
    // binDir() is joined to the name with no separator, so the script lands inside the
    // installation's bin directory only if binDir() ends in one.
    const QString path = inst.binDir() + name;
    // After the interpreter line the body loops forever with short sleeps, so the process ends
    // only when it is killed.
    testsupport::writeFile(path, shebang + "\nwhile :; do sleep 0.2; done\n");
    // Keeps the existing permission bits and adds execute for owner, group and others, so the
    // kernel will run the file through the interpreter named on its first line.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    return path;
}

// Ends a started program when the test leaves, however it leaves: a script's
// interpreter does not lie under the installation, so the fixture would miss it.
struct Stopper {
    // Zero means nothing was started, which is what startProgram returns on a failed start.
    qint64 pid = 0;
    ~Stopper()
    {
        // A failed start leaves pid at 0, and then there is nothing to end.
        if (pid > 0)
            terminateProcess(pid);
    }
};

// True when a fresh snapshot holds an entry with both this pid and exactly this name; matching on
// the pid keeps some other process with the same name from passing.
bool listed(qint64 pid, const QString &name)
{
    // Each call takes a new snapshot, so callers that poll through waitFor see processes as they
    // appear and vanish.
    const QList<ProcessEntry> snapshot = processSnapshot();
    return std::any_of(snapshot.begin(), snapshot.end(),
                       [&](const ProcessEntry &p) { return p.pid == pid && p.exeName == name; });
}

} // namespace

// Each test builds its own Installation and starts programs inside it, and each _data function
// supplies the rows for the test of the same name.
class TestProcesses : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void snapshotListsFullName_data();
    void snapshotListsFullName();
    void lookupComparesWholeNames_data();
    void lookupComparesWholeNames();
    void scriptCountsUnderItsOwnName_data();
    void scriptCountsUnderItsOwnName();
    void anotherUsersProcessIsFound_data();
    void anotherUsersProcessIsFound();
    void terminateEndsOneOfTwo();
    void startPassesArgumentsUnchanged_data();
    void startPassesArgumentsUnchanged();
    void execBitIsAddedOnRequest_data();
    void execBitIsAddedOnRequest();
    void waitReturnsExitCode_data();
    void waitReturnsExitCode();
    void missingProgramFails_data();
    void missingProgramFails();
    void startsAreRecordedWhenAsked();
    void startedProgramInheritsNothing_data();
    void startedProgramInheritsNothing();
};

void TestProcesses::initTestCase()
{
    // The whole class depends on reading the process list, so it is skipped unless the support
    // check for its own process view passes.
    SKIP_UNLESS_OWN_PROCESS_VIEW();
    // Qt's own child handling is set up by the first QProcess; our waits and
    // snapshots must still work beside it, as in a program that uses both.
    QCOMPARE(QProcess::execute(testsupport::fakeProgramPath(), {QStringLiteral("--exit=0")}), 0);
}

// Each row is a name the snapshot could get wrong; deleteFile removes the executable while the
// program is still running.
void TestProcesses::snapshotListsFullName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("deleteFile");
    QTest::newRow("product executable") << QStringLiteral("Pellion2.exe") << false;
    // A name over 15 characters shows that the snapshot does not report the kernel's truncated
    // command name.
    QTest::newRow("longer than the kernel's 15-character command name") << QStringLiteral("Kavtor_AB12345678.exe")
                                                                         << false;
    QTest::newRow("blanks and non-ASCII letters") << QStringLiteral("Daten Werkzeug ü.exe") << false;
    QTest::newRow("file removed while it runs") << QStringLiteral("Pellion2Vesk.exe") << true;
}

// Starts a detached copy that stays running, waits until it is listed under its full name, and
// optionally deletes its file. It then checks findProcess and ends the process.
void TestProcesses::snapshotListsFullName()
{
    QFETCH(QString, name);
    QFETCH(bool, deleteFile);
    Installation inst;
    const QString path = inst.binDir() + name;
    // installFake places a runnable copy of the test's helper program at path, under the row's
    // name.
    inst.installFake(path);
    QString error;
    // --stay keeps the program running until it is terminated, so the listing can be polled.
    const qint64 pid = startProgram(path, {QStringLiteral("--stay")}, {}, &error);
    QVERIFY2(pid > 0, qPrintable(error));
    // A process that has just started may not show its final name yet, so the check polls instead
    // of looking once.
    QVERIFY(testsupport::waitFor([&] { return listed(pid, name); }));
    if (deleteFile) {
        QVERIFY(QFile::remove(path));
        // On Linux the executable link of such a process reads with " (deleted)" appended, so this
        // exact-name match shows that the snapshot does not pass that suffix on.
        QVERIFY2(listed(pid, name), "a running program whose file was removed keeps its name");
    }
    // Only one process with this name runs in this installation, so the lookup must return exactly
    // this pid.
    QCOMPARE(findProcess(name), pid);

    QVERIFY(terminateProcess(pid));
    // Waits until no process with this name remains, so the next row starts with none left over.
    QVERIFY(testsupport::waitFor([&] { return !isProcessRunning(name); }));
}

// The rows show that lookup accepts only a whole name: no prefix, suffix, middle part or name
// without its extension, and case is ignored only when cs asks for it.
void TestProcesses::lookupComparesWholeNames_data()
{
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("query");
    QTest::addColumn<Qt::CaseSensitivity>("cs");
    QTest::addColumn<bool>("found");

    const QString product = QStringLiteral("Pellion2.exe");
    const QString tool = QStringLiteral("Kavtor_AB12345678.exe");
    QTest::newRow("same name, exact") << product << product << Qt::CaseSensitive << true;
    QTest::newRow("other case, exact") << product << QStringLiteral("PELLION2.EXE") << Qt::CaseSensitive << false;
    QTest::newRow("other case, ignoring case") << product << QStringLiteral("pellion2.EXE") << Qt::CaseInsensitive
                                               << true;
    QTest::newRow("name without extension") << product << QStringLiteral("Pellion2") << Qt::CaseInsensitive << false;
    QTest::newRow("longer name") << product << QStringLiteral("Pellion2.exe.tmp") << Qt::CaseInsensitive << false;
    QTest::newRow("part in the middle") << product << QStringLiteral("ellion2.ex") << Qt::CaseInsensitive << false;
    // The query is the first 15 characters of the long name, which is what the kernel's command
    // name would hold; it must not match.
    QTest::newRow("long name cut like the kernel's command name")
        << tool << QStringLiteral("Kavtor_AB123456") << Qt::CaseSensitive << false;
    QTest::newRow("long name, ignoring case") << tool << QStringLiteral("KAVTOR_ab12345678.EXE")
                                              << Qt::CaseInsensitive << true;
}

void TestProcesses::lookupComparesWholeNames()
{
    QFETCH(QString, running);
    QFETCH(QString, query);
    QFETCH(Qt::CaseSensitivity, cs);
    QFETCH(bool, found);
    Installation inst;
    inst.installFake(inst.binDir() + running);
    const qint64 pid = startProgram(inst.binDir() + running, {QStringLiteral("--stay")});
    QVERIFY(pid > 0);
    // The exact name is confirmed first, so a later miss cannot pass just because the process had
    // not appeared yet.
    QVERIFY(testsupport::waitFor([&] { return findProcess(running) == pid; }));

    // findProcess gives 0 when nothing matches, so a row that expects a miss compares against 0.
    QCOMPARE(findProcess(query, cs), found ? pid : 0);
    QCOMPARE(isProcessRunning(query, cs), found);
}

// The second row's interpreter option moves the script path to a later interpreter argument, and
// its name is also longer than the kernel's command name.
void TestProcesses::scriptCountsUnderItsOwnName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("shebang");
    QTest::newRow("script named like the product") << QStringLiteral("Pellion2.exe") << QByteArray("#!/bin/sh");
    QTest::newRow("interpreter option, name longer than the kernel's command name")
        << QStringLiteral("Pellion2Vesk.exe") << QByteArray("#!/bin/sh -e");
}

void TestProcesses::scriptCountsUnderItsOwnName()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, shebang);
    Installation inst;
    const QString path = writeScript(inst, name, shebang);
    QString error;
    const qint64 pid = startProgram(path, {}, {}, &error);
    // The Stopper is made before the first check, so a failing QVERIFY still ends the interpreter.
    const Stopper stopper{pid};
    QVERIFY2(pid > 0, qPrintable(error));

    // A process list shows the script, not its interpreter.
    const bool found = testsupport::waitFor([&] { return listed(pid, name); });
    // Looks the process up by pid alone; an empty string means the snapshot does not hold it at
    // all.
    const QString shownAs = [&] {
        for (const ProcessEntry &p : processSnapshot())
            if (p.pid == pid)
                return p.exeName;
        return QString();
    }();
    QVERIFY2(found, qPrintable(QStringLiteral("listed as \"%1\"").arg(shownAs)));
    QCOMPARE(findProcess(name), pid);
}

void TestProcesses::anotherUsersProcessIsFound_data()
{
    QTest::addColumn<bool>("script");
    QTest::newRow("program") << false;
    QTest::newRow("script") << true;
}

void TestProcesses::anotherUsersProcessIsFound()
{
    QFETCH(bool, script);
    // Another user cannot read our processes' executable links; the lookup runs
    // as that user, in a copy of this test program.
    if (::geteuid() != 0)
        QSKIP("switching to another user needs root");
    // The lookup has to run as some user other than root, and this one is found by name.
    const passwd *nobody = ::getpwnam("nobody");
    // A missing "nobody", or one whose uid is 0, would not make the lookup unprivileged.
    if (!nobody || nobody->pw_uid == 0)
        QSKIP("no unprivileged user \"nobody\" to switch to");

    Installation inst;
    const QString name = QStringLiteral("Pellion2Tarn.exe"); // longer than the kernel's command name
    QString path;
    if (script) {
        path = writeScript(inst, name, "#!/bin/sh");
    } else {
        path = inst.binDir() + name;
        inst.installFake(path);
    }
    // A script needs no arguments to keep running; the program needs --stay.
    const qint64 pid = startProgram(path, script ? QStringList() : QStringList{QStringLiteral("--stay")});
    const Stopper stopper{pid};
    QVERIFY(pid > 0);
    // Confirms that the lookup works as ourselves before comparing what the other user sees.
    QVERIFY(testsupport::waitFor([&] { return findProcess(name) == pid; }));

    QProcess lookup;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    // Runs in the child between fork and exec. It drops supplementary groups, then sets the group,
    // then the user, because after setuid the process could no longer change its groups. Exit code
    // 77 marks a failed switch.
    lookup.setChildProcessModifier([uid, gid] {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(77);
    });
    // Gives the other user a directory it can enter, since the test's own working directory may
    // not be one.
    lookup.setWorkingDirectory(QStringLiteral("/"));
    // Runs this same test binary again; main handles --find-process before any test setup.
    lookup.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--find-process"), name});
    const bool finished = lookup.waitForFinished(10000);
    // A timeout, a crash, a failed user switch or a failed start means the environment cannot run
    // the lookup as "nobody", so the test is skipped rather than failed.
    if (!finished || lookup.exitStatus() != QProcess::NormalExit || lookup.exitCode() == 77
        || lookup.error() == QProcess::FailedToStart)
        QSKIP(qPrintable(QStringLiteral("this test program cannot run as \"nobody\": %1").arg(lookup.errorString())));
    QCOMPARE(lookup.exitCode(), 0);
    // main prints the pid and a newline, so the trimmed output parses back to the pid that was
    // found.
    QCOMPARE(lookup.readAllStandardOutput().trimmed().toLongLong(), pid);
}

void TestProcesses::terminateEndsOneOfTwo()
{
    // Two copies with the same name in different directories give two processes that share one
    // name.
    Installation inst;
    const QString name = QStringLiteral("Pellion2.exe");
    inst.installFake(inst.binDir() + name);
    inst.installFake(inst.appDir() + name);
    const qint64 a = startProgram(inst.binDir() + name, {QStringLiteral("--stay")});
    const qint64 b = startProgram(inst.appDir() + name, {QStringLiteral("--stay")});
    QVERIFY(a > 0 && b > 0);
    QVERIFY(testsupport::waitFor([&] { return listed(a, name) && listed(b, name); }));

    // Either process may be found first, and the test accepts both.
    const qint64 first = findProcess(name);
    QVERIFY(first == a || first == b);
    QVERIFY(terminateProcess(first));
    const qint64 other = first == a ? b : a;
    // Once the first is ended, the lookup must find only the one that is still running.
    QVERIFY(testsupport::waitFor([&] { return findProcess(name) == other; }));
    QVERIFY(terminateProcess(other));
    // Waits until no process with this name is listed before trying to end the second one again.
    QVERIFY(testsupport::waitFor([&] { return !isProcessRunning(name); }));
    // A process that is gone cannot be ended again.
    QVERIFY(testsupport::waitFor([&] { return !terminateProcess(other); }));
}

// Each row holds strings a shell would split, expand or run; getting them back unchanged shows no
// shell sits between the start and the program.
void TestProcesses::startPassesArgumentsUnchanged_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("blanks and quotes") << QStringList{QStringLiteral("with blank"),
                                                      QStringLiteral("\"double\" and 'single' \\\"escaped\\\"")};
    QTest::newRow("shell characters") << QStringList{QStringLiteral("$HOME"), QStringLiteral("`id`"),
                                                     QStringLiteral("a;b|c&d>e"), QStringLiteral("*")};
    // The empty argument must keep its place, so the program sees three arguments, not two.
    QTest::newRow("empty argument between others") << QStringList{QStringLiteral("before"), QString(),
                                                                  QStringLiteral("after")};
    QTest::newRow("non-ASCII") << QStringList{QStringLiteral("帳簿 ü"), QStringLiteral("ｅｘｃｅｌ")};
    QTest::newRow("no arguments") << QStringList{};
}

void TestProcesses::startPassesArgumentsUnchanged()
{
    QFETCH(QStringList, arguments);
    Installation inst;
    const QString path = inst.binDir() + QStringLiteral("Setup Program.exe");
    inst.installFake(path);

    QString error;
    // The StartOptions are a show mode and whether to add the exec bit, the same fields
    // execBitIsAddedOnRequest sets.
    const qint64 pid = startProgram(path, arguments, {ShowMode::Hidden, false}, &error);
    QVERIFY2(pid > 0, qPrintable(error));
    // Detached: the program is not our child, so there is nothing to reap.
    errno = 0;
    // waitpid fails with ECHILD when the pid is not a child of this process, which shows the
    // detached start leaves no child to reap.
    QCOMPARE(::waitpid(pid_t(pid), nullptr, WNOHANG), -1);
    QCOMPARE(errno, ECHILD);
    // The started program records its start, and waitForStarts blocks until one record is there.
    QList<testsupport::Started> starts = inst.waitForStarts(1);
    QCOMPARE(starts.size(), 1);
    // The record holds the file name only, blank included.
    QCOMPARE(starts[0].exe, QStringLiteral("Setup Program.exe"));
    QCOMPARE(starts[0].args, arguments);

    // The same arguments through a waited-for child, whose record must be the second one.
    ChildProcess child;
    QVERIFY2(child.start(path, arguments), qPrintable(child.errorString()));
    QCOMPARE(child.wait(), 0);
    starts = inst.started();
    QCOMPARE(starts.size(), 2);
    QCOMPARE(starts[1].args, arguments);
}

void TestProcesses::execBitIsAddedOnRequest_data()
{
    QTest::addColumn<bool>("detached");
    QTest::addColumn<bool>("makeExecutable");
    QTest::newRow("detached, bit added") << true << true;
    QTest::newRow("detached, bit left missing") << true << false;
    QTest::newRow("waited-for child, bit added") << false << true;
    QTest::newRow("waited-for child, bit left missing") << false << false;
}

// Each row picks a detached start or a waited-for child, and whether to ask for the exec bit.
void TestProcesses::execBitIsAddedOnRequest()
{
    QFETCH(bool, detached);
    QFETCH(bool, makeExecutable);
    Installation inst;
    // A downloaded installer arrives without its exec bit.
    const QString path = inst.appDir() + QStringLiteral("setup_v2.exe");
    QVERIFY(QFile::copy(testsupport::fakeProgramPath(), path));
    // Leaves read and write for the owner only, with no execute bit for anyone.
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    // The second field asks the start to add the missing exec bit first.
    const StartOptions options{ShowMode::Normal, makeExecutable};
    bool started = false;
    QString error;
    if (detached) {
        started = startProgram(path, {}, options, &error) > 0;
    } else {
        ChildProcess child;
        started = child.start(path, {}, options);
        // errorString is read even when the start succeeded; only the failure branch checks it.
        error = child.errorString();
        if (started)
            QCOMPARE(child.wait(), 0);
    }
    // The start must succeed exactly when the bit was asked for.
    QCOMPARE(started, makeExecutable);
    if (makeExecutable) {
        QCOMPARE(inst.waitForStarts(1).size(), 1);
        QVERIFY(QFile::permissions(path) & QFileDevice::ExeOwner);
    } else {
        // Without the bit the start fails, and its message must name the file.
        QVERIFY2(error.contains(path), qPrintable(error));
        // Nothing ran, so no start was recorded.
        QVERIFY(inst.started().isEmpty());
    }
}

void TestProcesses::waitReturnsExitCode_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("kill");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("success") << QStringList{} << false << 0;
    QTest::newRow("failure code") << QStringList{QStringLiteral("--exit=3")} << false << 3;
    QTest::newRow("highest code") << QStringList{QStringLiteral("--exit=255")} << false << 255;
    QTest::newRow("after a delay") << QStringList{QStringLiteral("--sleep=300"), QStringLiteral("--exit=7")} << false
                                   << 7;
    // A process ended by signal 9 is expected back as 128 plus the signal number, 137.
    QTest::newRow("killed") << QStringList{QStringLiteral("--stay")} << true << 128 + 9;
}

void TestProcesses::waitReturnsExitCode()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, kill);
    QFETCH(int, exitCode);
    Installation inst;
    const QString path = inst.appDir() + QStringLiteral("installer.exe");
    inst.installFake(path);
    ChildProcess child;
    QVERIFY2(child.start(path, arguments), qPrintable(child.errorString()));
    QVERIFY(child.pid() > 0);
    if (kill) {
        // Waits until the child is listed, so terminateProcess does not race its start.
        QVERIFY(testsupport::waitFor([&] { return findProcess(QStringLiteral("installer.exe")) == child.pid(); }));
        QVERIFY(terminateProcess(child.pid()));
    }
    // wait blocks until the child ends and reaps it, then returns its code.
    QCOMPARE(child.wait(), exitCode);
    // After the child has been reaped, a second wait has nothing left and gives -1.
    QCOMPARE(child.wait(), -1); // reaped once only
}

void TestProcesses::missingProgramFails_data()
{
    QTest::addColumn<QString>("relative");
    QTest::newRow("no such file") << QStringLiteral("app/missing.exe");
    // A folder exists but cannot be run; it must fail just as a missing file does.
    QTest::newRow("a folder") << QStringLiteral("app");
}

void TestProcesses::missingProgramFails()
{
    QFETCH(QString, relative);
    Installation inst;
    const QString path = inst.installDir() + relative;

    QString error;
    // A failed detached start returns 0 and puts the path into error.
    QCOMPARE(startProgram(path, {QStringLiteral("--stay")}, {}, &error), 0);
    QVERIFY2(error.contains(path), qPrintable(error));

    ChildProcess child;
    QVERIFY(!child.start(path));
    QVERIFY2(child.errorString().contains(path), qPrintable(child.errorString()));
    // A child that never started has nothing to wait for, so wait gives -1.
    QCOMPARE(child.wait(), -1);
}

void TestProcesses::startsAreRecordedWhenAsked()
{
    Installation inst;
    const QString path = inst.binDir() + QStringLiteral("Setup Program.exe");
    inst.installFake(path);
    const QString record = inst.root() + QStringLiteral("starts.txt");
    // While this variable is set, each successful start appends a line to the record file.
    qputenv("NIMBREL_START_RECORD", QFile::encodeName(record));
    // Tab, newline, backslash, an empty argument and non-ASCII text test how the record escapes
    // each argument.
    const QStringList arguments{QStringLiteral("tab\there"), QStringLiteral("line\nbreak"), QStringLiteral("back\\slash"), QString(),
                                QStringLiteral("帳簿")};

    const qint64 pid = startProgram(path, arguments);
    ChildProcess child;
    const bool childStarted = child.start(path, arguments);
    if (childStarted)
        child.wait();
    // A start that fails is no start.
    QCOMPARE(startProgram(inst.binDir() + QStringLiteral("missing.exe")), 0);
    QVERIFY(!ChildProcess().start(inst.binDir() + QStringLiteral("missing.exe")));
    // The variable is unset before the checks, so a failing QVERIFY does not leave it set for
    // later tests.
    qunsetenv("NIMBREL_START_RECORD");
    QVERIFY(pid > 0);
    QVERIFY(childStarted);

    // Each line is the path, then each argument after a tab. A tab is written as \t, a newline as
    // \n and a backslash doubled, and the empty argument becomes two tabs side by side. The
    // detached start and the child write the same line, and the failed starts write none.
    const QByteArray line = (path + QStringLiteral("\ttab\\there\tline\\nbreak\tback\\\\slash\t\t帳簿\n")).toUtf8();
    QCOMPARE(testsupport::readFile(record), line + line);
}

void TestProcesses::startedProgramInheritsNothing_data()
{
    QTest::addColumn<bool>("detached");
    QTest::newRow("detached") << true;
    QTest::newRow("waited-for child") << false;
}

// A started program gets none of our open files (an installer still open for
// writing, a lock) and no signals blocked by the thread that started it.
void TestProcesses::startedProgramInheritsNothing()
{
    QFETCH(bool, detached);
    Installation inst;
    const QString path = inst.appDir() + QStringLiteral("zorvik_verup.exe");
    inst.installFake(path);
    const QByteArray openFile = QFile::encodeName(inst.appDir() + QStringLiteral("still open.bin"));
    // Opened without O_CLOEXEC, so the program started below would inherit it unless the start
    // closes it.
    const int fd = ::open(openFile.constData(), O_WRONLY | O_CREAT, 0644); // deliberately inheritable
    QVERIFY(fd >= 0);
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    // SIGTERM is blocked in this thread only around the start, so the started program inherits
    // that mask unless the start clears it.
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);

    ChildProcess child;
    qint64 pid = 0;
    if (detached)
        pid = startProgram(path, {QStringLiteral("--stay")});
    else if (child.start(path, {QStringLiteral("--stay")}))
        pid = child.pid();
    // The mask is restored right after the start, so the test thread does not keep SIGTERM
    // blocked.
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(fd);
    QVERIFY(pid > 0);
    // Once it has written its start line the loader is done and only its own files are open.
    QCOMPARE(inst.waitForStarts(1).size(), 1);

    QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &entry : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        const QString target = QFile::symLinkTarget(fds.filePath(entry));
        // Only descriptors 0, 1 and 2 may be open; for any other, the message shows what it points
        // at.
        QVERIFY2(entry.toInt() <= 2, qPrintable(entry + QStringLiteral(" -> ") + target));
    }
    const QList<QByteArray> status = testsupport::readFile(QStringLiteral("/proc/%1/status").arg(pid)).split('\n');
    // The SigBlk line in /proc/<pid>/status gives the blocked-signal mask in hexadecimal.
    const auto sigBlk = std::find_if(status.begin(), status.end(), [](const QByteArray &l) { return l.startsWith("SigBlk:"); });
    QVERIFY(sigBlk != status.end());
    // mid(7) skips "SigBlk:", and a value of zero means no signal is blocked.
    QCOMPARE(sigBlk->mid(7).trimmed().toULongLong(nullptr, 16), 0ull);
    if (detached) {
        // Handed to init in a session of its own: no zombie of it ever waits on us.
        const QList<QByteArray> stat = testsupport::readFile(QStringLiteral("/proc/%1/stat").arg(pid)).split(')').last().split(' ');
        QVERIFY(stat.size() > 4);
        QVERIFY(stat.at(2).toLongLong() != ::getpid()); // parent
        QVERIFY(stat.at(4).toLongLong() != ::getsid(0)); // session
    }
    // The process is not a child of this test, so it is ended here by pid.
    QVERIFY(terminateProcess(pid));
}

int main(int argc, char *argv[])
{
    // Run as another user by anotherUsersProcessIsFound: one lookup, its pid printed.
    if (argc == 3 && qstrcmp(argv[1], "--find-process") == 0) {
        // Prints 0 when no process has that name, and the parent test reads this line from
        // standard output.
        std::printf("%lld\n", findProcess(QString::fromLocal8Bit(argv[2])));
        return 0;
    }
    // Every other command line runs the test class as usual.
    QCoreApplication app(argc, argv);
    TestProcesses test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_processes.moc"
