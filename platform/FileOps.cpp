#include "FileOps.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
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

// As many links in a row as the system follows when it opens a path.
constexpr int MaxLinkHops = 40;

// The file a path names through its symbolic links, also one that is not
// made yet (a link's target taken relative to the link's folder); the path
// itself when it is no link. False with errno set (ELOOP) when the links run
// in a circle or deeper than the system would follow them.
bool followLinks(QByteArray &path)
{
    for (int hop = 0;; ++hop) {
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        if (hop == MaxLinkHops)
            break;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(path.constData(), target, sizeof target);
        if (n < 0)
            return false;
        if (size_t(n) == sizeof target) {
            errno = ENAMETOOLONG;
            return false;
        }
        if (target[0] == '/') {
            path = QByteArray(target, n);
        } else {
            // Kept as written: the kernel resolves ".." after the folder's own links, as it would for the link.
            const qsizetype slash = path.lastIndexOf('/');
            path = path.left(slash + 1) + QByteArray(target, n);
        }
    }
    errno = ELOOP;
    return false;
}

// Whether overwriting the file's blocks takes new ones: on a copy-on-write
// file system every block written goes to a new place, and the old one is
// freed only after.
bool overwritesToNewBlocks(int fd)
{
    constexpr __fsword_t Btrfs = 0x9123683E;
    constexpr __fsword_t Bcachefs = 0xCA451A4E;
    constexpr __fsword_t Zfs = 0x2FC12FC1;
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0)
        return false;
    return info.f_type == Btrfs || info.f_type == Bcachefs || info.f_type == Zfs;
}

// Whether the free space an ordinary user may take holds `size` bytes in
// whole blocks. Space freed a moment ago (a file deleted) shows only once the
// file system has committed it, so a short answer is asked again after that.
bool hasRoomFor(int fd, off_t size)
{
    for (int attempt = 0;; ++attempt) {
        struct statvfs info {};
        if (::fstatvfs(fd, &info) != 0)
            return true; // nothing known: the write itself finds out
        const unsigned long long block = info.f_frsize ? info.f_frsize : info.f_bsize;
        const unsigned long long needed = (static_cast<unsigned long long>(size) + block - 1) / block * block;
        if (static_cast<unsigned long long>(info.f_bavail) * block >= needed)
            return true;
        if (attempt == 1 || ::syncfs(fd) != 0)
            return false;
    }
}

enum class InPlace { Written, CannotOpen, CannotWrite };

