// Text decoding, line splitting and the INI reading rules.
#include <platform/Exception.h>
#include <platform/IniFile.h>
#include <platform/TextFile.h>
#include <tests/support/NonRegularFiles.h>
#include <tests/support/TestSupport.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace platform;

class TestTextFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decode_data();
    void decode();
    void encodeKeepsBom_data();
    void encodeKeepsBom();
    void roundTrip_data();
    void roundTrip();
    void splitLines_data();
    void splitLines();
    void readMissingAndUnreadable();
    void onlyARegularFileIsRead_data();
    void onlyARegularFileIsRead();
    void iniRules_data();
    void iniRules();
    void iniMissingFileIsEmpty();
};

// Each row gives raw file bytes and what decodeText must report for them: the text, the encoding
// it detected and whether a leading mark was found and removed.
void TestTextFile::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("bom");

    const QString japanese = QStringLiteral("テスト");
    QTest::newRow("utf8 with bom") << QByteArray("\xEF\xBB\xBF") + japanese.toUtf8() << japanese << int(TextEncoding::Utf8) << true;
    QTest::newRow("utf8 without bom") << japanese.toUtf8() << japanese << int(TextEncoding::Utf8) << false;
    QTest::newRow("utf16le bom") << QByteArray("\xFF\xFE\x46\x30", 4) << QStringLiteral("\u3046") << int(TextEncoding::Utf16LE) << true;
    QTest::newRow("utf16be bom") << QByteArray("\xFE\xFF\x30\x46", 4) << QStringLiteral("\u3046") << int(TextEncoding::Utf16BE) << true;
    // Bytes that are not valid UTF-8 are read as CP932, which carries no mark.
    QTest::newRow("cp932 when not utf8") << QByteArray("\x83\x65\x83\x58\x83\x67") << japanese << int(TextEncoding::Cp932) << false;
    QTest::newRow("cp932 half-width kana") << QByteArray("\xB1") << QStringLiteral("\uFF71") << int(TextEncoding::Cp932) << false;
    // Pure ASCII is valid UTF-8, so it is reported as UTF-8 without a mark, not as CP932.
    QTest::newRow("ascii is utf8") << QByteArray("ver=1.0") << QStringLiteral("ver=1.0") << int(TextEncoding::Utf8) << false;
    // With no bytes, the result is a null text in UTF-8 without a mark, the same as a plain UTF-8
    // file.
    QTest::newRow("empty") << QByteArray() << QString() << int(TextEncoding::Utf8) << false;
    // Only the first mark is the file's: a second one is the text's first character.
    QTest::newRow("utf8 mark, then U+FEFF of the text") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "a") << QStringLiteral("\uFEFFa") << int(TextEncoding::Utf8) << true;
    // The same single-strip rule for UTF-16: after the first mark, the second pair of bytes is
    // decoded as text.
    QTest::newRow("utf16le mark, then U+FEFF of the text") << QByteArray("\xFF\xFE\xFF\xFE\x41\x00", 6) << QStringLiteral("\uFEFFA") << int(TextEncoding::Utf16LE) << true;
    QTest::newRow("utf16be mark, then U+FEFF of the text") << QByteArray("\xFE\xFF\xFE\xFF\x00\x41", 6) << QStringLiteral("\uFEFFA") << int(TextEncoding::Utf16BE) << true;
}

void TestTextFile::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(int, encoding);
    QFETCH(bool, bom);
    const DecodedText decoded = decodeText(bytes);
    QCOMPARE(decoded.text, text);
    QCOMPARE(int(decoded.encoding), encoding);
    QCOMPARE(decoded.bom, bom);
}

// Each row's bytes must come back unchanged from encodeText when it is given their own decoding,
// so the encoding and the presence or absence of a mark both survive a load and save.
void TestTextFile::encodeKeepsBom_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("utf8 bom") << QByteArray("\xEF\xBB\xBF[a]\r\n\xE3\x81\x82");
    QTest::newRow("utf16le bom") << QByteArray("\xFF\xFE[\0a\0]\0", 8);
    QTest::newRow("cp932") << QByteArray("\x83\x65\x83\x58\x83\x67\r\n");
    QTest::newRow("plain utf8") << QByteArray("abc\r\n");
}

