// Replacing files: what a failed write leaves, and what a good one keeps.
#include <platform/FileOps.h>
#include <platform/TextFile.h>
#include <tests/support/FullDisk.h>
#include <tests/support/OrdinaryUser.h>
#include <tests/support/NonRegularFiles.h>
#include <tests/support/TestSupport.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

// The system's message for ENOSPC in the local encoding; the writer's no-room errors end with it.
const QString NoSpace = QString::fromLocal8Bit(strerror(ENOSPC));

// Two log lines, and texts longer than one page, so that the longer one needs
// a block the shorter one does not have.
const QByteArray TwoLines = "[2020/02/02 02:02:02] first\r\n[2020/02/02 02:02:03] second\r\n";
// Three pages of filler make Longer span blocks that TwoLines and Shorter lack, so on a full disk
// writing Longer needs room that is not there.
const QByteArray Longer = TwoLines + QByteArray(3 * 4096, 'n') + "\r\n";
const QByteArray Shorter = "[2020/02/02 02:02:02] first\r\n";

// lstat describes a symbolic link itself rather than its target; if the call fails, the zeroed
// struct is returned.
struct stat statOf(const QString &path)
{
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

int modeOf(const QString &path)
{
    // Keeps the permission, setuid, setgid and sticky bits and drops the file type.
    return int(statOf(path).st_mode & 07777);
}

// Names in the folder besides the fixture's filler.
QStringList namesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    // The prefix filter leaves only what the test or the writer made, so a count of 1 or 2 means
    // the test's own files.
    names.removeIf([](const QString &name) { return name.startsWith(QLatin1String(".full-disk")); });
    return names;
}

// What writeFileReplacing says: "written", or its error.
QByteArray writeResult(const QString &path, const QByteArray &bytes)
{
    QString error;
    // Returning the outcome as bytes lets it come back through the result of OrdinaryUser::run;
    // the error text only matters on failure.
    return platform::writeFileReplacing(path, bytes, &error) ? QByteArray("written") : error.toUtf8();
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Fills whole 32-bit words, size / 4 of them. Every size passed here is a multiple of four, so
    // every byte gets set.
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}
} // namespace

class TestFileOps : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writeReplacing_data();
    void writeReplacing();
    void writeOnFullDisk_data();
    void writeOnFullDisk();
    void readOnlyFileOfAnotherUser();
    void writableFileInReadOnlyFolder_data();
    void writableFileInReadOnlyFolder();
    void writableFileInReadOnlyFolderOnFullCopyOnWriteDisk_data();
    void writableFileInReadOnlyFolderOnFullCopyOnWriteDisk();
    void copyOnWriteRoomCountsWholeBlocks_data();
    void copyOnWriteRoomCountsWholeBlocks();
    void linkChains_data();
    void linkChains();
    void writeIntoFolderOrMissingFolder();
    void copyReplacesWholeFile_data();
    void copyReplacesWholeFile();
    void copyOnFullDisk();
    void copyOfOrOverASpecialFile_data();
    void copyOfOrOverASpecialFile();
    void sameCopy_data();
    void sameCopy();
    void pathBytesKept_data();
    void pathBytesKept();
};

// Rows cover a new file, growing, shrinking, emptying, kept mode bits, a second hard-linked name,
// and symbolic links whose target may not exist yet. Mode 0 is unused where there is no old file.
void TestFileOps::writeReplacing_data()
{
    QTest::addColumn<QByteArray>("old");     // null: no file yet
    QTest::addColumn<QString>("layout");     // plain, hard link, symbolic link
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("new file") << QByteArray() << "plain" << 0 << TwoLines;
    QTest::newRow("longer than before") << TwoLines << "plain" << 0644 << Longer;
    QTest::newRow("shorter than before") << Longer << "plain" << 0644 << Shorter;
    QTest::newRow("empty") << TwoLines << "plain" << 0644 << QByteArray();
    QTest::newRow("read-only file stays read-only") << TwoLines << "plain" << 0444 << Longer;
    QTest::newRow("private file stays private") << TwoLines << "plain" << 0600 << Shorter;
    QTest::newRow("group and exec bits kept") << TwoLines << "plain" << 0750 << Longer;
    QTest::newRow("hard link, longer: both names see it") << TwoLines << "hard link" << 0640 << Longer;
    QTest::newRow("hard link, shorter: both names see it") << Longer << "hard link" << 0640 << Shorter;
    QTest::newRow("symbolic link: the file it names is replaced") << TwoLines << "symbolic link" << 0600 << Longer;
    QTest::newRow("relative link: the file it names is replaced") << TwoLines << "relative link" << 0600 << Longer;
    QTest::newRow("symbolic link to a file not made yet: made, the link stays")
        << QByteArray() << "symbolic link" << 0 << TwoLines;
    QTest::newRow("relative link to a file not made yet: made, the link stays")
        << QByteArray() << "relative link" << 0 << TwoLines;
}

