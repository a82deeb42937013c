// Stand-in for the programs the system starts (installers, the product, data
// tools, the data-update-kit updater). Tests copy it under those names.
//
// It appends one line to the file named by FAKEPROG_LOG: its executable's file
// name and its arguments, tab-separated. Then it follows commands taken from
// its arguments and from a file beside it named <executable>.fake (one a line):
//   --create=PATH   create an empty file (an installer that installs something)
//   --install=PATH  copy this program to PATH, executable, its folder created
//                   (an installer that installs a program)
//   --sleep=MS      wait that long
//   --stay          keep running until killed (at most ten minutes)
//   --exit=N        end with exit code N
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>

namespace {

void record(const QString &exe, const QStringList &args)
{
    const QByteArray log = qgetenv("FAKEPROG_LOG");
    if (log.isEmpty())
        return;
    QByteArray line = QFileInfo(exe).fileName().toUtf8();
    for (const QString &a : args)
        line += '\t' + a.toUtf8();
    line += '\n';
    const int fd = ::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        (void)!::write(fd, line.constData(), size_t(line.size()));
        ::close(fd);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QString exe = QFile::decodeName(argv[0]);
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0)
        exe = QFile::decodeName(QByteArray(self, int(n)));

    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    record(exe, args);

    QStringList commands = args;
    QFile script(exe + QStringLiteral(".fake"));
    if (script.open(QIODevice::ReadOnly))
        commands += QString::fromUtf8(script.readAll()).split(u'\n', Qt::SkipEmptyParts);

    int exitCode = 0;
    for (const QString &raw : commands) {
        const QString c = raw.trimmed();
        if (c.startsWith(QLatin1String("--create="))) {
            QFile f(c.mid(9));
            (void)f.open(QIODevice::WriteOnly);
        } else if (c.startsWith(QLatin1String("--install="))) {
            const QString target = c.mid(10);
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::remove(target);
            if (QFile::copy(exe, target))
                QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::ExeOwner);
        } else if (c.startsWith(QLatin1String("--sleep="))) {
            QThread::msleep(c.mid(8).toULong());
        } else if (c == QLatin1String("--stay")) {
            QThread::sleep(600);
        } else if (c.startsWith(QLatin1String("--exit="))) {
            exitCode = c.mid(7).toInt();
        }
    }
    return exitCode;
}
