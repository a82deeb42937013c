#include "FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

QString systemReason(int code)
{
    return QString::fromLocal8Bit(::strerror(code));
}

// Writes all `size` bytes at `offset`; false with errno set. A short write
// goes on where it stopped, so a full disk ends in ENOSPC and is never taken
// for success.
bool writeAllAt(int fd, const char *data, qint64 size, off_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(std::min<qint64>(size, qint64(1) << 30)), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

// A file system that cannot sync this file (EINVAL) counts as synced.
bool syncFile(int fd)
{
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return errno == EINVAL;
    }
    return true;
}

// A new file beside the target that is renamed over it on commit(), and
// removed again when it never was.
class SiblingFile
{
public:
    explicit SiblingFile(QByteArray target)
        : m_target(std::move(target))
    {
    }
    ~SiblingFile()
    {
        const int saved = errno; // the caller reports the reason of its failure
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_name.isEmpty() && !m_renamed)
            ::unlink(m_name.constData());
        errno = saved;
    }
    SiblingFile(const SiblingFile &) = delete;
    SiblingFile &operator=(const SiblingFile &) = delete;

    // Mode 0666 less the umask, as any new file.
    bool open()
    {
        const QByteArray stem = m_target + ".part" + QByteArray::number(::getpid()) + '-';
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_name = stem + QByteArray::number(attempt);
            m_fd = ::open(m_name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd >= 0)
                return true;
            if (errno != EEXIST)
                break;
        }
        m_name.clear();
        return false;
    }
    int fd() const { return m_fd; }

    // Synced (unless told otherwise) and closed before the rename: the target
    // is only ever replaced by a whole file. False with errno set.
    bool commit(Flush flush = Flush::ToDisk)
    {
        if (flush == Flush::ToDisk && !syncFile(m_fd))
            return false;
        const int fd = std::exchange(m_fd, -1);
        if (::close(fd) != 0)
            return false;
        if (::rename(m_name.constData(), m_target.constData()) != 0)
            return false;
        m_renamed = true;
        if (flush == Flush::Later)
            return true;
        // The rename itself made durable; a folder that cannot sync changes nothing.
        const qsizetype slash = m_target.lastIndexOf('/');
        const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : m_target.left(slash);
        const int dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
        return true;
    }

private:
    QByteArray m_target;
    QByteArray m_name;
    int m_fd = -1;
    bool m_renamed = false;
};

// Whether both files hold the same `size` bytes. Read in small pieces: the
// update checker's start-up reads the launcher and its copy this way, and its
// memory must not grow by their size.
bool sameContents(const QByteArray &first, const QByteArray &second, off_t size)
{
    const int a = ::open(first.constData(), O_RDONLY | O_CLOEXEC);
    if (a < 0)
        return false;
    const int b = ::open(second.constData(), O_RDONLY | O_CLOEXEC);
    if (b < 0) {
        ::close(a);
        return false;
    }
    ::posix_fadvise(a, 0, 0, POSIX_FADV_SEQUENTIAL);
    ::posix_fadvise(b, 0, 0, POSIX_FADV_SEQUENTIAL);
    constexpr size_t Piece = 64 * 1024;
    const std::unique_ptr<char[]> x(new char[Piece]);
    const std::unique_ptr<char[]> y(new char[Piece]);
    const auto readAll = [](int fd, char *into, size_t want, off_t at) {
        size_t got = 0;
        while (got < want) {
            const ssize_t n = ::pread(fd, into + got, want - got, at + off_t(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            got += size_t(n);
        }
        return true;
    };
    bool same = true;
    for (off_t at = 0; same && at < size; at += off_t(Piece)) {
        const size_t want = size_t(std::min<off_t>(off_t(Piece), size - at));
        same = readAll(a, x.get(), want, at) && readAll(b, y.get(), want, at) && std::memcmp(x.get(), y.get(), want) == 0;
    }
    ::close(a);
    ::close(b);
    return same;
}

} // namespace

bool fileExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

bool directoryExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool deleteFile(const QString &path)
{
    if (path.isEmpty() || QFileInfo(path).isDir())
        return false;
    return ::unlink(QFile::encodeName(path).constData()) == 0;
}

bool createEmptyFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool copyFileReplacing(const QString &source, const QString &target, QString *error, Flush flush)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(in.errorString());
    struct stat sourceInfo {};
    if (::fstat(in.handle(), &sourceInfo) != 0)
        return fail(systemReason(errno));
    SiblingFile out(QFile::encodeName(target));
    if (!out.open())
        return fail(systemReason(errno));
    // The kernel copies from file to file: no buffer of ours to fill and empty
    // (the launcher is copied on every hand-over, and the update checker's
    // start-up waits for it). A file system without it takes the loop below.
    off_t offset = 0;
    bool copied = false;
    for (bool first = true;; first = false) {
        const ssize_t n = ::copy_file_range(in.handle(), nullptr, out.fd(), nullptr, 1 << 30, 0);
        if (n > 0) {
            offset += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0) {
            copied = true;
            break;
        }
        // Not possible here: the loop below copies, unless a part is already written.
        if (!first || !(errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL))
            return fail(systemReason(errno));
        break;
    }
    while (!copied && !in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && !in.atEnd())
            return fail(in.errorString());
        if (!writeAllAt(out.fd(), chunk.constData(), chunk.size(), offset))
            return fail(systemReason(errno));
        offset += chunk.size();
    }
    // The source's modification time, as a copy keeps it on the platform the
    // programs come from; isSameCopy goes by it.
    const timespec times[2] = {{0, UTIME_OMIT}, sourceInfo.st_mtim};
    if (::fchmod(out.fd(), sourceInfo.st_mode & 07777) != 0 || ::futimens(out.fd(), times) != 0 || !out.commit(flush))
        return fail(systemReason(errno));
    return true;
}