void TestFileOps::writeReplacing()
{
    QFETCH(QByteArray, old);
    QFETCH(QString, layout);
    QFETCH(int, mode);
    QFETCH(QByteArray, bytes);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("history.txt"));
    const QString other = dir.filePath(QStringLiteral("other name.txt"));
    // With no old file nothing is written or chmodded, so the new file's mode comes from the
    // umask.
    if (!old.isNull()) {
        writeFile(path, old);
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
    }
    // The hard link is made after the file exists, since ::link needs an existing source.
    if (layout == QLatin1String("hard link"))
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) == 0);
    QString written = path;
    if (layout == QLatin1String("symbolic link")) {
        QVERIFY(QFile::link(path, other));
        written = other;
    }
    if (layout == QLatin1String("relative link")) {
        // The target is a bare name, so it resolves against the link's own folder rather than the
        // working directory.
        QVERIFY(::symlink("history.txt", QFile::encodeName(other).constData()) == 0);
        written = other;
    }
    // Taken before the write for the owner and inode checks; when there is no old file the zeroed
    // result goes unused.
    const struct stat before = statOf(path);

    QString error;
    QVERIFY2(platform::writeFileReplacing(written, bytes, &error), qPrintable(error));
    // Read through path, so in the link layouts this checks the file the link names.
    QCOMPARE(readFile(path), bytes);
    if (old.isNull()) {
        // The umask can only be read by setting it, so it is set to 0 and put back at once. A new
        // file must get 0666 less those bits; with umask 022, for example, that is 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        QCOMPARE(modeOf(path), int(0666 & ~mask));
    } else {
        QCOMPARE(modeOf(path), mode);
        QCOMPARE(statOf(path).st_uid, before.st_uid);
    }
    if (layout == QLatin1String("hard link")) {
        // The inode is unchanged and the other name sees the new text, so the file was changed in
        // place; a rename would have split the two names apart.
        QCOMPARE(statOf(other).st_ino, before.st_ino);
        QCOMPARE(readFile(other), bytes);
    }
    if (layout.endsWith(QLatin1String(" link")) && layout != QLatin1String("hard link"))
        QVERIFY(QFileInfo(other).isSymLink());
    // Nothing half-written is left beside it.
    const int names = layout == QLatin1String("plain") ? 1 : 2;
    // In link layouts the second name is the link or the other hard link, so a count of 2 still
    // means no temporary file remained.
    QCOMPARE(namesIn(dir.path()).size(), names);
}

// fits is true only in the row where a hard link is present and the shorter text fits in the
// blocks the file already has.
void TestFileOps::writeOnFullDisk_data()
{
    QTest::addColumn<QByteArray>("old");    // null: no file yet
    QTest::addColumn<bool>("hardLink");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("fits");         // the file's own blocks hold the new contents

    QTest::newRow("new file: none is left") << QByteArray() << false << TwoLines << false;
    // Without a hard link even a small growth fails on a full disk and the old log remains, as
    // does the old file when a shorter text is written by rename.
    QTest::newRow("two-line log, one more line: the log stays") << TwoLines << false << TwoLines + "third\r\n" << false;
    QTest::newRow("shorter, by rename: the old file stays") << Longer << false << Shorter << false;
    QTest::newRow("hard link, longer: the old text stays") << TwoLines << true << Longer << false;
    QTest::newRow("hard link, shorter: written in its own blocks") << Longer << true << Shorter << true;
}

void TestFileOps::writeOnFullDisk()
{
    QFETCH(QByteArray, old);
    QFETCH(bool, hardLink);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, fits);

    // Where the small fillable disk cannot be mounted, the test is skipped rather than failed.
    testsupport::FullDisk disk;
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.skipReason()));
    const QString path = disk.path() + QStringLiteral("nimbrel_errorlog.txt");
    const QString other = disk.path() + QStringLiteral("link.txt");
    if (!old.isNull())
        writeFile(path, old);
    if (hardLink)
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) == 0);
    // Listed before the write, so a failed write can be shown to leave no new name, temporary or
    // otherwise.
    const QStringList namesBefore = namesIn(disk.path());
    QVERIFY(disk.fill());

    QString error;
    const bool ok = platform::writeFileReplacing(path, bytes, &error);
    // The outcome must equal fits: a write that does not fit must fail, and one that fits must
    // succeed despite the full disk.
    QCOMPARE(ok, fits);
    if (fits) {
        QCOMPARE(readFile(path), bytes);
        QCOMPARE(readFile(other), bytes);
        return;
    }
    // Running out of room reads as a write error on the path, not a create error, and the message
    // ends with the ENOSPC text.
    QCOMPARE(error, QStringLiteral("Cannot write file \"%1\". %2").arg(path, NoSpace));
    // After a failure a new file leaves nothing behind, and an old one is still there with its old
    // text.
    QCOMPARE(QFile::exists(path), !old.isNull());
    if (!old.isNull())
        QCOMPARE(readFile(path), old);
    QCOMPARE(namesIn(disk.path()), namesBefore);

    // With room again the same write succeeds.
    disk.release();
    // The retry uses the same path and bytes, so the failed attempt left the path usable.
    QVERIFY2(platform::writeFileReplacing(path, bytes, &error), qPrintable(error));
    QCOMPARE(readFile(path), bytes);
}

