#include "NamedMutex.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

QStringList NamedMutex::lockFilePaths(const QString &name)
{
    QStringList paths;
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A relative runtime folder would depend on the current folder: not one lock then.
    if (runtimeDir.startsWith(u'/'))
        paths << runtimeDir + u'/' + name + QStringLiteral(".lock");
    // /tmp is shared by all users: the user id keeps one user's mutex from another's.
    paths << QStringLiteral("/tmp/%1-%2.lock").arg(name).arg(::getuid());
    return paths;
}

NamedMutex::NamedMutex(const QString &name)
{
    if (name.isEmpty() || name.contains(u'/') || name == QLatin1String(".") || name == QLatin1String("..")) {
        m_error = QStringLiteral("invalid mutex name \"%1\"").arg(name);
        return;
    }
    QStringList errors;
    for (const QString &path : lockFilePaths(name)) {
        const QByteArray encoded = QFile::encodeName(path);
        // O_CLOEXEC: a program we start must not inherit the lock and hold it after we end.
        // O_NOFOLLOW: in /tmp another user could plant a link under our name.
        int fd;
        do {
            fd = ::open(encoded.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            errors << QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            continue;
        }
        int rc;
        do {
            rc = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        const int error = errno;
        if (rc == 0) {
            m_fd = fd;
            m_path = path;
            m_state = State::Created;
            return;
        }
        ::close(fd);
        // Held by another: that answers the question, wherever the lock lies.
        if (error == EWOULDBLOCK) {
            m_path = path;
            m_state = State::AlreadyExists;
            return;
        }
        errors << QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
    }
    m_error = errors.join(QStringLiteral("; "));
}

NamedMutex::~NamedMutex()
{
    // The file stays: removing it would let a second starter lock a new file
    // while a third still waits on the old one.
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace platform
