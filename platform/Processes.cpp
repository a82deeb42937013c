#include "Processes.h"

#include "FileOps.h"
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
    QString path = decodePath(QByteArray(target, int(n)));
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
        const QString started = baseName(decodePath(argv.at(i)));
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
        storage.push_back(encodePath(program).toStdString());
        for (const QString &a : arguments)
            storage.push_back(encodePath(a).toStdString());
        for (std::string &s : storage)
            argv.push_back(s.data());
        argv.push_back(nullptr);
    }
};

bool prepareProgram(const QString &program, const StartOptions &options, QString *error)
{
    const QByteArray path = encodePath(program);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0 || S_ISDIR(st.st_mode)) {
        if (error)
            *error = QStringLiteral("%1: no such file").arg(program);
        return false;
    }
    if (options.makeExecutable && ::access(path.constData(), X_OK) != 0)
        ::chmod(path.constData(), st.st_mode | S_IXUSR);
    return true;
}

// A started program gets nothing of ours but the standard channels, as a
// Windows program started from us gets no handles, and no signal blocked by
// the thread that started it. Set up before any child exists: nothing may
// allocate in one.
struct CleanSpawn {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

    CleanSpawn()
    {
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        ::posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        ::posix_spawnattr_setsigmask(&attributes, &none);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    }
    ~CleanSpawn()
    {
        ::posix_spawnattr_destroy(&attributes);
        ::posix_spawn_file_actions_destroy(&actions);
    }
    CleanSpawn(const CleanSpawn &) = delete;
    CleanSpawn &operator=(const CleanSpawn &) = delete;
};

void recordStart(const QString &program, const QStringList &arguments)
{
    const QByteArray file = qgetenv("NIMBREL_START_RECORD");
    if (file.isEmpty())
        return;
    QString line = escapeRecordField(program);
    for (const QString &argument : arguments)
        line += u'\t' + escapeRecordField(argument);
    // The program's path as the system holds it, byte for byte.
    const QByteArray bytes = encodePath(line + u'\n');
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    (void)!::write(fd, bytes.constData(), size_t(bytes.size()));
    ::close(fd);
}

} // namespace

QString ownExecutablePath()
{
    char target[4096];
    const ssize_t n = ::readlink("/proc/self/exe", target, sizeof target - 1);
    return n > 0 ? decodePath(QByteArray(target, int(n))) : QString();
}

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
    CleanSpawn spawn;
    // Filled in by the middle process, which shares our memory until it ends.
    struct Outcome {
        pid_t pid = 0;
        int error = 0;
    };
    volatile Outcome outcome;
    // No handler of ours may run in the middle process while it borrows our
    // memory and stack: every signal waits until it has ended.
    sigset_t all, previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    // The program's parent is a middle process that ends at once, so the
    // program is handed to init and no zombie of it waits on us. The middle
    // is a vfork child: a fork would copy this whole process's page tables
    // twice, and waiting for that was most of a hand-over.
    const pid_t middle = ::vfork();
    if (middle == 0) {
        // A session of its own for the middle, which the program inherits
        // without leading it.
        ::setsid();
        pid_t child = 0;
        const int rc = ::posix_spawn(&child, args.argv[0], &spawn.actions, &spawn.attributes, args.argv.data(), environ);
        outcome.pid = rc == 0 ? child : 0;
        outcome.error = rc;
        ::_exit(0);
    }
    const int forkError = middle < 0 ? errno : 0;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (middle > 0) {
        while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    const int failure = forkError ? forkError : outcome.error;
    const qint64 pid = outcome.pid;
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
    CleanSpawn spawn;
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, args.argv[0], &spawn.actions, &spawn.attributes, args.argv.data(), environ);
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