void TestFileOps::readOnlyFileOfAnotherUser()
{
    // A user who may not write the file may not replace it either, though the
    // folder would let a rename through.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("history.txt"));
    writeFile(path, TwoLines);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0444) == 0);

    // Root may write a 0444 file anyway, so the refusal is checked directly only when not running
    // as root.
    if (::geteuid() != 0) {
        QString error;
        QVERIFY(!platform::writeFileReplacing(path, Longer, &error));
        // Only the ending, the EACCES text, is checked here; the prefix is not fixed in this
        // branch.
        QVERIFY2(error.endsWith(QString::fromLocal8Bit(strerror(EACCES))), qPrintable(error));
        QCOMPARE(readFile(path), TwoLines);
        return;
    }
    // As root: the check runs in a child that has become another user.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The group is dropped before the user id, because after setuid the process could no
        // longer change its group; exit code 3 marks a failed switch.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        QString error;
        const bool written = platform::writeFileReplacing(path, Longer, &error);
        // Exit codes: 0 means refused with a create error ending in EACCES, 1 means written, 2
        // means refused for another reason. Only 0 passes.
        const bool reason = error == QStringLiteral("Cannot create file \"%1\". %2").arg(path, QString::fromLocal8Bit(strerror(EACCES)));
        ::_exit(written ? 1 : reason ? 0 : 2);
    }
    int status = 0;
    // Waits for this child only; WIFEXITED rules out a crash before its exit code is read.
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(readFile(path), TwoLines);
    // The folder still holds just the original file, so the refused attempt left no temporary
    // behind.
    QCOMPARE(namesIn(dir.path()), QStringList{QStringLiteral("history.txt")});
}

// written is false only when the disk is full and the text grows; on a full disk a shorter text
// fits in the file's own blocks.
void TestFileOps::writableFileInReadOnlyFolder_data()
{
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<bool>("written");

    QTest::newRow("longer: written in place") << TwoLines << Longer << false << true;
    QTest::newRow("shorter: written in place and cut") << Longer << Shorter << false << true;
    QTest::newRow("full disk, longer: the old text stays") << TwoLines << Longer << true << false;
    QTest::newRow("full disk, shorter: written in its own blocks") << Longer << Shorter << true << true;
}

void TestFileOps::writableFileInReadOnlyFolder()
{
    // A user's own file in a folder the user may not write: no file can be
    // made beside it, but the user may write the file itself.
    QFETCH(QByteArray, old);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, fullDisk);
    QFETCH(bool, written);

    // The write runs as this user, whose uid and gid are put on the file below; without such a
    // user the test is skipped.
    testsupport::OrdinaryUser user;
    if (!user.isAvailable())
        QSKIP(qPrintable(user.skipReason()));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::unique_ptr<testsupport::FullDisk> disk;
    // The trailing slash lets folder + name form a path, the same way names are appended to
    // disk->path().
    QString folder = dir.path() + u'/';
    if (fullDisk) {
        disk = std::make_unique<testsupport::FullDisk>();
        if (!disk->isMounted())
            QSKIP(qPrintable(disk->skipReason()));
        folder = disk->path();
    }
    const QString path = folder + QStringLiteral("history.txt");
    const QByteArray name = QFile::encodeName(path);
    writeFile(path, old);
    QVERIFY(::chmod(name.constData(), 0644) == 0);
    // The file belongs to the user who will write it, so that user may write the file but not the
    // folder.
    QVERIFY(::chown(name.constData(), user.uid(), user.gid()) == 0);
    if (fullDisk)
        QVERIFY(disk->fill());
    const QByteArray folderName = QFile::encodeName(folder);
    QVERIFY(::chmod(folderName.constData(), 0555) == 0);
    const struct stat before = statOf(path);

    QByteArray result;
    const bool ran = user.run([&] { return writeResult(path, bytes); }, &result, folder);
    ::chmod(folderName.constData(), 0755);
    if (!ran)
        QSKIP(qPrintable(user.skipReason()));

    const QString outcome = written ? QStringLiteral("written") : QStringLiteral("Cannot write file \"%1\". %2").arg(path, NoSpace);
    QCOMPARE(QString::fromUtf8(result), outcome);
    QCOMPARE(readFile(path), written ? bytes : old);
    const struct stat after = statOf(path);
    // Inode, owner and mode are unchanged: the file was written in place, the only way left to a
    // user who cannot create names in the folder.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_uid, user.uid());
    QCOMPARE(modeOf(path), 0644);
    QCOMPARE(namesIn(folder), QStringList{QStringLiteral("history.txt")});
}

