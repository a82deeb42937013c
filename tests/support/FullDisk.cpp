#include "FullDisk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testsupport {

namespace {

const char FillerName[] = ".full-disk-filler";
// One block each, taken by fillExactly.
const char StepPrefix[] = ".full-disk-step-";

QString reason(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(errno)));
}

// Once per process: a private mount namespace, so the tmpfs goes away with us.
// Failing that, the mount is made where everyone sees it and removed again
// by the destructor.
void enterOwnMountNamespace()
{
    static bool tried = false;
    if (tried)
        return;
    tried = true;
    if (::unshare(CLONE_NEWNS) != 0)
        return;
    // Mounts made here must not spread back to the namespace we came from.
    ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
}

} // namespace

FullDisk::FullDisk(qint64 bytes)
{
    if (!m_dir.isValid()) {
        m_reason = QStringLiteral("no temporary folder");
        return;
    }
    mount(m_dir.path(), bytes);
}

FullDisk::FullDisk(const QString &folder, qint64 bytes)
{
    mount(folder, bytes);
}

FullDisk::FullDisk(Kind kind, qint64 bytes)
{
    if (!m_dir.isValid()) {
        m_reason = QStringLiteral("no temporary folder");
        return;
    }
    if (kind == Kind::Tmpfs)
        mount(m_dir.path(), bytes);
    else
        mountCopyOnWrite(m_dir.path(), bytes);
}

void FullDisk::mountCopyOnWrite(const QString &folder, qint64 bytes)
{
    m_path = QDir::cleanPath(folder) + u'/';
    if (::geteuid() != 0) {
        m_reason = QStringLiteral("mounting a small btrfs to fill needs root");
        return;
    }
    const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.btrfs"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (mkfs.isEmpty()) {
        m_reason = QStringLiteral("no mkfs.btrfs here (package btrfs-progs)");
        return;
    }
    m_imageDir = std::make_unique<QTemporaryDir>();
    const QString image = m_imageDir->filePath(QStringLiteral("disk.img"));
    QFile file(image);
    if (!m_imageDir->isValid() || !file.open(QIODevice::WriteOnly) || !file.resize(bytes)) {
        m_reason = QStringLiteral("cannot make a loop file for btrfs");
        return;
    }
    file.close();
    // The mount below runs in this process's namespace, and so goes away with it.
    enterOwnMountNamespace();
    const auto run = [this](const QString &program, const QStringList &args, const char *what) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, args);
        if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            return true;
        const QString output = QString::fromLocal8Bit(process.readAll()).trimmed();
        m_reason = QStringLiteral("%1: %2").arg(QLatin1String(what), output.isEmpty() ? process.errorString() : output);
        return false;
    };
    // A loop device set up by mount is let go when it is unmounted.
    if (!run(mkfs, {QStringLiteral("-q"), QStringLiteral("-f"), image}, "cannot make a btrfs")
        || !run(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("btrfs"), QStringLiteral("-o"), QStringLiteral("loop"), image, folder},
                "cannot mount a btrfs on a loop device"))
        return;
    m_mounted = true;
    // Open to everybody, as the tmpfs is.
    ::chmod(QFile::encodeName(folder).constData(), 0777);
}

void FullDisk::mount(const QString &folder, qint64 bytes)
{
    m_path = QDir::cleanPath(folder) + u'/';
    if (::geteuid() != 0) {
        m_reason = QStringLiteral("mounting a small file system to fill needs root");
        return;
    }
    enterOwnMountNamespace();
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0777";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        m_reason = reason("cannot mount a tmpfs to fill");
        return;
    }
    m_mounted = true;
}

FullDisk::~FullDisk()
{
    if (!m_mounted)
        return;
    const QByteArray target = QFile::encodeName(m_path);
    if (::umount(target.constData()) != 0)
        ::umount2(target.constData(), MNT_DETACH); // a file still open in it
}

bool FullDisk::fill(qint64 leave)
{
    if (!m_mounted)
        return false;
    const QByteArray filler = QFile::encodeName(m_path + QLatin1String(FillerName));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    static const QByteArray block(64 * 1024, 'x');
    // Large blocks first, then single bytes for the last partial page.
    for (qsizetype size = block.size(); size > 0; size /= 2) {
        while (::write(fd, block.constData(), size_t(size)) == size) {
        }
    }
    bool full = errno == ENOSPC;
    // Then give back what should stay free, in whole pages.
    if (full && leave > 0) {
        struct stat info {};
        full = ::fstat(fd, &info) == 0 && info.st_size >= leave && ::ftruncate(fd, info.st_size - leave) == 0;
    }
    ::close(fd);
    return full;
}

qint64 FullDisk::freeSpace() const
{
    if (!m_mounted)
        return -1;
    const QByteArray path = QFile::encodeName(m_path);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Space freed or taken a moment ago shows only once it is committed.
    struct statvfs info {};
    const bool known = ::syncfs(fd) == 0 && ::fstatvfs(fd, &info) == 0;
    ::close(fd);
    return known ? qint64(info.f_bavail) * qint64(info.f_frsize ? info.f_frsize : info.f_bsize) : -1;
}

qint64 FullDisk::blockSize() const
{
    struct statvfs info {};
    if (!m_mounted || ::statvfs(QFile::encodeName(m_path).constData(), &info) != 0)
        return -1;
    return qint64(info.f_frsize ? info.f_frsize : info.f_bsize);
}

bool FullDisk::fillExactly(qint64 free)
{
    const qint64 block = blockSize();
    if (block <= 0 || free < 0 || free % block != 0)
        return false;
    // The filler leaves some blocks more than asked, as the file system may
    // count less free than was given back; files of one block each then take
    // them, and each is counted exactly.
    for (qint64 margin = 16 * block; margin <= 1024 * block; margin *= 4) {
        release();
        if (!fill(free + margin))
            return false;
        qint64 now = freeSpace();
        for (int step = 0; now > free; ++step) {
            const QString name = m_path + QLatin1String(StepPrefix) + QString::number(step);
            const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0)
                return false;
            const QByteArray bytes(block, 's');
            const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
            ::close(fd);
            if (!written)
                break;
            now = freeSpace();
        }
        if (now == free)
            return true;
    }
    return false;
}

void FullDisk::release()
{
    if (!m_mounted)
        return;
    QFile::remove(m_path + QLatin1String(FillerName));
    const QStringList steps = QDir(m_path).entryList({QLatin1String(StepPrefix) + u'*'}, QDir::Files | QDir::Hidden);
    for (const QString &step : steps)
        QFile::remove(m_path + step);
}

} // namespace testsupport
