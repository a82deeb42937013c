/*
 * Tests the CCommonLog singleton. Each case starts from an empty temporary folder, with the log
 * pointed at its "app/" subfolder, writes through getInstance(), and checks the bytes on disk and
 * the message boxes recorded by a ScriptedMessageBox installed for the whole run. A line is
 * expected as "[yyyy/MM/dd HH:mm:ss] text" ended by CRLF, appended to an existing file in that
 * file's own encoding and BOM. A failing write must return false, leave the file as it was and
 * show exactly one box naming the file. Because the log is one shared instance, init() resets its
 * file name and folder before every case, so a case that changes them does not carry into the
 * next.
 */
#include <updater/CCommonLog.h>

#include <platform/Application.h>
#include <platform/ScriptedMessageBox.h>
#include <platform/TextFile.h>
#include <tests/support/FullDisk.h>
#include <tests/support/NonRegularFiles.h>
#include <tests/support/TestSupport.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

namespace {
const QString LogName = QStringLiteral("nimbrel_errorlog.txt");
// Matches the 22-character prefix at a line's start: "[" plus 10 date characters, a blank, 8 time
// characters, "]" and a blank. loneSurrogatesAreShown cuts the text after it with mid(22).
const QRegularExpression StampedLine(QStringLiteral(R"(^\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\] )"));
}

class TestCCommonLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void oneInstance();
    void writeBeforeSetUpDoesNothing_data();
    void writeBeforeSetUpDoesNothing();
    void firstWriteCreatesLaterWritesAppendOneLine();
    void emptyTextWritesStampAndBlank();
    void linesOfOneSecondKeepCallOrder();
    void keepsEncodingAndBom_data();
    void keepsEncodingAndBom();
    void folderAndNameJoinDirectly();
    void setDirCreatesFolderChain();
    void unwritableFileShowsBoxAndReturnsFalse_data();
    void unwritableFileShowsBoxAndReturnsFalse();
    void fullDiskKeepsTheLogAndShowsWhy();
    void specialFileInTheLogsPlace_data();
    void specialFileInTheLogsPlace();
    void loneSurrogatesAreShown_data();
    void loneSurrogatesAreShown();

private:
    // The trailing slash is needed because the log joins folder and file name without adding a
    // separator, as folderAndNameJoinDirectly shows.
    QString dir() const { return m_dir.path() + QStringLiteral("/app/"); }
    QString path() const { return dir() + LogName; }
    QStringList lines() const;

    QTemporaryDir m_dir;
    // Installed once in initTestCase and cleared in init, so count() and last() only ever see the
    // boxes of the current case.
    platform::ScriptedMessageBox m_boxes;
};

void TestCCommonLog::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Every box the log shows is recorded here rather than shown, so the failing cases can count
    // and read them; the service is removed again in cleanupTestCase.
    platform::setMessageBoxService(&m_boxes);
}

void TestCCommonLog::cleanupTestCase()
{
    platform::setMessageBoxService(nullptr);
}

void TestCCommonLog::init()
{
    m_boxes.clear();
    // Removing and recreating the root gives every case an empty tree. The "app/" folder itself is
    // made by setDir below, and the QVERIFY also checks that setDir succeeds.
    QDir(m_dir.path()).removeRecursively();
    QDir().mkpath(m_dir.path());
    // The log is one shared instance, so a name or folder a previous case changed (empty, "/logs",
    // a folder under a file) is set back here before each case.
    auto log = CCommonLog::getInstance();
    log->setFileName(LogName);
    QVERIFY(log->setDir(dir()));
}

QStringList TestCCommonLog::lines() const
{
    // The log ends every line with CRLF, so splitting leaves one empty item after the last line;
    // dropping it keeps only real lines. For example, "a\r\nb\r\n" gives ["a","b"].
    QStringList result = QString::fromUtf8(testsupport::readFile(path())).split(QStringLiteral("\r\n"));
    if (result.last().isEmpty())
        result.removeLast();
    return result;
}

void TestCCommonLog::oneInstance()
{
    auto first = CCommonLog::getInstance();
    auto second = CCommonLog::getInstance();
    // Both calls yield the same object, and the file name set in init is seen through the second,
    // so the state belongs to the one instance.
    QCOMPARE(first.get(), second.get());
    QCOMPARE(second->getFileName(), LogName);
}

void TestCCommonLog::writeBeforeSetUpDoesNothing_data()
{
    QTest::addColumn<bool>("withName");
    QTest::addColumn<bool>("withDir");
    QTest::newRow("no file name") << false << true;
    QTest::newRow("no folder") << true << false;
    QTest::newRow("neither") << false << false;
}