void TestFileOps::writableFileInReadOnlyFolderOnFullCopyOnWriteDisk_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::newRow("64 KB history") << qsizetype(64 * 1024);
    QTest::newRow("1 MB history") << qsizetype(1024 * 1024);
    QTest::newRow("4 MB error log") << qsizetype(4 * 1024 * 1024);
}

void TestFileOps::writableFileInReadOnlyFolderOnFullCopyOnWriteDisk()
{
    // On btrfs every overwritten block takes a new one, so a file written in
    // place needs room for all its new contents, however long it was. With
    // less free space than that, in several amounts and rounds (how far a
    // write gets varies; the text shrinks and grows by turns), the old
    // contents stay whole and the writer says why.
    QFETCH(qsizetype, size);
    testsupport::OrdinaryUser user;
    if (!user.isAvailable())
        QSKIP(qPrintable(user.skipReason()));
    // 128 MB of copy-on-write disk, room for even the 4 MB file to be written many times over.
    testsupport::FullDisk disk(testsupport::FullDisk::Kind::CopyOnWrite, 128 * 1024 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.skipReason()));
    const QString folder = disk.path();
    const QString path = folder + QStringLiteral("history.txt");
    const QByteArray name = QFile::encodeName(path);
    QByteArray current(size, 'a');
    writeFile(path, current);
    QVERIFY(::chmod(name.constData(), 0644) == 0);
    QVERIFY(::chown(name.constData(), user.uid(), user.gid()) == 0);
    // Made read-only after the file is handed to the user, so every write in the loop has to go in
    // place.
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);

    const QString noRoom = QStringLiteral("Cannot write file \"%1\". %2").arg(path, NoSpace);
    // What the file holds when it is not `expected`: how much of it is which text.
    const auto describe = [](const QByteArray &held, const QByteArray &expected, const QByteArray &written) {
        qsizetype same = 0;
        while (same < held.size() && same < expected.size() && held.at(same) == expected.at(same))
            ++same;
        qsizetype fresh = 0;
        while (fresh < held.size() && fresh < written.size() && held.at(fresh) == written.at(fresh))
            ++fresh;
        return QStringLiteral("%1 bytes held: the first %2 as expected, the first %3 of the new text")
            .arg(held.size()).arg(same).arg(fresh).toUtf8();
    };
    // The letter changes every round, going from b to z and then back to b, never to a, so each
    // write differs from what the file holds and a partial write shows.
    char letter = 'a';
    // Free space ranges from none to twice the file, including one page short of its size and
    // exactly its size.
    for (const qint64 leave : {qint64(0), qint64(size / 4), qint64(size / 2), qint64(size - 4096), qint64(size),
                               qint64(size + 64 * 1024), qint64(2 * size)}) {
        QVERIFY(disk.fill(leave));
        for (int round = 0; round < 4; ++round) {
            letter = letter == 'z' ? 'b' : char(letter + 1);
            // Odd rounds write the full size and even rounds a third of it, so a 65536-byte file
            // gets 21845 bytes, then 65536, and so on.
            const QByteArray bytes(round % 2 ? size : size / 3, letter);
            QByteArray result;
            QVERIFY2(user.run([&] { return writeResult(path, bytes); }, &result, folder), qPrintable(user.skipReason()));
            // Either outcome is allowed for a given amount of room. A refusal must give the
            // no-room message, and the file must hold exactly the last text that was written.
            if (result == "written")
                current = bytes;
            else
                QCOMPARE(QString::fromUtf8(result), noRoom);
            const QByteArray held = readFile(path);
            QVERIFY2(held == current, describe(held, current, bytes).constData());
        }
    }
    // With room again it is written, in place as before.
    const struct stat before = statOf(path);
    disk.release();
    const QByteArray bytes(size, 'z');
    QByteArray result;
    QVERIFY2(user.run([&] { return writeResult(path, bytes); }, &result, folder), qPrintable(user.skipReason()));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    QCOMPARE(result, QByteArray("written"));
    QVERIFY(readFile(path) == bytes);
    QCOMPARE(statOf(path).st_ino, before.st_ino);
}