void TestTextFile::encodeKeepsBom()
{
    QFETCH(QByteArray, bytes);
    const DecodedText decoded = decodeText(bytes);
    QCOMPARE(encodeText(decoded.text, decoded.encoding, decoded.bom), bytes);
}

// The first three columns are what the caller asks encodeTextRoundTrip to write. The last two are
// what decodeText then reports for those bytes, which may differ when the requested form could not
// read back as the same text.
void TestTextFile::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<bool>("bom");
    QTest::addColumn<int>("writtenEncoding");
    QTest::addColumn<bool>("writtenBom");

    const int utf8 = int(TextEncoding::Utf8);
    const int le = int(TextEncoding::Utf16LE);
    const int be = int(TextEncoding::Utf16BE);
    const int cp932 = int(TextEncoding::Cp932);
    const QString mark = QStringLiteral("\uFEFF");
    const QString lines = QStringLiteral("東京都\r\nｶﾀｶﾅ\r\n");

    QTest::newRow("utf8 without mark stays so") << lines << utf8 << false << utf8 << false;
    // Decoding strips one leading mark, so this text, written without a mark, would lose its first
    // U+FEFF on reload. A mark is therefore added, and the reload strips only that one.
    QTest::newRow("utf8 without mark, text begins with U+FEFF: mark written") << mark + lines << utf8 << false << utf8 << true;
    // U+FEFF anywhere but at the start cannot be taken for a mark, so no mark is needed.
    QTest::newRow("utf8 without mark, U+FEFF inside the text") << QStringLiteral("a") + mark + lines << utf8 << false << utf8 << false;
    QTest::newRow("utf8 with mark, text begins with U+FEFF") << mark + lines << utf8 << true << utf8 << true;
    QTest::newRow("utf16le, text begins with U+FEFF") << mark + lines << le << true << le << true;
    QTest::newRow("utf16be, text begins with U+FEFF") << mark + lines << be << true << be << true;
    // Only one mark is stripped on reading, so both leading U+FEFF of the text survive the round
    // trip.
    QTest::newRow("utf16le, text begins with two U+FEFF") << mark + mark + lines << le << true << le << true;
    QTest::newRow("cp932 stays so") << lines << cp932 << false << cp932 << false;
    // A character CP932 cannot encode would be lost, so the text is saved as UTF-8 with a mark
    // instead.
    QTest::newRow("cp932 lacks the character: utf8 with mark") << QStringLiteral("〜\r\n") << cp932 << false << utf8 << true;
    // Here the CP932 bytes would also be valid UTF-8 and would be decoded as UTF-8 on reload,
    // giving other text. Saving as UTF-8 with a mark keeps the text.
    QTest::newRow("cp932 bytes that read as utf8: utf8 with mark") << QStringLiteral("ﾃｽ\r\n") << cp932 << false << utf8 << true;
    // A CP932 file has no mark to protect a leading U+FEFF, so the text is saved as UTF-8 with a
    // mark, and the decoder strips only the added mark.
    QTest::newRow("cp932, text begins with U+FEFF: utf8 with mark") << mark + lines << cp932 << false << utf8 << true;
}

void TestTextFile::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(int, encoding);
    QFETCH(bool, bom);
    // encodeTextRoundTrip, unlike encodeText, may change the encoding and mark so that decoding
    // returns the same text.
    const QByteArray bytes = encodeTextRoundTrip(text, TextEncoding(encoding), bom);
    DecodedText decoded = decodeText(bytes);
    QCOMPARE(decoded.text, text);
    // QTEST compares against the current row's column of that name without a separate QFETCH.
    QTEST(int(decoded.encoding), "writtenEncoding");
    QTEST(decoded.bom, "writtenBom");
    // Loaded and saved again and again, the same bytes.
    for (int i = 0; i < 3; ++i) {
        // Saving the decoded result again must give exactly the first bytes each time. This proves
        // the encoding and mark that decodeText reports are a fixed point of encodeTextRoundTrip.
        QCOMPARE(encodeTextRoundTrip(decoded.text, decoded.encoding, decoded.bom), bytes);
        decoded = decodeText(bytes);
        QCOMPARE(decoded.text, text);
    }
}