void TestCCommonLog::writeBeforeSetUpDoesNothing()
{
    QFETCH(bool, withName);
    QFETCH(bool, withDir);
    auto log = CCommonLog::getInstance();
    // An empty file name or an empty folder counts as not set up. write must then return false
    // without creating any file and without showing a box.
    log->setFileName(withName ? LogName : QString());
    if (!withDir)
        log->setDir(QString());
    QVERIFY(!log->write(QStringLiteral("text")));
    QVERIFY(!QFile::exists(path()));
    // Also checks that no file of any other name appears, such as one named after the folder
    // alone.
    QVERIFY(QDir(dir()).entryList(QDir::Files).isEmpty());
    QCOMPARE(m_boxes.count(), 0);
}

void TestCCommonLog::firstWriteCreatesLaterWritesAppendOneLine()
{
    const QDateTime before = QDateTime::currentDateTime();
    QVERIFY(CCommonLog::getInstance()->write(QStringLiteral("first")));
    const QByteArray afterFirst = testsupport::readFile(path());
    QVERIFY(afterFirst.endsWith(" first\r\n"));
    QCOMPARE(afterFirst.count('\n'), 1);
    // The 19 bytes after "[" hold the stamp, e.g. "2024/01/01 00:00:00".
    const QDateTime stamp = QDateTime::fromString(QString::fromUtf8(afterFirst.mid(1, 19)), QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    QVERIFY(stamp.isValid());
    // The stamp has whole seconds, so the lower bound drops the milliseconds of before: a start at
    // 12:00:00.700 still accepts a stamp of 12:00:00.
    QVERIFY(stamp >= before.addMSecs(-before.time().msec()) && stamp <= QDateTime::currentDateTime());

    QVERIFY(CCommonLog::getInstance()->write(QStringLiteral("second line")));
    const QByteArray afterSecond = testsupport::readFile(path());
    // The second write only appends: every earlier byte stays where it was.
    QVERIFY(afterSecond.startsWith(afterFirst));
    const QByteArray added = afterSecond.mid(afterFirst.size());
    QVERIFY(QString::fromUtf8(added).contains(StampedLine));
    QVERIFY(added.endsWith("] second line\r\n"));
    QCOMPARE(added.count('\n'), 1);
    QCOMPARE(m_boxes.count(), 0);
}

void TestCCommonLog::emptyTextWritesStampAndBlank()
{
    QVERIFY(CCommonLog::getInstance()->write(QString()));
    const QByteArray bytes = testsupport::readFile(path());
    // Empty text still yields the 22-character stamp and CRLF, 24 bytes in all; the date in the
    // sample string only supplies its length.
    QCOMPARE(bytes.size(), qsizetype(QByteArray("[2024/01/01 00:00:00] \r\n").size()));
    QVERIFY(bytes.endsWith("] \r\n"));
}

void TestCCommonLog::linesOfOneSecondKeepCallOrder()
{
    auto log = CCommonLog::getInstance();
    // Five writes usually fall within one second, so their order in the file can only come from
    // the call order, not from the stamps.
    for (int i = 0; i < 5; ++i)
        QVERIFY(log->write(QStringLiteral("line %1").arg(i)));
    const QStringList all = lines();
    QCOMPARE(all.size(), 5);
    for (int i = 0; i < 5; ++i)
        QVERIFY(all.at(i).endsWith(QStringLiteral("] line %1").arg(i)));
}

void TestCCommonLog::keepsEncodingAndBom_data()
{
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("bom");
    QTest::addColumn<bool>("lastLineEnded");

    QTest::newRow("UTF-8 with BOM") << int(platform::TextEncoding::Utf8) << true << true;
    QTest::newRow("UTF-8 without BOM, last line unended") << int(platform::TextEncoding::Utf8) << false << false;
    QTest::newRow("UTF-16 LE with BOM") << int(platform::TextEncoding::Utf16LE) << true << true;
    QTest::newRow("CP932") << int(platform::TextEncoding::Cp932) << false << true;
}

void TestCCommonLog::keepsEncodingAndBom()
{
    QFETCH(int, encoding);
    QFETCH(bool, bom);
    QFETCH(bool, lastLineEnded);
    const auto textEncoding = platform::TextEncoding(encoding);
    // Two earlier lines with non-ASCII text, so that each encoding gives different bytes; one row
    // leaves the second line unended.
    const QString earlier = QStringLiteral("[2020/02/02 02:02:02] 以前の行\r\n[2020/02/02 02:02:03] 二行目");
    testsupport::writeFile(path(), platform::encodeText(earlier + (lastLineEnded ? QStringLiteral("\r\n") : QString()), textEncoding, bom));

    QVERIFY(CCommonLog::getInstance()->write(QStringLiteral("ダウンロード失敗")));
    const platform::DecodedText decoded = platform::readTextFile(path());
    // The file must still decode with the same encoding and BOM, so the new line was appended in
    // the file's existing encoding.
    QCOMPARE(int(decoded.encoding), encoding);
    QCOMPARE(decoded.bom, bom);
    const QStringList all = decoded.text.split(QStringLiteral("\r\n"));
    // Four items: a missing final CRLF on the earlier text was supplied before the new line, so
    // the old second line and the new line stay apart, and the new line's CRLF leaves an empty
    // last item.
    QCOMPARE(all.size(), 4); // three lines, each ended
    QCOMPARE(all.at(0) + QStringLiteral("\r\n") + all.at(1), earlier);
    QVERIFY(all.at(2).endsWith(QStringLiteral("] ダウンロード失敗")));
    QVERIFY(all.at(3).isEmpty());
}

void TestCCommonLog::folderAndNameJoinDirectly()
{
    auto log = CCommonLog::getInstance();
    const QString folder = m_dir.path() + QStringLiteral("/logs");
    QVERIFY(log->setDir(folder));
    QVERIFY(log->write(QStringLiteral("x")));
    // With no trailing slash on "/logs", the file lands beside the folder as
    // "…/logsnimbrel_errorlog.txt", because no separator is added.
    QVERIFY(QFile::exists(folder + LogName));
    QVERIFY(!QFile::exists(folder + QStringLiteral("/") + LogName));
}

void TestCCommonLog::setDirCreatesFolderChain()
{
    auto log = CCommonLog::getInstance();
    // A chain of three levels that do not yet exist, one holding a blank, is made by one call; a
    // second call on the existing chain also returns true.
    const QString chain = m_dir.path() + QStringLiteral("/a b/c/d/");
    QVERIFY(log->setDir(chain));
    QVERIFY(QFileInfo(chain).isDir());
    QVERIFY(log->setDir(chain)); // existing folder

    testsupport::writeFile(m_dir.path() + QStringLiteral("/plain"), "file");
    // A folder under a regular file cannot be made: setDir returns false but still keeps the given
    // path, as getDir shows.
    QVERIFY(!log->setDir(m_dir.path() + QStringLiteral("/plain/sub/")));
    QCOMPARE(log->getDir(), m_dir.path() + QStringLiteral("/plain/sub/"));
}

void TestCCommonLog::unwritableFileShowsBoxAndReturnsFalse_data()
{
    QTest::addColumn<bool>("folderUnderFile");
    QTest::newRow("log path is a folder") << false;
    QTest::newRow("folder could not be created") << true;
}

void TestCCommonLog::unwritableFileShowsBoxAndReturnsFalse()
{
    QFETCH(bool, folderUnderFile);
    auto log = CCommonLog::getInstance();
    QString logFile;
    if (folderUnderFile) {
        testsupport::writeFile(m_dir.path() + QStringLiteral("/plain"), "file");
        // The false result of setDir is ignored here; the box is expected when write runs.
        log->setDir(m_dir.path() + QStringLiteral("/plain/sub/"));
        logFile = m_dir.path() + QStringLiteral("/plain/sub/") + LogName;
    } else {
        // mkpath on the log's own path makes a folder where the file should be, so opening it for
        // writing fails.
        QVERIFY(QDir().mkpath(path()));
        logFile = path();
    }
    QVERIFY(!log->write(QStringLiteral("lost")));
    QCOMPARE(m_boxes.count(), 1);
    // The box names the full file path, and its caption is the application's title.
    QVERIFY2(m_boxes.last().text.contains(logFile), qPrintable(m_boxes.last().text));
    QCOMPARE(m_boxes.last().caption, platform::Application::instance()->title());
}

void TestCCommonLog::fullDiskKeepsTheLogAndShowsWhy()
{
    // FullDisk gives a folder on a filesystem the test can fill and free again; the case is
    // skipped where it cannot be mounted.
    testsupport::FullDisk disk;
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.skipReason()));
    auto log = CCommonLog::getInstance();
    QVERIFY(log->setDir(disk.path()));
    const QString logFile = disk.path() + LogName;
    QVERIFY(log->write(QStringLiteral("TDownloadForm::Download() -> http://127.0.0.1/a is first")));
    QVERIFY(log->write(QStringLiteral("TDownloadForm::Download() -> http://127.0.0.1/b is second")));
    // The two lines written while there is room are the reference for the checks after the disk is
    // filled.
    const QByteArray twoLines = testsupport::readFile(logFile);
    QCOMPARE(twoLines.count('\n'), 2);

    QVERIFY(disk.fill());
    QVERIFY(!log->write(QStringLiteral("TMainForm::CheckNextProduct() -> http://127.0.0.1/c is lost")));
    // On ENOSPC the file stays byte for byte as before: no partial line is appended.
    QCOMPARE(testsupport::readFile(logFile), twoLines);
    QCOMPARE(m_boxes.count(), 1);
    // The box text is "Cannot write file" with the quoted path, followed by the system's message
    // for ENOSPC.
    QCOMPARE(m_boxes.last().text,
             QStringLiteral("Cannot write file \"%1\". %2").arg(logFile, QString::fromLocal8Bit(strerror(ENOSPC))));
    // Nothing half-written beside it.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files), QStringList{LogName});

    disk.release();
    // Once space is freed, the same instance writes again, after the two earlier lines.
    QVERIFY(log->write(QStringLiteral("third")));
    const QByteArray threeLines = testsupport::readFile(logFile);
    QVERIFY(threeLines.startsWith(twoLines));
    QVERIFY(threeLines.endsWith("] third\r\n"));
}