bool isSameCopy(const QString &source, const QString &copy)
{
    struct stat a {};
    struct stat b {};
    if (::stat(QFile::encodeName(source).constData(), &a) != 0 || ::lstat(QFile::encodeName(copy).constData(), &b) != 0)
        return false;
    const auto same = [](const timespec &x, const timespec &y) { return x.tv_sec == y.tv_sec && x.tv_nsec == y.tv_nsec; };
    const auto later = [](const timespec &x, const timespec &y) {
        return x.tv_sec > y.tv_sec || (x.tv_sec == y.tv_sec && x.tv_nsec > y.tv_nsec);
    };
    // The copy carries its source's modification time, and its own change
    // time (which nobody can set) tells it was made after the source last
    // changed in any way.
    if (!(S_ISREG(a.st_mode) && S_ISREG(b.st_mode) && a.st_size == b.st_size && (a.st_mode & 07777) == (b.st_mode & 07777)
          && b.st_uid == ::geteuid() && !(a.st_dev == b.st_dev && a.st_ino == b.st_ino) && same(a.st_mtim, b.st_mtim)
          && later(b.st_ctim, a.st_ctim)))
        return false;
    // Times alone are no proof: a copy made without a sync can lose its data
    // in a crash and keep them (zero-filled at the right size).
    return sameContents(QFile::encodeName(source), QFile::encodeName(copy), a.st_size);
}

bool writeFileReplacing(const QString &path, const QByteArray &bytes, QString *error)
{
    const auto fail = [&path, error](const char *form, int code) {
        if (error)
            *error = QString::fromLatin1(form).arg(path, systemReason(code));
        return false;
    };
    static constexpr char CannotCreate[] = "Cannot create file \"%1\". %2";
    static constexpr char CannotWrite[] = "Cannot write file \"%1\". %2";

    QByteArray target = QFile::encodeName(path);
    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists) {
        if (S_ISDIR(old.st_mode))
            return fail(CannotCreate, EISDIR);
        // Through a symbolic link the file it names is replaced; the link stays.
        if (char *real = ::realpath(target.constData(), nullptr)) {
            target = real;
            ::free(real);
        }
        // The file's own write permission counts, as it would for opening it
        // to write: a rename beside it must not get round it.
        if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
            return fail(CannotCreate, errno);
    }

    if (exists && S_ISREG(old.st_mode) && old.st_nlink > 1) {
        // A rename would split the hard link: written in place.
        const int fd = ::open(target.constData(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return fail(CannotCreate, errno);
        const auto closeFailing = [&fd, &fail](int code) {
            ::close(fd);
            return fail(CannotWrite, code);
        };
        const off_t oldSize = old.st_size;
        const off_t newSize = off_t(bytes.size());
        // Grown first: a full disk stops here, before any old byte is overwritten.
        if (newSize > oldSize && !writeAllAt(fd, bytes.constData() + oldSize, newSize - oldSize, oldSize)) {
            const int code = errno;
            (void)::ftruncate(fd, oldSize);
            return closeFailing(code);
        }
        if (!writeAllAt(fd, bytes.constData(), std::min(oldSize, newSize), 0))
            return closeFailing(errno);
        if (newSize < oldSize && ::ftruncate(fd, newSize) != 0)
            return closeFailing(errno);
        if (!syncFile(fd))
            return closeFailing(errno);
        if (::close(fd) != 0)
            return fail(CannotWrite, errno);
        return true;
    }

    SiblingFile out(target);
    if (!out.open())
        return fail(CannotCreate, errno);
    if (!writeAllAt(out.fd(), bytes.constData(), bytes.size(), 0))
        return fail(CannotWrite, errno);
    if (exists) {
        // The new file takes the old one's place with its owner and mode
        // (a read-only file stays read-only). The owner can only be kept
        // with the right to give files away; without it the file is ours.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
            (void)::fchown(out.fd(), old.st_uid, old.st_gid);
        if (::fchmod(out.fd(), old.st_mode & 07777) != 0)
            return fail(CannotWrite, errno);
    }
    if (!out.commit())
        return fail(CannotWrite, errno);
    return true;
}

bool forceDirectories(const QString &path)
{
    if (path.isEmpty())
        return false;
    return QDir().mkpath(path);
}

QString includeTrailingPathDelimiter(const QString &path)
{
    return path.endsWith(PathDelim) ? path : path + PathDelim;
}

QString excludeTrailingPathDelimiter(const QString &path)
{
    QString result = path;
    while (result.size() > 1 && result.endsWith(PathDelim))
        result.chop(1);
    return result;
}

QString extractFilePath(const QString &path)
{
    return path.left(path.lastIndexOf(PathDelim) + 1);
}

QString extractFileDir(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(PathDelim);
    if (slash < 0)
        return QString();
    return slash == 0 ? path.left(1) : path.left(slash);
}

QString extractFileName(const QString &path)
{
    return path.mid(path.lastIndexOf(PathDelim) + 1);
}

QString changeFileExt(const QString &path, const QString &ext)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot < path.lastIndexOf(PathDelim))
        return path + ext;
    return path.left(dot) + ext;
}

QString expandFileName(const QString &path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

bool isBareFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && name != QLatin1String(".")
        && name != QLatin1String("..") && !name.contains(QChar(0));
}

} // namespace platform