// The rows show CRLF, LF and a lone CR each ending one line, a final ending adding no empty line,
// and empty text giving an empty list.
void TestTextFile::splitLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty text has no line") << QString() << QStringList();
    QTest::newRow("one line without ending") << QStringLiteral("a") << QStringList{QStringLiteral("a")};
    QTest::newRow("crlf ending adds no line") << QStringLiteral("a\r\n") << QStringList{QStringLiteral("a")};
    QTest::newRow("only crlf is one empty line") << QStringLiteral("\r\n") << QStringList{QString()};
    QTest::newRow("lf") << QStringLiteral("a\nb") << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("lone cr") << QStringLiteral("a\rb") << QStringList{QStringLiteral("a"), QStringLiteral("b")};
    QTest::newRow("blank line kept") << QStringLiteral("a\r\n\r\nb") << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")};
    // LF followed by CR is not a pair the way CR followed by LF is, so it ends two lines and
    // leaves an empty one between them.
    QTest::newRow("lf cr is two endings") << QStringLiteral("a\n\rb") << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")};
}

void TestTextFile::splitLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(platform::splitLines(text), lines);
}

void TestTextFile::readMissingAndUnreadable()
{
    QTemporaryDir dir;
    // Preset to true so the check below proves the read set it to false.
    bool exists = true;
    // A missing file is no error: it reads as no lines and is reported through the exists flag.
    QVERIFY(readTextLines(dir.filePath(QStringLiteral("missing.txt")), &exists).isEmpty());
    QVERIFY(!exists);

    const QString locked = dir.filePath(QStringLiteral("locked.txt"));
    testsupport::writeFile(locked, "x");
    // Clearing every permission bit makes the file unreadable for an ordinary user. The probe open
    // below detects the case where the rights still allow reading it.
    QFile::setPermissions(locked, QFileDevice::Permissions());
    QFile probe(locked);
    if (probe.open(QIODevice::ReadOnly))
        QSKIP("running with rights that read any file (root); an unreadable file cannot be made here");
    // An existing but unreadable file throws instead of reading as empty, unlike the missing file
    // above.
    QVERIFY_THROWS_EXCEPTION(EFOpenError, readTextLines(locked));
}

void TestTextFile::onlyARegularFileIsRead_data()
{
    QTest::addColumn<QString>("kind");
    // For links, the kind of the target decides, so a link to a pipe or a device is refused like
    // the pipe or device itself.
    QTest::addColumn<bool>("refused"); // else read as missing

    QTest::newRow("named pipe") << QStringLiteral("pipe") << true;
    QTest::newRow("link to a named pipe") << QStringLiteral("link to a pipe") << true;
    QTest::newRow("link to /dev/zero") << QStringLiteral("link to /dev/zero") << true;
    QTest::newRow("socket") << QStringLiteral("socket") << true;
    QTest::newRow("folder") << QStringLiteral("folder") << false;
}

// A named pipe, a socket or a device in a text file's place is refused with
// a clear error, by the text reader and the INI reader alike: nothing waits
// for a pipe's writer or reads a device without end, and the entry stays as
// it is. A folder is no file: read as a missing one.
void TestTextFile::onlyARegularFileIsRead()
{
    QFETCH(QString, kind);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("version.ini"));
    QVERIFY(testsupport::makeSpecialFile(path, kind));
    // Recorded so the last check can show that neither reader removed or replaced the entry.
    const QString before = testsupport::entryKind(path);
    // A read that waits on the pipe gets an empty file after a while instead.
    testsupport::PipeUnblocker unblocker(kind == QLatin1String("pipe") ? path : path + QStringLiteral(".pipe"), std::chrono::seconds(5));

    const QString expected = QStringLiteral("Cannot open file \"%1\". Not a regular file").arg(path);
    QString message;
    // For the folder row this starts as true, the opposite of what the read must report, so the
    // later check proves that readTextLines cleared it.
    bool exists = !refused;
    try {
        const QStringList lines = readTextLines(path, &exists);
        QVERIFY(lines.isEmpty());
    } catch (const EFOpenError &error) {
        message = error.message();
    }
    // An empty message means nothing was thrown. That is expected only for the folder, which reads
    // as missing.
    QCOMPARE(message, refused ? expected : QString());
    if (!refused)
        QVERIFY(!exists);

    message.clear();
    try {
        // The INI reader must refuse in the same way. For the folder it sees no sections, so the
        // default comes back.
        const IniFile ini(path);
        QCOMPARE(ini.readString(QStringLiteral("version"), QStringLiteral("ver"), QStringLiteral("none")), QStringLiteral("none"));
    } catch (const EFOpenError &error) {
        message = error.message();
    }
    QCOMPARE(message, refused ? expected : QString());
    // The unblocker is stopped before fired() is checked, so it cannot fire between the last read
    // and the check.
    unblocker.stop();
    QVERIFY2(!unblocker.fired(), "a read waited for a writer on the pipe");
    QCOMPARE(testsupport::entryKind(path), before);
}