void TestCCommonLog::specialFileInTheLogsPlace_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << QStringLiteral("pipe");
    QTest::newRow("link to a named pipe") << QStringLiteral("link to a pipe");
    QTest::newRow("link to /dev/zero") << QStringLiteral("link to /dev/zero");
    QTest::newRow("socket") << QStringLiteral("socket");
}

// A named pipe, a socket or a device of the log's name is no log: the line is
// lost and the box says why, at once (no wait for a pipe's writer, no device
// read without end), and the entry stays what it was.
void TestCCommonLog::specialFileInTheLogsPlace()
{
    QFETCH(QString, kind);
    // makeSpecialFile puts an entry of the row's kind at the log's path; entryKind records it, so
    // the test can check afterwards that it is unchanged.
    QVERIFY(testsupport::makeSpecialFile(path(), kind));
    const QString before = testsupport::entryKind(path());
    // The unblocker is given the pipe at the log's path, or the ".pipe" path beside it for the
    // other rows, with a 5-second limit. fired() afterwards is taken as proof that the log waited
    // on the pipe.
    testsupport::PipeUnblocker unblocker(kind == QLatin1String("pipe") ? path() : path() + QStringLiteral(".pipe"),
                                         std::chrono::seconds(5));

    QVERIFY(!CCommonLog::getInstance()->write(QStringLiteral("lost")));

    unblocker.stop();
    QVERIFY2(!unblocker.fired(), "the log waited for a writer on the pipe");
    QCOMPARE(m_boxes.count(), 1);
    QCOMPARE(m_boxes.last().text, QStringLiteral("Cannot open file \"%1\". Not a regular file").arg(path()));
    QCOMPARE(testsupport::entryKind(path()), before);
    // Only the special entry remains, plus the pipe the link points at in the "link to a pipe"
    // row, so the log made no file of its own beside it.
    QCOMPARE(QDir(dir()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot).size(),
             kind == QLatin1String("link to a pipe") ? 2 : 1);
}

