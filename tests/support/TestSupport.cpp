#include "TestSupport.h"

#include <platform/Processes.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace testsupport {

QString binDir()
{
    // An environment variable overrides the default, which is two levels above the test
    // executable's folder, then bin.
    const QByteArray dir = qgetenv("NIMBREL_BIN_DIR");
    if (!dir.isEmpty())
        return QFile::decodeName(dir) + u'/';
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../../bin/");
}

QString testBinDir()
{
    const QByteArray dir = qgetenv("NIMBREL_TEST_BIN_DIR");
    if (!dir.isEmpty())
        return QFile::decodeName(dir) + u'/';
    return QCoreApplication::applicationDirPath() + u'/';
}

QString fakeProgramPath()
{
    return testBinDir() + QStringLiteral("fakeprog");
}

bool saveScreenshot(const QImage &image, const QString &fileName)
{
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../../screenshots");
    // cleanPath resolves the "../.." so the logged path reads plainly.
    const QString path = QDir::cleanPath(QDir(dir).absoluteFilePath(fileName));
    if (!QDir().mkpath(dir) || !image.save(path))
        return false;
    qInfo("screenshot: %s", qPrintable(path));
    return true;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Parent folders are made first; a file that cannot be opened ends the whole run through
    // qFatal.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, just like an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QProcessEnvironment environmentWithoutDisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing these makes the child find no display, no Qt platform and no recorded message box
    // settings.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "NIMBREL_BOX_RECORD", "NIMBREL_BOX_ANSWERS"})
        env.remove(QString::fromLatin1(name));
    return env;
}

Command withSystemFileReplaced(const QString &ours, const QString &system, const QString &program, const QStringList &arguments)
{
    // Words after the script are positional: the second "sh" becomes $0, `ours` $1 and `system`
    // $2, and "shift 2" leaves the program and its arguments in "$@". A failed bind mount exits
    // with NoPrivateMountExit (77), which keeps that case apart from the program's own exit codes.
    return {QStringLiteral("unshare"),
            QStringList{QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"), QStringLiteral("sh"),
                        QStringLiteral("-c"),
                        QStringLiteral("mount --bind \"$1\" \"$2\" || exit %1; shift 2; exec \"$@\"").arg(NoPrivateMountExit),
                        QStringLiteral("sh"), ours, system, program}
                + arguments};
}

QString privateMountSkipReason(const QString &system)
{
    // Only the effective user id is checked.
    if (::geteuid() != 0)
        return QStringLiteral("needs root to lay %1 over the system's in a mount namespace of its own").arg(system);
    return QString();
}

bool hasOwnProcessView()
{
    // The namespace's first process is the runner that made it.
    const QByteArray cmdline = readFile(QStringLiteral("/proc/1/cmdline"));
    // /proc/1/cmdline holds NUL-separated arguments, so the text before the first NUL is the
    // program; an unreadable file gives an empty name and false.
    const QByteArray program = cmdline.left(cmdline.indexOf('\0'));
    return program == "pidns" || program.endsWith("/pidns");
}