// With 16 free blocks, 16 blocks and a byte rounds up to 17 and is refused, and so does 17 blocks
// less a byte. With 17 free blocks both fit.
void TestFileOps::copyOnWriteRoomCountsWholeBlocks_data()
{
    // The new contents: `blocks` whole blocks and `bytes` more (fewer when
    // negative), over as many old bytes.
    QTest::addColumn<int>("blocks");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("freeBlocks");
    QTest::addColumn<bool>("written");
    QTest::newRow("16 blocks and a byte, 16 free: refused") << 16 << 1 << 16 << false;
    QTest::newRow("17 blocks less a byte, 16 free: refused") << 17 << -1 << 16 << false;
    QTest::newRow("16 blocks and a byte, 17 free: written") << 16 << 1 << 17 << true;
    QTest::newRow("17 blocks, 17 free: written") << 17 << 0 << 17 << true;
}

void TestFileOps::copyOnWriteRoomCountsWholeBlocks()
{
    // A hard-linked file on btrfs is written in place, and every block it
    // writes takes a new one: the new contents, rounded up to whole blocks,
    // must fit in the free space. Short of that by less than one block of
    // contents, the write is refused and the old contents stay whole.
    QFETCH(int, blocks);
    QFETCH(int, bytes);
    QFETCH(int, freeBlocks);
    QFETCH(bool, written);
    testsupport::FullDisk disk(testsupport::FullDisk::Kind::CopyOnWrite, 128 * 1024 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.skipReason()));
    const qint64 block = disk.blockSize();
    QVERIFY(block > 0);
    const QString path = disk.path() + QStringLiteral("history.txt");
    // For example, with 4096-byte blocks, 16 blocks and 1 byte give 65537 bytes, which need 17
    // whole blocks.
    const QByteArray old(blocks * block + bytes, 'a');
    writeFile(path, old);
    // The second name makes the write go in place, which is the case the block count applies to.
    QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(disk.path() + QStringLiteral("link.txt")).constData()) == 0);
    const ino_t inode = statOf(path).st_ino;
    // Leaves exactly this many bytes free; on failure the message shows what was actually free.
    QVERIFY2(disk.fillExactly(freeBlocks * block), qPrintable(QString::number(disk.freeSpace())));

    // Same length as the old text, so only the rounding to whole blocks decides the outcome, not
    // growth.
    const QByteArray bytesNew(old.size(), 'b');
    const QByteArray result = writeResult(path, bytesNew);
    QCOMPARE(QString::fromUtf8(result),
             written ? QStringLiteral("written") : QStringLiteral("Cannot write file \"%1\". %2").arg(path, NoSpace));
    QVERIFY(readFile(path) == (written ? bytesNew : old));
    // Both names must show the same text, whether the write happened or not.
    QVERIFY(readFile(disk.path() + QStringLiteral("link.txt")) == (written ? bytesNew : old));
    QCOMPARE(statOf(path).st_ino, inode);
}

// 40 links deep is accepted and 41 refused, matching what the system's own open does, which the
// test checks below.
void TestFileOps::linkChains_data()
{
    QTest::addColumn<int>("links");   // in a row, each naming the next
    QTest::addColumn<bool>("circle"); // the last names the first
    QTest::addColumn<bool>("exists"); // the file at the end
    QTest::addColumn<bool>("written");

    QTest::newRow("two links in a circle: refused") << 2 << true << false << false;
    QTest::newRow("40 links to a file: as deep as the system goes") << 40 << false << true << true;
    QTest::newRow("40 links to a file not made yet: made") << 40 << false << false << true;
    QTest::newRow("41 links to a file: refused") << 41 << false << true << false;
    QTest::newRow("41 links to a file not made yet: refused") << 41 << false << false << false;
}

void TestFileOps::linkChains()
{
    // The writer follows links exactly as far as opening the path would.
    // Refused, the links stay and nothing is made.
    QFETCH(int, links);
    QFETCH(bool, circle);
    QFETCH(bool, exists);
    QFETCH(bool, written);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto linkName = [](int i) { return QByteArray("link") + QByteArray::number(i); };
    for (int i = 1; i <= links; ++i) {
        // Link i names link i+1; the last one names history.txt, or link1 when it closes a circle.
        const QByteArray target = i < links ? linkName(i + 1) : circle ? linkName(1) : QByteArray("history.txt");
        QVERIFY(::symlink(target.constData(), QFile::encodeName(dir.filePath(QString::fromLatin1(linkName(i)))).constData()) == 0);
    }
    const QString file = dir.filePath(QStringLiteral("history.txt"));
    if (exists)
        writeFile(file, Longer);
    const QString path = dir.filePath(QStringLiteral("link1"));
    // The new text when written, the old Longer when it existed and the write was refused, and
    // nothing otherwise.
    const QByteArray expected = written ? TwoLines : exists ? Longer : QByteArray();

    QString error;
    QCOMPARE(platform::writeFileReplacing(path, TwoLines, &error), written);
    // What the system makes of the same path.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    // A read-only open must succeed exactly when the writer wrote, so the writer's link limit
    // matches the system's.
    QCOMPARE(fd >= 0, written);
    if (fd >= 0)
        ::close(fd);
    if (!written)
        QCOMPARE(error, QStringLiteral("Cannot create file \"%1\". %2").arg(path, QString::fromLocal8Bit(strerror(ELOOP))));
    QCOMPARE(QFile::exists(file), written || exists);
    if (written || exists)
        QCOMPARE(readFile(file), expected);
    for (int i = 1; i <= links; ++i)
        QVERIFY(QFileInfo(dir.filePath(QString::fromLatin1(linkName(i)))).isSymLink());
    // Counts every entry, the links included: the links plus the file if there is one, so no
    // temporary was left.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size(),
             links + ((written || exists) ? 1 : 0));
}

