/*
 * Creates and identifies entries that are not regular files, and runs a thread that frees a reader
 * blocked opening a named pipe. makeSpecialFile turns a kind string into mkfifo, a bound Unix
 * socket, mkdir or symlink, and entryKind turns lstat's mode back into the same words, so a test
 * can make an entry and check it later. PipeUnblocker's thread and its callers share m_stopped and
 * m_fired under one mutex, and stop() ends and joins that thread.
 */
#include "NonRegularFiles.h"

#include <QDir>
#include <QFile>

#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace testsupport {

namespace {

bool makeSocketFile(const QByteArray &name)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The brace-initialized sun_path is all zeros, and a trailing zero ends the path, so the name
    // must leave one byte free: a name of exactly sizeof sun_path bytes is refused.
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Binding leaves a socket entry at the path, and closing the descriptor does not remove it.
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

} // namespace

bool makeSpecialFile(const QString &path, const QString &kind)
{
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("pipe"))
        return ::mkfifo(name.constData(), 0644) == 0;
    if (kind == QLatin1String("socket"))
        return makeSocketFile(name);
    if (kind == QLatin1String("folder"))
        return QDir().mkdir(path);
    if (kind == QLatin1String("link to /dev/zero"))
        return ::symlink("/dev/zero", name.constData()) == 0;
    if (kind == QLatin1String("link to a pipe"))
        return ::mkfifo(name + ".pipe", 0644) == 0 && ::symlink(name + ".pipe", name.constData()) == 0;
    return false;
}

QString entryKind(const QString &path)
{
    struct stat st {};
    // lstat, not stat: a link is reported as itself, and a dangling link still counts as present.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("none");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("link to ") + QFile::symLinkTarget(path);
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("pipe");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("socket");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("folder");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("device");
    return S_ISREG(st.st_mode) ? QStringLiteral("file") : QStringLiteral("other");
}

PipeUnblocker::PipeUnblocker(const QString &pipe, std::chrono::milliseconds grace)
    : m_thread([this, path = QFile::encodeName(pipe), grace] {
        std::unique_lock lock(m_mutex);
        // True when stop() came within grace, so the thread ends without touching the pipe.
        if (m_done.wait_for(lock, grace, [this] { return m_stopped; }))
            return;
        while (!m_stopped) {
            const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                m_fired = true;
            }
            m_done.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_stopped; });
        }
    })
{
}

PipeUnblocker::~PipeUnblocker()
{
    stop();
}

void PipeUnblocker::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        // Set under the lock so the thread cannot test the flag, miss the notify and then sleep
        // through its whole wait.
        m_stopped = true;
    }
    m_done.notify_all();
    // A second call, such as the destructor's after an explicit stop, finds the thread already
    // joined.
    if (m_thread.joinable())
        m_thread.join();
}

bool PipeUnblocker::fired()
{
    const std::lock_guard lock(m_mutex);
    return m_fired;
}

} // namespace testsupport
