// The per-user named mutex, held by this process and by copies of this test
// program started as holders.
#include <platform/NamedMutex.h>
#include <platform/Processes.h>
#include <tests/support/TestSupport.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <memory>
#include <optional>
#include <unistd.h>

using namespace platform;
using State = NamedMutex::State;

namespace {

// Holder mode: take the mutex named by NAMEDMUTEX_HOLD, report, optionally start
// the program named by NAMEDMUTEX_CHILD, then wait to be killed.
int holdMutex()
{
    // The mutex object stays alive through the sleep below, so the name is held until the test
    // kills this process or the 600-second sleep ends and the function returns.
    NamedMutex mutex(qEnvironmentVariable("NAMEDMUTEX_HOLD"));
    // startHolder reads these lines by their "lock=", "state=" and "child=" prefixes; the state
    // goes out as its integer value and is cast back to State there.
    std::printf("lock=%s\n", qPrintable(mutex.lockFile()));
    std::printf("state=%d\n", int(mutex.state()));
    const QString child = qEnvironmentVariable("NAMEDMUTEX_CHILD");
    // startHolder always sets NAMEDMUTEX_CHILD, empty when no program is wanted; then only two
    // lines are printed, and startHolder waits for three only when it passed a child.
    if (!child.isEmpty())
        std::printf("child=%lld\n", startProgram(child, {QStringLiteral("--stay")}));
    // Standard output to a pipe is buffered, so without the flush the parent would not see these
    // lines while the holder sleeps.
    std::fflush(stdout);
    QThread::sleep(600);
    return 0;
}

QString uniqueName()
{
    // The counter with the process id gives each call a fresh name, e.g. with pid 4242 the first
    // call gives NimbrelTestMutex-4242-1 and the second NimbrelTestMutex-4242-2, so no row meets a
    // lock left by an earlier row or by another test run.
    static int counter = 0;
    return QStringLiteral("NimbrelTestMutex-%1-%2").arg(::getpid()).arg(++counter);
}

QString tmpLock(const QString &name)
{
    // The lock path expected when no runtime folder is usable, e.g. name N and user id 1000 give
    // /tmp/N-1000.lock.
    return QStringLiteral("/tmp/%1-%2.lock").arg(name).arg(::getuid());
}

// Runs `script` as root in a mount namespace of its own, so that folders made
// read-only there stay writable for everybody else; false when this machine
// does not allow that.
bool canMountPrivately()
{
    QProcess probe;
    // The script binds /tmp onto itself, remounts it read-only and succeeds only when touch then
    // fails, because the leading ! inverts touch's result.
    probe.start(QStringLiteral("unshare"),
                {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("mount --rbind /tmp /tmp && mount -o remount,bind,ro /tmp && ! touch /tmp/.nimbrel-ro-probe")});
    // A probe that runs past 10 seconds, crashes or exits nonzero counts as no private namespace.
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

// Shell commands that make `folder` read-only (even for root) in the namespace.
// Folders mounted below it stay (the build, when the checkout lies under /tmp).
QString readOnlyMount(const QString &folder)
{
    // Single quotes keep a folder path with spaces as one shell word.
    const QString quoted = u'\'' + folder + u'\'';
    // The recursive bind first makes the folder a mount point of its own, which the read-only
    // remount needs; for /tmp this yields mount --rbind '/tmp' '/tmp' && mount -o remount,bind,ro
    // '/tmp'.
    return QStringLiteral("mount --rbind %1 %1 && mount -o remount,bind,ro %1").arg(quoted);
}

} // namespace

class TestNamedMutex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void secondHolderIsRefused_data();
    void secondHolderIsRefused();
    void killedHolderFreesItAtOnce();
    void startedProgramDoesNotKeepIt_data();
    void startedProgramDoesNotKeepIt();
    void cannotCreate_data();
    void cannotCreate();
    void lockFileLocation_data();
    void lockFileLocation();
    void unusableRuntimeFolderFallsBackToTmp_data();
    void unusableRuntimeFolderFallsBackToTmp();
    void noLockAnywhere();

private:
    // Starts a copy of this program holding `name`; returns the state it got.
    // With `mounts`, the copy runs in a mount namespace where those commands ran first.
    std::optional<State> startHolder(QProcess &holder, const QString &name, const QString &child = {},
                                     const QString &mounts = {}, QString *lock = nullptr);