bool waitFor(const std::function<bool()> &condition, int ms)
{
    // The condition is tested first, so one that already holds returns true even with ms 0; each
    // round processes events for up to 20 ms, then sleeps 10 ms.
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

Installation::Installation()
{
    // Every path keeps its trailing '/', so names are appended directly.
    m_root = m_dir.path() + u'/';
    m_toolsRoot = m_root + QStringLiteral("tools root/");
    m_installDir = m_toolsRoot + QStringLiteral("Product/");
    m_appDir = m_installDir + QStringLiteral("app/");
    m_log = m_root + QStringLiteral("started.log");
    QDir().mkpath(m_appDir);
    QDir().mkpath(binDir());
    qputenv("FAKEPROG_LOG", QFile::encodeName(m_log));
}

Installation::~Installation()
{
    killAll();
    // Back under its own name, which the temporary folder's removal can name.
    if (!m_movedTo.isEmpty()) {
        // chopped(1) drops the trailing '/' so the old name refers to the link itself; it is
        // unlinked, then the moved folder is renamed back.
        const QByteArray old = QFile::encodeName(m_installDir.chopped(1));
        ::unlink(old.constData());
        ::rename((QFile::encodeName(m_toolsRoot) + m_movedTo).constData(), old.constData());
    }
}

QByteArray Installation::moveInstallDirTo(const QByteArray &name) const
{
    const QByteArray toolsRoot = QFile::encodeName(m_toolsRoot);
    const QByteArray old = QFile::encodeName(m_installDir.chopped(1));
    // A failure of either call returns empty, and m_movedTo is then not set.
    if (::rename(old.constData(), (toolsRoot + name).constData()) != 0 || ::symlink(name.constData(), old.constData()) != 0)
        return QByteArray();
    m_movedTo = name;
    // With name "X" the result is "<root>/tools root/X/app/".
    return toolsRoot + name + "/app/";
}

void startInFolder(QProcess &process, const QByteArray &folder, const QString &program, const QStringList &arguments)
{
    // Runs in the child between fork and exec, so only the child changes folder; a failed chdir
    // exits with 127 before the program runs.
    process.setChildProcessModifier([folder] {
        if (::chdir(folder.constData()) != 0)
            ::_exit(127);
    });
    process.start(QStringLiteral("./") + program, arguments);
}

void Installation::writeApp(const QString &name, const QByteArray &bytes) const
{
    writeFile(m_appDir + name, bytes);
}

QByteArray versionFileText(const QStringList &keyValues)
{
    // Lines end in CRLF.
    QString text = QStringLiteral("[version]\r\n");
    for (const QString &kv : keyValues)
        text += kv + QStringLiteral("\r\n");
    // isValidUtf16 is false only for text with a lone surrogate; such text is written as UTF-16LE
    // after the FF FE mark, low byte first, so 'A' (0x0041) becomes 0x41 0x00.
    if (text.isValidUtf16())
        return text.toUtf8();
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : std::as_const(text)) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

void Installation::writeVersionIni(const QString &name, const QStringList &keyValues) const
{
    writeApp(name, versionFileText(keyValues));
}

bool Installation::appHas(const QString &name) const
{
    return QFileInfo::exists(m_appDir + name);
}

void Installation::installFake(const QString &path, const QStringList &commands) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QFile::copy does not overwrite, so any earlier file is removed first.
    QFile::remove(path);
    if (!QFile::copy(fakeProgramPath(), path))
        qFatal("cannot copy the stand-in program to %s", qPrintable(path));
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    // Without commands no .fake file is written, and one left from earlier at that path stays.
    if (!commands.isEmpty())
        writeFile(path + QStringLiteral(".fake"), commands.join(u'\n').toUtf8());
}

QList<Started> Installation::started() const
{
    QList<Started> result;
    const QList<QByteArray> lines = readFile(m_log).split('\n');
    for (const QByteArray &line : lines) {
        if (line.isEmpty())
            continue;
        // Each log line is tab-separated: the first field is the executable, the rest are its
        // arguments; empty lines, such as the one after the final newline, are skipped.
        QStringList fields = QString::fromUtf8(line).split(u'\t');
        Started s;
        s.exe = fields.takeFirst();
        s.args = fields;
        result.append(s);
    }
    return result;
}

QList<Started> Installation::waitForStarts(int count, int ms) const
{
    // The wait's result is ignored; the caller checks the size of the list returned.
    waitFor([&] { return started().size() >= count; }, ms);
    return started();
}

namespace {
// Processes other than this one whose executable lies under the folder `dir`.
QList<int> processesUnder(const QString &dir)
{
    QList<int> found;
    const QString root = dir + u'/';
    // Both forms are tried because /proc/<pid>/exe gives the resolved path, which differs from
    // `dir` when a folder above it is a symbolic link.
    const QString canonical = QFileInfo(dir).canonicalFilePath() + u'/';
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        bool ok = false;
        const int id = pid.toInt(&ok);
        // Non-numeric entries of /proc, such as "self", and this process itself are skipped.
        if (!ok || id == ::getpid())
            continue;
        // The target is empty for a process whose exe link cannot be read, so such a process never
        // matches.
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        if (exe.startsWith(canonical) || exe.startsWith(root))
            found.append(id);
    }
    return found;
}
} // namespace

void Installation::killAll() const
{
    // Each match gets SIGKILL, then the wait below allows up to 3 s for their /proc entries to
    // disappear.
    const QList<int> pids = processesUnder(m_dir.path());
    for (const int pid : pids)
        ::kill(pid, SIGKILL);
    // A killed program stays in the process list, under its name, until it is
    // reaped: the next test that looks for a program of that name must not
    // find it.
    waitFor([&pids] {
        return std::none_of(pids.cbegin(), pids.cend(),
                            [](int pid) { return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); });
    }, 3000);
}

bool Installation::waitUntilNothingRuns(int ms) const
{
    // /proc is scanned again on every poll, so programs started during the wait count too.
    return waitFor([&] { return processesUnder(m_dir.path()).isEmpty(); }, ms);
}

} // namespace testsupport