// A missing folder fails with ENOENT and a folder as the target fails with EISDIR, both as create
// errors, and the folder stays a folder.
void TestFileOps::writeIntoFolderOrMissingFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString error;
    const QString missing = dir.filePath(QStringLiteral("no such folder/history.txt"));
    QVERIFY(!platform::writeFileReplacing(missing, TwoLines, &error));
    QCOMPARE(error, QStringLiteral("Cannot create file \"%1\". %2").arg(missing, QString::fromLocal8Bit(strerror(ENOENT))));

    const QString folder = dir.filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(!platform::writeFileReplacing(folder, TwoLines, &error));
    QCOMPARE(error, QStringLiteral("Cannot create file \"%1\". %2").arg(folder, QString::fromLocal8Bit(strerror(EISDIR))));
    QVERIFY(QFileInfo(folder).isDir());
}

// Sizes include an odd size just over 5 MB over an older copy twice as long that must leave no
// tail, one over a much shorter copy, one with no target at all, and an empty source over 1 KB.
void TestFileOps::copyReplacesWholeFile_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<qsizetype>("oldSize"); // -1: no target yet
    QTest::newRow("launcher-sized program over a longer older copy") << qsizetype(5 * 1024 * 1024 + 4) << qsizetype(10 * 1024 * 1024);
    QTest::newRow("program over a shorter older copy") << qsizetype(64 * 1024) << qsizetype(16);
    QTest::newRow("new target") << qsizetype(64 * 1024) << qsizetype(-1);
    QTest::newRow("empty file") << qsizetype(0) << qsizetype(1024);
}

void TestFileOps::copyReplacesWholeFile()
{
    QFETCH(qsizetype, size);
    QFETCH(qsizetype, oldSize);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("halvern.exe"));
    const QString target = dir.filePath(QStringLiteral("halvern_org.exe"));
    const QByteArray bytes = randomBytes(size);
    writeFile(source, bytes);
    // The source is 0755 and the old target 0600, so the copy must take the source's mode rather
    // than keep the target's.
    QVERIFY(::chmod(QFile::encodeName(source).constData(), 0755) == 0);
    if (oldSize >= 0) {
        writeFile(target, QByteArray(oldSize, 'o'));
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0600) == 0);
    }

    QString error;
    QVERIFY2(platform::copyFileReplacing(source, target, &error), qPrintable(error));
    QCOMPARE(readFile(target), bytes);
    // The run copy is a program like its source.
    QCOMPARE(modeOf(target), 0755);
    // Just the source and the target remain, with no temporary left.
    QCOMPARE(namesIn(dir.path()).size(), 2);
}

void TestFileOps::copyOfOrOverASpecialFile_data()
{
    QTest::addColumn<QString>("side"); // which one is no regular file
    QTest::addColumn<QString>("kind");
    // Two of the source kinds reach a non-regular file only through a symbolic link.
    for (const QString &kind : {QStringLiteral("pipe"), QStringLiteral("link to a pipe"), QStringLiteral("link to /dev/zero"),
                                QStringLiteral("socket")})
        QTest::addRow("source is a %s", qPrintable(kind)) << QStringLiteral("source") << kind;
    // A link of the target's name is replaced, as always, and what it names stays.
    for (const QString &kind : {QStringLiteral("pipe"), QStringLiteral("socket")})
        QTest::addRow("target is a %s", qPrintable(kind)) << QStringLiteral("target") << kind;
}