// Writes the file's own blocks, for a file no rename may replace: grown first,
// so that a full disk stops it before any old byte is overwritten, then
// overwritten from the start, cut to size and synced. Where overwriting takes
// new blocks, growing first proves nothing: the whole new contents must fit
// in the free space, or nothing is written. errno says why it failed.
InPlace writeInPlace(const QByteArray &target, const QByteArray &bytes)
{
    const int fd = ::open(target.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return InPlace::CannotOpen;
    const auto closeFailing = [fd] {
        const int code = errno;
        ::close(fd);
        errno = code;
        return InPlace::CannotWrite;
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return closeFailing();
    const off_t oldSize = info.st_size;
    const off_t newSize = off_t(bytes.size());
    if (overwritesToNewBlocks(fd) && !hasRoomFor(fd, newSize)) {
        errno = ENOSPC;
        return closeFailing();
    }
    if (newSize > oldSize && !writeAllAt(fd, bytes.constData() + oldSize, newSize - oldSize, oldSize)) {
        const int code = errno;
        (void)::ftruncate(fd, oldSize);
        errno = code;
        return closeFailing();
    }
    if (!writeAllAt(fd, bytes.constData(), std::min(oldSize, newSize), 0))
        return closeFailing();
    if (newSize < oldSize && ::ftruncate(fd, newSize) != 0)
        return closeFailing();
    if (!syncFile(fd))
        return closeFailing();
    if (::close(fd) != 0)
        return InPlace::CannotWrite;
    return InPlace::Written;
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

QByteArray encodePath(const QString &path)
{
    QByteArray bytes;
    bytes.reserve(path.size() * 3);
    for (qsizetype i = 0; i < path.size(); ++i) {
        char32_t c = path.at(i).unicode();
        if (c >= 0xDC80 && c <= 0xDCFF) {
            bytes += char(c - 0xDC00); // a byte kept by decodePath
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < path.size() && path.at(i + 1).isLowSurrogate())
            c = QChar::surrogateToUcs4(char16_t(c), path.at(++i).unicode());
        else if (QChar::isSurrogate(c))
            c = 0xFFFD;
        if (c < 0x80) {
            bytes += char(c);
        } else if (c < 0x800) {
            bytes += char(0xC0 | (c >> 6));
            bytes += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes += char(0xE0 | (c >> 12));
            bytes += char(0x80 | ((c >> 6) & 0x3F));
            bytes += char(0x80 | (c & 0x3F));
        } else {
            bytes += char(0xF0 | (c >> 18));
            bytes += char(0x80 | ((c >> 12) & 0x3F));
            bytes += char(0x80 | ((c >> 6) & 0x3F));
            bytes += char(0x80 | (c & 0x3F));
        }
    }
    return bytes;
}

QString decodePath(const QByteArray &bytes)
{
    QString path;
    path.reserve(bytes.size());
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char lead = b[i];
        if (lead < 0x80) {
            path += QChar(lead);
            ++i;
            continue;
        }
        // A well-formed sequence only: no overlong form, no surrogate, nothing above U+10FFFF.
        const int length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
        char32_t c = length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool valid = length > 0 && i + length <= n;
        for (int k = 1; valid && k < length; ++k) {
            valid = (b[i + k] & 0xC0) == 0x80;
            c = (c << 6) | (b[i + k] & 0x3F);
        }
        valid = valid && !(length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) && !(length == 4 && (c < 0x10000 || c > 0x10FFFF));
        if (!valid) {
            path += QChar(char16_t(0xDC00 + lead));
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            path += QChar(QChar::highSurrogate(c));
            path += QChar(QChar::lowSurrogate(c));
        } else {
            path += QChar(char16_t(c));
        }
        i += length;
    }
    return path;
}

bool fileExists(const QString &path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(encodePath(path).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool regularFileExists(const QString &path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(encodePath(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool directoryExists(const QString &path)
{
    struct stat st {};
    return !path.isEmpty() && ::stat(encodePath(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool deleteFile(const QString &path)
{
    if (path.isEmpty() || directoryExists(path))
        return false;
    return ::unlink(encodePath(path).constData()) == 0;
}

bool createEmptyFile(const QString &path)
{
    const int fd = ::open(encodePath(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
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
    // Only a regular file is copied, and only one is replaced: a named pipe
    // would wait in open for a writer, a device may never end, and a pipe,
    // socket or device of the target's name stays as it is. The source is
    // judged before it is opened (opening a device may act on it) and again
    // once opened, which takes no wait.
    const QByteArray from = encodePath(source);
    const QByteArray to = encodePath(target);
    const auto isSpecial = [](mode_t mode) { return !S_ISREG(mode) && !S_ISDIR(mode) && !S_ISLNK(mode); };
    struct stat sourceInfo {};
    struct stat targetInfo {};
    if ((::stat(from.constData(), &sourceInfo) == 0 && isSpecial(sourceInfo.st_mode))
        || (::lstat(to.constData(), &targetInfo) == 0 && isSpecial(targetInfo.st_mode)))
        return fail(NotARegularFile);
    const int inFd = ::open(from.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (inFd < 0)
        return fail(systemReason(errno));
    const std::unique_ptr<int, void (*)(int *)> closeIn(new int(inFd), [](int *fd) {
        ::close(*fd);
        delete fd;
    });
    if (::fstat(inFd, &sourceInfo) != 0)
        return fail(systemReason(errno));
    if (isSpecial(sourceInfo.st_mode))
        return fail(NotARegularFile);
    SiblingFile out(to);
    if (!out.open())
        return fail(systemReason(errno));
    // The kernel copies from file to file: no buffer of ours to fill and empty
    // (the launcher is copied on every hand-over, and the update checker's
    // start-up waits for it). A file system without it takes the loop below.
    off_t offset = 0;
    bool copied = false;
    for (bool first = true;; first = false) {
        const ssize_t n = ::copy_file_range(inFd, nullptr, out.fd(), nullptr, 1 << 30, 0);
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
    if (!copied) {
        const std::unique_ptr<char[]> chunk(new char[1 << 20]);
        for (;;) {
            const ssize_t n = ::read(inFd, chunk.get(), 1 << 20);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return fail(systemReason(errno));
            if (n == 0)
                break;
            if (!writeAllAt(out.fd(), chunk.get(), n, offset))
                return fail(systemReason(errno));
            offset += n;
        }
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
    if (::stat(encodePath(source).constData(), &a) != 0 || ::lstat(encodePath(copy).constData(), &b) != 0)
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
    return sameContents(encodePath(source), encodePath(copy), a.st_size);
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

    // Through a symbolic link the file it names is written, also one not
    // made yet; the link stays.
    QByteArray target = encodePath(path);
    if (!followLinks(target))
        return fail(CannotCreate, errno);
    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists) {
        if (S_ISDIR(old.st_mode))
            return fail(CannotCreate, EISDIR);
        // A pipe, socket or device is not replaced by a file; writing into it
        // would wait for a reader or reach a device.
        if (!S_ISREG(old.st_mode)) {
            if (error)
                *error = QString::fromLatin1(CannotCreate).arg(path, NotARegularFile);
            return false;
        }
        // The file's own write permission counts, as it would for opening it
        // to write: a rename beside it must not get round it.
        if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
            return fail(CannotCreate, errno);
    }
    const auto inPlace = [&] {
        switch (writeInPlace(target, bytes)) {
        case InPlace::Written:
            return true;
        case InPlace::CannotOpen:
            return fail(CannotCreate, errno);
        case InPlace::CannotWrite:
            break;
        }
        return fail(CannotWrite, errno);
    };

    // A rename would split the hard link: written in place.
    if (exists && S_ISREG(old.st_mode) && old.st_nlink > 1)
        return inPlace();

    SiblingFile out(target);
    if (!out.open()) {
        // A file the user may write in a folder they may not: nothing can be
        // made beside it, so it is written where it is.
        if (exists && S_ISREG(old.st_mode) && (errno == EACCES || errno == EPERM))
            return inPlace();
        return fail(CannotCreate, errno);
    }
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
    const QByteArray full = encodePath(expandFileName(path));
    // Each missing folder of the chain, from the top down.
    for (qsizetype slash = full.indexOf('/', 1);; slash = full.indexOf('/', slash + 1)) {
        const QByteArray folder = slash < 0 ? full : full.left(slash);
        if (::mkdir(folder.constData(), 0777) != 0 && errno != EEXIST)
            return false;
        if (slash < 0)
            break;
    }
    struct stat st {};
    return ::stat(full.constData(), &st) == 0 && S_ISDIR(st.st_mode);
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
    if (path.startsWith(PathDelim))
        return QDir::cleanPath(path);
    return QDir::cleanPath(currentDirectory() + PathDelim + path);
}

QString currentDirectory()
{
    // Qt would name a folder that holds bytes that are no UTF-8 lossily.
    char *here = ::getcwd(nullptr, 0);
    const QString folder = here ? decodePath(QByteArray(here)) : QDir::currentPath();
    ::free(here);
    return folder;
}

bool isSameFile(const QString &a, const QString &b)
{
    struct stat x {};
    struct stat y {};
    return !a.isEmpty() && !b.isEmpty() && ::stat(encodePath(a).constData(), &x) == 0 && ::stat(encodePath(b).constData(), &y) == 0
        && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

bool isBareFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && name != QLatin1String(".")
        && name != QLatin1String("..") && !name.contains(QChar(0));
}

} // namespace platform