    // Process ids of started programs that outlive a test function; cleanup terminates them after
    // every test function, including failed ones.
    QList<qint64> m_strays;
    // Serves as XDG_RUNTIME_DIR for the whole run; removing it at destruction also removes the
    // lock files left in it.
    QTemporaryDir m_runtimeDir;
};

void TestNamedMutex::initTestCase()
{
    // Lock files stay behind by design; keep them out of the shared runtime folder.
    QVERIFY(m_runtimeDir.isValid());
    // Set before the first test so that both NamedMutex objects here and holder copies, which take
    // this process's environment, use it.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtimeDir.path()));
}

void TestNamedMutex::cleanup()
{
    for (qint64 pid : std::as_const(m_strays))
        terminateProcess(pid);
    m_strays.clear();
}

std::optional<State> TestNamedMutex::startHolder(QProcess &holder, const QString &name, const QString &child,
                                                 const QString &mounts, QString *lock)
{
    // The environment is read at call time, so an XDG_RUNTIME_DIR the caller set with qputenv just
    // before reaches the holder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NAMEDMUTEX_HOLD"), name);
    env.insert(QStringLiteral("NAMEDMUTEX_CHILD"), child);
    holder.setProcessEnvironment(env);
    if (mounts.isEmpty()) {
        // The holder is this same test program; main sees NAMEDMUTEX_HOLD and runs holdMutex
        // instead of the tests.
        holder.start(QCoreApplication::applicationFilePath(), {});
    } else {
        // sh runs the mount commands inside the new namespace, then execs $0, which sh -c sets to
        // the application path given after the script; if a mount command fails, the holder never
        // starts and prints nothing.
        holder.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                                                 mounts + QStringLiteral(" && exec \"$0\""),
                                                 QCoreApplication::applicationFilePath()});
    }
    QByteArray out;
    const int lines = child.isEmpty() ? 2 : 3;
    // The wait also ends when the holder has exited, so a holder that never starts yields no state
    // rather than a longer wait.
    testsupport::waitFor([&] {
        out += holder.readAllStandardOutput();
        return out.count('\n') >= lines || holder.state() == QProcess::NotRunning;
    });
    std::optional<State> state;
    // The split leaves an empty last piece after the final newline, which matches no prefix.
    for (const QByteArray &line : out.split('\n')) {
        if (line.startsWith("state="))
            state = State(line.mid(6).toInt());
        else if (line.startsWith("lock=") && lock)
            *lock = QString::fromLocal8Bit(line.mid(5));
        else if (line.startsWith("child=") && line.mid(6).toLongLong() > 0)
            m_strays.append(line.mid(6).toLongLong());
    }
    // Empty when no state line arrived, which makes any QCOMPARE against a State fail.
    return state;
}

void TestNamedMutex::secondHolderIsRefused_data()
{
    QTest::addColumn<bool>("otherProcess");
    QTest::newRow("second object in the same process") << false;
    QTest::newRow("another process") << true;
}

void TestNamedMutex::secondHolderIsRefused()
{
    QFETCH(bool, otherProcess);
    const QString name = uniqueName();
    // Held through a pointer so that reset() can release it before the function ends.
    auto first = std::make_unique<NamedMutex>(name);
    QCOMPARE(first->state(), State::Created);
    QVERIFY(first->isOwner());

    if (otherProcess) {
        QProcess holder;
        QCOMPARE(startHolder(holder, name), State::AlreadyExists);
        // The refused holder owns nothing; killing it only ends its 600-second sleep.
        holder.kill();
        holder.waitForFinished();
    } else {
        NamedMutex second(name);
        QCOMPARE(second.state(), State::AlreadyExists);
        QVERIFY(!second.isOwner());
    }
    // A refused attempt takes nothing away from the holder, and a release frees the name.
    QCOMPARE(NamedMutex(name).state(), State::AlreadyExists);
    // The NamedMutex made on the line above was destroyed at the end of that statement, so first
    // is the only holder left to release.
    first.reset();
    QCOMPARE(NamedMutex(name).state(), State::Created);
}

void TestNamedMutex::killedHolderFreesItAtOnce()
{
    const QString name = uniqueName();
    QProcess holder;
    QCOMPARE(startHolder(holder, name), State::Created);
    QCOMPARE(NamedMutex(name).state(), State::AlreadyExists);
    // QProcess::kill sends SIGKILL, so the holder runs no destructor; Created afterwards shows the
    // process's death alone frees the name.
    holder.kill();
    QVERIFY(holder.waitForFinished());
    // No grace period and no stale file to clean up: the next start owns it.
    QCOMPARE(NamedMutex(name).state(), State::Created);
}