// A named pipe, a socket or a device as the source or the target of a copy
// is refused at once: nothing waits for a pipe's writer or reads a device
// without end, and nothing takes the target's place.
void TestFileOps::copyOfOrOverASpecialFile()
{
    QFETCH(QString, side);
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("halvern.exe"));
    const QString target = dir.filePath(QStringLiteral("halvern_org.exe"));
    // Only one side is special. For the target side a regular source is written, so only the
    // target can cause the refusal.
    const QString special = side == QLatin1String("source") ? source : target;
    QVERIFY(testsupport::makeSpecialFile(special, kind));
    if (side == QLatin1String("target"))
        writeFile(source, "the launcher");
    const QString before = testsupport::entryKind(special);
    const QStringList names = namesIn(dir.path());
    // For a plain pipe the pipe itself is watched; for the other kinds the name with ".pipe"
    // appended is. The copy has 5 seconds, and fired() afterwards tells whether it had to be freed
    // from waiting.
    testsupport::PipeUnblocker unblocker(kind == QLatin1String("pipe") ? special : special + QStringLiteral(".pipe"),
                                         std::chrono::seconds(5));

    QString error;
    QVERIFY(!platform::copyFileReplacing(source, target, &error));

    unblocker.stop();
    QVERIFY2(!unblocker.fired(), "the copy waited on the pipe");
    // Compared whole to the constant, so no path is wrapped around this error.
    QCOMPARE(error, platform::NotARegularFile);
    // The special entry keeps its kind, so the target was not replaced.
    QCOMPARE(testsupport::entryKind(special), before);
    QCOMPARE(namesIn(dir.path()), names);
}

void TestFileOps::copyOnFullDisk()
{
    testsupport::FullDisk disk;
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.skipReason()));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("halvern.exe"));
    const QString target = disk.path() + QStringLiteral("halvern_org.exe");
    // Even the shorter source fails on a full disk, so the copy does not reuse the target's own
    // blocks.
    for (const QByteArray &bytes : {Shorter, Longer}) {
        writeFile(source, bytes);
        writeFile(target, TwoLines);
        QVERIFY(disk.fill());
        QString error;
        QVERIFY(!platform::copyFileReplacing(source, target, &error));
        // Unlike writeFileReplacing, the copy's no-room error is the bare ENOSPC text with no
        // path.
        QCOMPARE(error, NoSpace);
        QCOMPARE(readFile(target), TwoLines);
        QCOMPARE(namesIn(disk.path()), QStringList{QStringLiteral("halvern_org.exe")});
        // Room is given back before the next round so the target can be written again.
        disk.release();
    }
}

void TestFileOps::sameCopy_data()
{
    QTest::addColumn<QString>("copyKind");
    QTest::addColumn<bool>("same");
    QTest::newRow("copied, nothing changed since") << QStringLiteral("copy") << true;
    QTest::newRow("source rewritten since, same size and time") << QStringLiteral("source rewritten") << false;
    QTest::newRow("copy rewritten since, same size") << QStringLiteral("copy rewritten") << false;
    QTest::newRow("copy no longer a program") << QStringLiteral("mode 0644") << false;
    // What a crash can leave of a copy that was not yet written back.
    QTest::newRow("copy zero-filled since, size, mode and times kept") << QStringLiteral("zero-filled") << false;
    QTest::newRow("copy's last byte lost since, times kept") << QStringLiteral("last byte changed") << false;
    QTest::newRow("the same bytes written apart") << QStringLiteral("written") << false;
    QTest::newRow("a link to the source") << QStringLiteral("symlink") << false;
    QTest::newRow("the source under another name") << QStringLiteral("hard link") << false;
    QTest::newRow("missing") << QStringLiteral("missing") << false;
}

