#include <platform/FileOps.h>
#include <tests/support/TestSupport.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>
#include <unistd.h>

class TestFileOps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void copyReplacesWholeFile_data();
    void copyReplacesWholeFile();
    void copyOnFullFileSystemKeepsOldTarget();
};

namespace {
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

QStringList leftOvers(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.part*")}, QDir::Files);
}
} // namespace

void TestFileOps::copyReplacesWholeFile_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("launcher-sized program over an older copy") << qsizetype(5 * 1024 * 1024 + 4) << true;
    QTest::newRow("new target") << qsizetype(64 * 1024) << false;
    QTest::newRow("empty file") << qsizetype(0) << true;
}

void TestFileOps::copyReplacesWholeFile()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, targetExists);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("halvern.exe"));
    const QString target = dir.filePath(QStringLiteral("halvern_org.exe"));
    const QByteArray bytes = randomBytes(size);
    testsupport::writeFile(source, bytes);
    QVERIFY(QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup));
    if (targetExists)
        testsupport::writeFile(target, QByteArray(10 * 1024 * 1024, 'o'));

    QString error;
    QVERIFY2(platform::copyFileReplacing(source, target, &error), qPrintable(error));
    QCOMPARE(testsupport::readFile(target), bytes);
    QCOMPARE(QFile::permissions(target), QFile::permissions(source));
    QCOMPARE(leftOvers(dir.path()), QStringList());
}

void TestFileOps::copyOnFullFileSystemKeepsOldTarget()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString small = dir.filePath(QStringLiteral("small"));
    QVERIFY(QDir().mkpath(small));
    if (::geteuid() != 0 || ::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=1m") != 0)
        QSKIP("needs root to mount a small file system that fills up");
    const auto unmount = qScopeGuard([&] { ::umount2(QFile::encodeName(small).constData(), MNT_DETACH); });

    const QString source = dir.filePath(QStringLiteral("halvern.exe"));
    const QString target = small + QStringLiteral("/halvern_org.exe");
    testsupport::writeFile(source, randomBytes(3 * 1024 * 1024));
    const QByteArray older = randomBytes(256 * 1024);
    testsupport::writeFile(target, older);

    QString error;
    QVERIFY(!platform::copyFileReplacing(source, target, &error));
    QVERIFY2(!error.isEmpty(), "a failed copy says why");
    QCOMPARE(testsupport::readFile(target), older);
    QCOMPARE(leftOvers(small), QStringList());
}

QTEST_GUILESS_MAIN(TestFileOps)
#include "tst_fileops.moc"