void TestCCommonLog::loneSurrogatesAreShown_data()
{
    QTest::addColumn<int>("encoding"); // of a log written before; -1: a new log
    QTest::addColumn<QString>("pair");  // a character beyond the BMP in the text, which stays one
    // U+1F600 is a surrogate pair in UTF-16 and must stay one character in the line. The CP932 row
    // leaves it out.
    const QString pair = QStringLiteral("\U0001F600");
    QTest::newRow("new log") << -1 << pair;
    QTest::newRow("UTF-16 LE log, which could carry them") << int(platform::TextEncoding::Utf16LE) << pair;
    QTest::newRow("CP932 log") << int(platform::TextEncoding::Cp932) << QString();
}

// A refused name from a version file may hold lone surrogates: the line says
// which units they were, where UTF-8 or the code page would write "?".
void TestCCommonLog::loneSurrogatesAreShown()
{
    QFETCH(int, encoding);
    QFETCH(QString, pair);
    if (encoding >= 0) {
        const auto textEncoding = platform::TextEncoding(encoding);
        // A BOM is written for the UTF-16 LE log and none for the CP932 one.
        testsupport::writeFile(path(), platform::encodeText(QStringLiteral("[2020/02/02 02:02:02] 以前の行\r\n"), textEncoding,
                                                            textEncoding != platform::TextEncoding::Cp932));
    }
    const QString name = QStringLiteral("zorvi") + QChar(0xDCE2) + QChar(0xDC84) + QChar(0xDCAA) + QStringLiteral("_verup") + QChar(0xD800)
        + pair + QChar(0xDBFF);

    QVERIFY(CCommonLog::getInstance()->write(QStringLiteral("refused: \"%1.exe\"").arg(name)));
    const QString last = platform::readTextFile(path()).text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).last();
    QVERIFY2(last.contains(StampedLine), qPrintable(last));
    // mid(22) drops the stamp and its blank, leaving only the text that was written.
    QCOMPARE(last.mid(22), QStringLiteral("refused: \"zorvi\\uDCE2\\uDC84\\uDCAA_verup\\uD800%1\\uDBFF.exe\"").arg(pair));
}

QTEST_MAIN(TestCCommonLog)
#include "tst_ccommonlog.moc"