// A run copy that copyFileReplacing made of the launcher as it is now is
// kept; any change to either since, or a file that is no such copy, is not
// taken for one.
void TestFileOps::sameCopy()
{
    QFETCH(QString, copyKind);
    QFETCH(bool, same);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("halvern.exe"));
    const QString copy = dir.filePath(QStringLiteral("halvern_org.exe"));
    const QByteArray program = randomBytes(64 * 1024);
    writeFile(source, program);
    QVERIFY(::chmod(QFile::encodeName(source).constData(), 0755) == 0);
    // Change times are kept to the clock tick: the copy comes a tick later, as it does in use.
    QThread::msleep(30);
    const auto setTime = [](const QString &path, const struct stat &like) {
        // UTIME_OMIT leaves the access time alone, and the modification time is set back to the
        // earlier one, so a rewrite shows no change in time.
        const timespec times[2] = {{0, UTIME_OMIT}, like.st_mtim};
        return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
    };
    QString error;
    if (copyKind == QLatin1String("symlink")) {
        QVERIFY(QFile::link(source, copy));
    } else if (copyKind == QLatin1String("hard link")) {
        QVERIFY(::link(QFile::encodeName(source).constData(), QFile::encodeName(copy).constData()) == 0);
    } else if (copyKind == QLatin1String("written")) {
        writeFile(copy, program);
        QVERIFY(::chmod(QFile::encodeName(copy).constData(), 0755) == 0);
    } else if (copyKind != QLatin1String("missing")) {
        QVERIFY2(platform::copyFileReplacing(source, copy, &error, platform::Flush::Later), qPrintable(error));
        // The copy carries the source's modification time down to the nanosecond.
        QCOMPARE(statOf(copy).st_mtim.tv_nsec, statOf(source).st_mtim.tv_nsec);
        QThread::msleep(30);
        QByteArray other = program;
        // Flipping the lowest bit of the last byte changes the content but not the size.
        other.back() = char(other.back() ^ 1);
        if (copyKind == QLatin1String("source rewritten")) {
            const struct stat before = statOf(source);
            writeFile(source, other);
            // The source's size and modification time match those at copying, so only its content
            // tells the rewrite apart.
            QVERIFY(setTime(source, before));
        } else if (copyKind == QLatin1String("copy rewritten")) {
            writeFile(copy, other);
        } else if (copyKind == QLatin1String("mode 0644")) {
            QVERIFY(::chmod(QFile::encodeName(copy).constData(), 0644) == 0);
        } else if (copyKind == QLatin1String("zero-filled") || copyKind == QLatin1String("last byte changed")) {
            const struct stat before = statOf(copy);
            // Size, mode and times are all kept, so only the bytes, all zero or one of them
            // different, show the change.
            writeFile(copy, copyKind == QLatin1String("zero-filled") ? QByteArray(program.size(), '\0') : other);
            QVERIFY(setTime(copy, before));
            QCOMPARE(statOf(copy).st_size, before.st_size);
            QCOMPARE(statOf(copy).st_mode, before.st_mode);
        }
    }
    // Only the untouched copy counts. A byte-identical file written separately, a link, or the
    // same inode under a second name does not.
    QCOMPARE(platform::isSameCopy(source, copy), same);
}

void TestFileOps::pathBytesKept_data()
{
    // Row names say which kind of byte sequence each is; several are not valid UTF-8.
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("CP932 from a Windows archive") << QByteArray("\x90\xbb\x95\x69");
    QTest::newRow("UTF-8") << QByteArray("\xe8\xa3\xbd\xe5\x93\x81");
    QTest::newRow("a cut-off UTF-8 sequence") << QByteArray("a\xe8\xa3");
    QTest::newRow("an overlong slash") << QByteArray("\xc0\xaf");
    QTest::newRow("an encoded surrogate") << QByteArray("\xed\xb2\x90");
    QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80");
    QTest::newRow("a four-byte character") << QByteArray("\xf0\x9f\x93\x81");
}

// A folder name that is no UTF-8 names its folder through every operation;
// valid UTF-8 reads as Qt reads it.
void TestFileOps::pathBytesKept()
{
    QFETCH(QByteArray, name);
    // Any byte name must decode to a QString that encodes back to the very same bytes.
    const QString decoded = platform::decodePath(name);
    QCOMPARE(platform::encodePath(decoded), name);
    const QString utf8 = QString::fromUtf8(name);
    // Where the bytes are valid UTF-8, which decoding and re-encoding proves, the decoded text
    // must equal Qt's own UTF-8 reading.
    if (utf8.toUtf8() == name)
        QCOMPARE(decoded, utf8);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Built as bytes and then decoded, so the odd name reaches each call only through decodePath's
    // conversion.
    const QByteArray folder = QFile::encodeName(dir.path()) + '/' + name;
    const QString path = platform::decodePath(folder) + QStringLiteral("/sub/");
    // Makes both the odd-named folder and sub in one call.
    QVERIFY(platform::forceDirectories(path));
    QVERIFY(platform::directoryExists(path));
    QString error;
    QVERIFY2(platform::writeFileReplacing(path + QStringLiteral("a.txt"), "one\r\n", &error), qPrintable(error));
    QVERIFY2(platform::copyFileReplacing(path + QStringLiteral("a.txt"), path + QStringLiteral("b.txt"), &error), qPrintable(error));
    QCOMPARE(platform::readTextLines(path + QStringLiteral("b.txt")), QStringList{QStringLiteral("one")});
    QVERIFY(platform::fileExists(path + QStringLiteral("b.txt")));
    QVERIFY(platform::deleteFile(path + QStringLiteral("b.txt")));
    QVERIFY(!platform::fileExists(path + QStringLiteral("b.txt")));
    // What the system names the folder by: the same bytes.
    struct stat st {};
    // The file made through the decoded path is found under the original byte name.
    QCOMPARE(::stat((folder + "/sub/a.txt").constData(), &st), 0);
    // Removed by raw bytes; each step succeeding shows the names on disk are exactly these bytes.
    QVERIFY(::unlink((folder + "/sub/a.txt").constData()) == 0 && ::rmdir((folder + "/sub").constData()) == 0
            && ::rmdir(folder.constData()) == 0);
}

// Only a core application object is made, since no GUI is needed.
QTEST_GUILESS_MAIN(TestFileOps)
#include "tst_fileops.moc"
