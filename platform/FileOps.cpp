#include "FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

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

bool copyFileReplacing(const QString &source, const QString &target, QString *error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    const QString temp = target + QStringLiteral(".part%1").arg(::getpid());
    QFile out(temp);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = out.errorString();
        return false;
    }
    // The kernel copies from file to file: no buffer of ours to fill and empty
    // (the launcher is copied on every hand-over, and the update checker's
    // start-up waits for it). A file system without it takes the loop below.
    bool ok = true;
    bool copied = false;
    for (bool first = true;; first = false) {
        const ssize_t n = ::copy_file_range(in.handle(), nullptr, out.handle(), nullptr, 1 << 30, 0);
        if (n > 0 || (n < 0 && errno == EINTR))
            continue;
        copied = n == 0;
        // Not possible here: the loop below copies, unless a part is already written.
        ok = copied || (first && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL));
        break;
    }
    while (ok && !copied && !in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        ok = !chunk.isEmpty() || in.atEnd();
        ok = ok && out.write(chunk) == chunk.size();
    }
    ok = ok && out.flush();
    out.close();
    if (ok)
        out.setPermissions(in.permissions());
    if (ok && ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0)
        ok = false;
    if (!ok) {
        if (error)
            *error = QString::fromLocal8Bit(strerror(errno));
        QFile::remove(temp);
    }
    return ok;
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