void TestNamedMutex::startedProgramDoesNotKeepIt_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("detached program, holder releases") << QStringLiteral("detached");
    QTest::newRow("waited-for child, holder releases") << QStringLiteral("child");
    QTest::newRow("detached program outlives its killed holder") << QStringLiteral("holder process");
}

void TestNamedMutex::startedProgramDoesNotKeepIt()
{
    SKIP_UNLESS_OWN_PROCESS_VIEW();
    QFETCH(QString, how);
    testsupport::Installation inst;
    const QString program = inst.appDir() + QStringLiteral("MutexChild.exe");
    inst.installFake(program);
    const QString name = uniqueName();

    if (how == QLatin1String("holder process")) {
        QProcess holder;
        // The holder itself starts the program through NAMEDMUTEX_CHILD and reports its id, which
        // must be the only stray recorded.
        QCOMPARE(startHolder(holder, name, program), State::Created);
        QCOMPARE(m_strays.size(), 1);
        holder.kill();
        QVERIFY(holder.waitForFinished());
    } else {
        auto mutex = std::make_unique<NamedMutex>(name);
        QCOMPARE(mutex->state(), State::Created);
        // Declared before the branch so the waited-for child stays in scope past mutex.reset()
        // until the function ends.
        ChildProcess child;
        if (how == QLatin1String("detached")) {
            const qint64 pid = startProgram(program, {QStringLiteral("--stay")});
            QVERIFY(pid > 0);
            m_strays.append(pid);
        } else {
            QVERIFY(child.start(program, {QStringLiteral("--stay")}));
            m_strays.append(child.pid());
        }
        // The mutex is released while the started program still runs.
        mutex.reset();
    }
    // Confirms the started program is running when the name is tried again, so Created shows it
    // did not keep the lock.
    QVERIFY(testsupport::waitFor([&] { return isProcessRunning(QStringLiteral("MutexChild.exe")); }));
    QCOMPARE(NamedMutex(name).state(), State::Created);
}

void TestNamedMutex::cannotCreate_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("runtimeDir");
    QTest::newRow("name with a folder separator") << QStringLiteral("a/b") << QString();
    QTest::newRow("empty name") << QString() << QString();
    QTest::newRow("name of a folder") << QStringLiteral("..") << QString();
}

void TestNamedMutex::cannotCreate()
{
    QFETCH(QString, name);
    QFETCH(QString, runtimeDir);
    // Every row leaves runtimeDir empty, so these rows run with the folder set in initTestCase.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty())
        qputenv("XDG_RUNTIME_DIR", runtimeDir.toLocal8Bit());
    NamedMutex mutex(name);
    // Restored before any check, since a failing QCOMPARE returns from the function and would skip
    // the restore.
    qputenv("XDG_RUNTIME_DIR", saved);
    QCOMPARE(mutex.state(), State::CannotCreate);
    QVERIFY(!mutex.isOwner());
    QVERIFY(!mutex.errorString().isEmpty());
}

void TestNamedMutex::lockFileLocation_data()
{
    QTest::addColumn<bool>("runtimeDirSet");
    QTest::newRow("in the runtime folder") << true;
    QTest::newRow("runtime folder unset: /tmp with the user id") << false;
}

void TestNamedMutex::lockFileLocation()
{
    QFETCH(bool, runtimeDirSet);
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    if (runtimeDirSet)
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    else
        qunsetenv("XDG_RUNTIME_DIR");

    const QString name = uniqueName();
    // e.g. runtime folder /tmp/abc and name NimbrelTestMutex-4242-7 give
    // /tmp/abc/NimbrelTestMutex-4242-7.lock.
    const QString expected = runtimeDirSet ? runtime.path() + u'/' + name + QStringLiteral(".lock")
                                           : QStringLiteral("/tmp/%1-%2.lock").arg(name).arg(::getuid());
    // Computed while the variable is as set above and before any mutex exists.
    const QString path = NamedMutex::lockFilePath(name);
    {
        // Both objects are destroyed at the end of this block, so the checks below show the file
        // stays after release.
        NamedMutex mutex(name);
        QCOMPARE(mutex.state(), State::Created);
        QCOMPARE(NamedMutex(name).state(), State::AlreadyExists);
    }
    qputenv("XDG_RUNTIME_DIR", saved);
    QCOMPARE(path, expected);
    QVERIFY(QFile::exists(expected));
    // The comparison is exact, so any group or other permission bit makes it fail.
    QVERIFY(QFile::permissions(expected) == (QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ReadUser | QFileDevice::WriteUser));
    // In the unset row the file lies in /tmp, outside any temporary folder that would remove it.
    QFile::remove(expected);
}

