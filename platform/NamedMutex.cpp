#include "NamedMutex.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

QString NamedMutex::lockFilePath(const QString &name)
{
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty())
        return runtimeDir + u'/' + name + QStringLiteral(".lock");
    // /tmp is shared by all users: the user id keeps one user's mutex from another's.
    return QStringLiteral("/tmp/%1-%2.lock").arg(name).arg(::getuid());
}

NamedMutex::NamedMutex(const QString &name)
{
    if (name.isEmpty() || name.contains(u'/') || name == QLatin1String(".") || name == QLatin1String("..")) {
        m_error = QStringLiteral("invalid mutex name \"%1\"").arg(name);
        return;
    }
    const QString path = lockFilePath(name);
    const QByteArray encoded = QFile::encodeName(path);
    // O_CLOEXEC: a program we start must not inherit the lock and hold it after we end.
    // O_NOFOLLOW: in /tmp another user could plant a link under our name.
    do {
        m_fd = ::open(encoded.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0) {
        m_error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    int rc;
    do {
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        m_state = State::Created;
        return;
    }
    const int error = errno;
    ::close(m_fd);
    m_fd = -1;
    if (error == EWOULDBLOCK) {
        m_state = State::AlreadyExists;
    } else {
        m_error = QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
    }
}

NamedMutex::~NamedMutex()
{
    // The file stays: removing it would let a second starter lock a new file
    // while a third still waits on the old one.
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace platform
