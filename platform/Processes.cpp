#include "Processes.h"

#include "StringOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace platform {

namespace {

// Closes a directory stream on every path out.
struct DirCloser {
    void operator()(DIR *dir) const { closedir(dir); }
};

// The kernel keeps a process's command name to this many characters.
constexpr qsizetype CommandNameLength = 15;

QString baseName(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// Up to `size` bytes of /proc/<pid>/<entry>; empty when it cannot be read.
QByteArray readProcEntry(const char *pidText, const char *entry, size_t size)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/%s", pidText, entry);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray data(qsizetype(size), Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < data.size()) {
        const ssize_t n = ::read(fd, data.data() + filled, size_t(data.size() - filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        filled += n;
    }
    ::close(fd);
    data.truncate(filled);
    return data;
}

// Base name of the process's executable; empty when the link cannot be read
// (another user's process, a kernel thread).
QString exeNameOf(const char *pidText)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/%s/exe", pidText);
    char target[4096];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return QString();
    QString path = QFile::decodeName(QByteArray(target, int(n)));
    // A running program whose file was replaced or removed still counts under its name.
    static const QString deleted = QStringLiteral(" (deleted)");
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return baseName(path);
}

// The name a process list shows for a process: its executable's base name,
// and for a script the script's file name. The kernel's command name (cut to
// 15 characters) is the name of the file that was started, so it tells a
// script, started through its interpreter, from the interpreter; the started
// names in the command line give the name in full.
QString processNameOf(const char *pidText)
{
    const QString exe = exeNameOf(pidText);
    QString command = QFile::decodeName(readProcEntry(pidText, "comm", 64));
    if (command.endsWith(u'\n'))
        command.chop(1);
    if (!exe.isEmpty() && (command.isEmpty() || exe.left(CommandNameLength) == command))
        return exe;

    const QList<QByteArray> argv = readProcEntry(pidText, "cmdline", 8192).split('\0');
    if (argv.isEmpty() || argv.first().isEmpty())
        return exe; // a kernel thread or a zombie: nothing was started
    // argv[0] is the program as started; a script comes after its interpreter
    // and at most one option of the "#!" line.
    for (qsizetype i = exe.isEmpty() ? 0 : 1; i < std::min<qsizetype>(argv.size(), 3); ++i) {
        const QString started = baseName(QFile::decodeName(argv.at(i)));
        if (!started.isEmpty() && started.left(CommandNameLength) == command)
            return started;
    }
    return exe.isEmpty() ? command : exe;
}

// argv for exec, built before fork: nothing may allocate between fork and exec.
struct ArgVector {
    std::vector<std::string> storage;
    std::vector<char *> argv;