void TestNamedMutex::unusableRuntimeFolderFallsBackToTmp_data()
{
    QTest::addColumn<QString>("runtimeDir"); // "<tmp>" stands for a fresh temporary folder
    QTest::addColumn<bool>("readOnly");      // made read-only in a namespace of its own
    QTest::newRow("runtime folder missing") << QStringLiteral("/nonexistent/runtime") << false;
    QTest::newRow("runtime folder is a file") << QStringLiteral("/dev/null") << false;
    QTest::newRow("runtime folder relative") << QStringLiteral("runtime") << false;
    QTest::newRow("runtime folder read-only") << QStringLiteral("<tmp>") << true;
}

void TestNamedMutex::unusableRuntimeFolderFallsBackToTmp()
{
    QFETCH(QString, runtimeDir);
    QFETCH(bool, readOnly);
    // The read-only row needs a private mount namespace, because a plain permission change does
    // not stop root.
    if (readOnly && !canMountPrivately())
        QSKIP("no private mount namespace here: a folder cannot be made read-only for root");
    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    // The marker row gets the fresh temporary folder made above.
    if (runtimeDir == QLatin1String("<tmp>"))
        runtimeDir = temporary.path();

    const QString name = uniqueName();
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir));
    QProcess holder;
    std::unique_ptr<NamedMutex> mutex;
    QString lock;
    if (readOnly) {
        // The read-only mount exists only in the holder's namespace, so the holder takes the mutex
        // and reports its lock path through the lock= line.
        QCOMPARE(startHolder(holder, name, {}, readOnlyMount(runtimeDir), &lock), State::Created);
    } else {
        mutex = std::make_unique<NamedMutex>(name);
        QCOMPARE(mutex->state(), State::Created);
        lock = mutex->lockFile();
    }
    qputenv("XDG_RUNTIME_DIR", saved);
    // Each row falls back to the same /tmp path, computed from the name and the user id.
    QCOMPARE(lock, tmpLock(name));

    // The same lock as that of a start without a runtime folder.
    qunsetenv("XDG_RUNTIME_DIR");
    // A start with no runtime folder at all must meet the same lock and be refused.
    const State other = NamedMutex(name).state();
    qputenv("XDG_RUNTIME_DIR", saved);
    QCOMPARE(other, State::AlreadyExists);
    mutex.reset();
    holder.kill();
    holder.waitForFinished();
    // The /tmp lock stays after release, so it is removed by hand.
    QFile::remove(tmpLock(name));
}

void TestNamedMutex::noLockAnywhere()
{
    if (!canMountPrivately())
        QSKIP("no private mount namespace here: /tmp cannot be made read-only for root");
    const QString name = uniqueName();
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    // The missing runtime folder forces the fallback to /tmp, which the mount makes read-only,
    // leaving nowhere to create a lock.
    qputenv("XDG_RUNTIME_DIR", "/nonexistent/runtime");
    QProcess holder;
    // The marker lets the empty comparison below show that the holder printed a lock= line with an
    // empty path, not no lock line at all.
    QString lock = QStringLiteral("unset");
    const std::optional<State> state = startHolder(holder, name, {}, readOnlyMount(QStringLiteral("/tmp")), &lock);
    qputenv("XDG_RUNTIME_DIR", saved);
    holder.kill();
    holder.waitForFinished();
    QCOMPARE(state, State::CannotCreate);
    QCOMPARE(lock, QString());
    // The lock was never created in /tmp.
    QVERIFY(!QFile::exists(tmpLock(name)));
}

int main(int argc, char *argv[])
{
    // Holder copies skip QCoreApplication and the test runner, so their output holds only the
    // lines startHolder parses.
    if (qEnvironmentVariableIsSet("NAMEDMUTEX_HOLD"))
        return holdMutex();
    QCoreApplication app(argc, argv);
    TestNamedMutex test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_namedmutex.moc"