void TestTextFile::iniRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    const QString v = QStringLiteral("version");
    QTest::newRow("plain") << QStringLiteral("[version]\nver=2.0") << v << QStringLiteral("ver") << QStringLiteral("2.0");
    QTest::newRow("blanks around key and value") << QStringLiteral("[version]\n ver = 2.0.1 \n") << v << QStringLiteral("ver") << QStringLiteral("2.0.1");
    // The value is trimmed by the same rule as trimControl: tabs and control characters at either
    // end go, and the full-width blank in the next row stays.
    QTest::newRow("tabs and control characters trimmed") << QStringLiteral("[version]\n\tver\t=\x01 2.0\t") << v << QStringLiteral("ver") << QStringLiteral("2.0");
    QTest::newRow("full-width blank kept") << QStringLiteral("[version]\nname=\u3000製品\u3000") << v << QStringLiteral("name") << QStringLiteral("\u3000製品\u3000");
    QTest::newRow("key case ignored") << QStringLiteral("[version]\nVER=3") << v << QStringLiteral("ver") << QStringLiteral("3");
    QTest::newRow("section case ignored") << QStringLiteral("[Version]\nver=3") << v << QStringLiteral("ver") << QStringLiteral("3");
    QTest::newRow("section name trimmed") << QStringLiteral("[ version ]\nver=3") << v << QStringLiteral("ver") << QStringLiteral("3");
    QTest::newRow("first key wins") << QStringLiteral("[version]\nver=1\nver=2") << v << QStringLiteral("ver") << QStringLiteral("1");
    // A repeated section is ignored entirely, so ver=9 in the second block is never found even
    // though the first block has no ver.
    QTest::newRow("first section wins") << QStringLiteral("[version]\nname=a\n[version]\nname=b\nver=9") << v << QStringLiteral("ver") << QStringLiteral("<none>");
    QTest::newRow("comment skipped") << QStringLiteral("[version]\n;ver=1\nver=2") << v << QStringLiteral("ver") << QStringLiteral("2");
    // A line without an equals sign is skipped, not read as a key with an empty value, so the
    // later ver=5 is found.
    QTest::newRow("line without equals never matches") << QStringLiteral("[version]\nver\nver=5") << v << QStringLiteral("ver") << QStringLiteral("5");
    QTest::newRow("lines before first section ignored") << QStringLiteral("ver=1\n[version]\nname=x") << v << QStringLiteral("ver") << QStringLiteral("<none>");
    // Only the first equals sign splits the key from the value, so later ones stay in the value.
    QTest::newRow("value split at first equals") << QStringLiteral("[version]\nrootpath=http://h/?a=b") << v << QStringLiteral("rootpath") << QStringLiteral("http://h/?a=b");
    QTest::newRow("cr only endings") << QStringLiteral("[version]\rver=7\r") << v << QStringLiteral("ver") << QStringLiteral("7");
    QTest::newRow("other section") << QStringLiteral("[other]\nver=1") << v << QStringLiteral("ver") << QStringLiteral("<none>");
}

void TestTextFile::iniRules()
{
    QFETCH(QString, text);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("v.ini"));
    // The file is written as UTF-8 without a mark, which the decode rows above show is read as
    // UTF-8.
    testsupport::writeFile(path, text.toUtf8());
    const IniFile ini(path);
    QCOMPARE(ini.readString(section, key, QStringLiteral("<none>")), value);
}

// A missing INI file does not throw. It behaves as a file with no sections, so every read returns
// its default.
void TestTextFile::iniMissingFileIsEmpty()
{
    QTemporaryDir dir;
    const IniFile ini(dir.filePath(QStringLiteral("nothing.ini")));
    QVERIFY(!ini.sectionExists(QStringLiteral("version")));
    QCOMPARE(ini.readString(QStringLiteral("version"), QStringLiteral("width"), QStringLiteral("0")), QStringLiteral("0"));
}

QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