    ArgVector(const QString &program, const QStringList &arguments)
    {
        storage.push_back(QFile::encodeName(program).toStdString());
        for (const QString &a : arguments)
            storage.push_back(a.toLocal8Bit().toStdString());
        for (std::string &s : storage)
            argv.push_back(s.data());
        argv.push_back(nullptr);
    }
};

bool prepareProgram(const QString &program, const StartOptions &options, QString *error)
{
    const QFileInfo info(program);
    if (!info.exists() || info.isDir()) {
        if (error)
            *error = QStringLiteral("%1: no such file").arg(program);
        return false;
    }
    if (options.makeExecutable && !info.isExecutable()) {
        struct stat st {};
        const QByteArray path = QFile::encodeName(program);
        if (::stat(path.constData(), &st) == 0)
            ::chmod(path.constData(), st.st_mode | S_IXUSR);
    }
    return true;
}

// In a forked child before exec: a started program gets nothing of ours but
// the standard channels, as a Windows program started from us gets no handles,
// and no signal blocked by the thread that started it. Only async-signal-safe calls.
void detachInheritance()
{
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Marked rather than closed: the report pipe must stay open until exec.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        const long limit = std::min(::sysconf(_SC_OPEN_MAX), 65536L);
        for (int fd = 3; fd < limit; ++fd)
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
}

void recordStart(const QString &program, const QStringList &arguments)
{
    const QByteArray file = qgetenv("NIMBREL_START_RECORD");
    if (file.isEmpty())
        return;
    QString line = escapeRecordField(program);
    for (const QString &argument : arguments)
        line += u'\t' + escapeRecordField(argument);
    const QByteArray bytes = (line + u'\n').toUtf8();
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    (void)!::write(fd, bytes.constData(), size_t(bytes.size()));
    ::close(fd);
}

ssize_t writeAll(int fd, const void *data, size_t size)
{
    ssize_t n;
    do {
        n = ::write(fd, data, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

} // namespace

QList<ProcessEntry> processSnapshot()
{
    QList<ProcessEntry> result;
    std::unique_ptr<DIR, DirCloser> proc(::opendir("/proc"));
    if (!proc)
        return result;
    while (dirent *entry = ::readdir(proc.get())) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        const QString name = processNameOf(entry->d_name);
        if (!name.isEmpty())
            result.append({pid, name});
    }
    return result;
}

qint64 findProcess(const QString &exeName, Qt::CaseSensitivity cs)
{
    const QList<ProcessEntry> processes = processSnapshot();
    for (const ProcessEntry &p : processes)
        if (p.exeName.compare(exeName, cs) == 0)
            return p.pid;
    return 0;
}

bool isProcessRunning(const QString &exeName, Qt::CaseSensitivity cs)
{
    return findProcess(exeName, cs) != 0;
}

bool terminateProcess(qint64 pid)
{
    if (pid <= 0)
        return false;
    return ::kill(pid_t(pid), SIGKILL) == 0;
}

qint64 startProgram(const QString &program, const QStringList &arguments, const StartOptions &options, QString *error)
{
    if (!prepareProgram(program, options, error))
        return 0;
    ArgVector args(program, arguments);
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(strerror(errno));
        return 0;
    }
    // Double fork: the program is re-parented to init, so no zombie waits on us.
    const pid_t middle = ::fork();
    if (middle < 0) {
        if (error)
            *error = QString::fromLocal8Bit(strerror(errno));
        ::close(channel[0]);
        ::close(channel[1]);
        return 0;
    }
    if (middle == 0) {
        ::close(channel[0]);
        ::setsid();
        detachInheritance();
        const pid_t child = ::fork();
        if (child == 0) {
            ::execv(args.argv[0], args.argv.data());
            const int failure[2] = {1, errno};
            writeAll(channel[1], failure, sizeof failure);
            ::_exit(127);
        }
        const int started[2] = {0, int(child)};
        writeAll(channel[1], started, sizeof started);
        ::_exit(child < 0 ? 1 : 0);
    }
    ::close(channel[1]);
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    qint64 pid = 0;
    int failure = 0;
    int message[2];
    for (;;) {
        const ssize_t n = ::read(channel[0], message, sizeof message);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != ssize_t(sizeof message))
            break;
        if (message[0] == 0)
            pid = message[1];
        else
            failure = message[1];
    }
    ::close(channel[0]);
    if (failure != 0 || pid <= 0) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(program, QString::fromLocal8Bit(strerror(failure ? failure : ECHILD)));
        return 0;
    }
    recordStart(program, arguments);
    return pid;
}

ChildProcess::~ChildProcess()
{
    if (m_pid > 0 && !m_reaped)
        ::waitpid(pid_t(m_pid), nullptr, WNOHANG);
}

bool ChildProcess::start(const QString &program, const QStringList &arguments, const StartOptions &options)
{
    m_pid = 0;
    m_reaped = false;
    m_error.clear();
    if (!prepareProgram(program, options, &m_error))
        return false;
    ArgVector args(program, arguments);
    // The same clean start as a detached program: no inherited files, no blocked signals.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    ::posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, args.argv[0], &actions, &attributes, args.argv.data(), environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        m_error = QStringLiteral("%1: %2").arg(program, QString::fromLocal8Bit(strerror(rc)));
        return false;
    }
    m_pid = pid;
    recordStart(program, arguments);
    return true;
}

int ChildProcess::wait()
{
    if (m_pid <= 0 || m_reaped)
        return -1;
    int status = 0;
    pid_t rc;
    do {
        rc = ::waitpid(pid_t(m_pid), &status, 0);
    } while (rc < 0 && errno == EINTR);
    m_reaped = true;
    if (rc < 0)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace platform
