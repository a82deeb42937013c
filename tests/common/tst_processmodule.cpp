// Version files, editions, the folder search and the version order.
#include <common/Processmodule.h>
#include <platform/ScriptedMessageBox.h>
#include <tests/support/TestSupport.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Qt Test case for CVersionIniManager and the free helpers beside it. Each private slot is one
// test. A slot named foo_data fills the rows that the slot foo reads with QFETCH, and foo runs
// once per row.
class TestProcessmodule : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsEveryKey();
    void missingFileTakesDefaults();
    void utf16FileWithBom();
    void width_data();
    void width();
    void toolNameSplit_data();
    void toolNameSplit();
    void productTarget_data();
    void productTarget();
    void derivedNames_data();
    void derivedNames();
    void workbookNamePart_data();
    void workbookNamePart();
    void compareVersions_data();
    void compareVersions();
    void detectEdition_data();
    void detectEdition();
    void findFileContaining();
    void findFileContainingMissingFolder();
    void safeFileName_data();
    void safeFileName();

private:
    // Writes body byte for byte to a new file in m_dir and returns its path. No text encoding is
    // applied, so a test can hand in UTF-16 bytes with a BOM as readily as UTF-8.
    QString writeIni(const QByteArray &body);
    // One temporary folder serves the whole run. QTemporaryDir removes it and every file written
    // into it when the test object is destroyed.
    QTemporaryDir m_dir;
};

QString TestProcessmodule::writeIni(const QByteArray &body)
{
    // The static counter gives every call a new name (v1.ini, then v2.ini, …) across all tests and
    // data rows. A file written for an earlier row is therefore never read again by a later one.
    static int n = 0;
    const QString path = m_dir.filePath(QStringLiteral("v%1.ini").arg(++n));
    testsupport::writeFile(path, body);
    return path;
}

// One file sets every key, with CRLF line ends and a leading ';' comment line. Each getter is
// expected to return its value unchanged, and the derived names are expected to be built from
// those values.
void TestProcessmodule::readsEveryKey()
{
    const CVersionIniManager m(writeIni("; installed\r\n[version]\r\nname=製品\r\narea=JP\r\nver=2.0.1\r\n"
                                        "target_exe=Pellion2.exe\r\nrootpath=http://h/\r\nhtml=x.html\r\n"
                                        "exepath=p/\r\ninstaller_exe=Setup\r\nwidth=12\r\nnextproduct=http://n/\r\n"));
    QCOMPARE(m.getName(), QStringLiteral("製品"));
    QCOMPARE(m.getArea(), QStringLiteral("JP"));
    QCOMPARE(m.getVer(), QStringLiteral("2.0.1"));
    QCOMPARE(m.getTargetExe(), QStringLiteral("Pellion2.exe"));
    QCOMPARE(m.getRootPath(), QStringLiteral("http://h/"));
    QCOMPARE(m.getHtml(), QStringLiteral("x.html"));
    QCOMPARE(m.getExePath(), QStringLiteral("p/"));
    QCOMPARE(m.getInstallerExe(), QStringLiteral("Setup"));
    QCOMPARE(m.getWidth(), 12);
    QCOMPARE(m.getNextProduct(), QStringLiteral("http://n/"));
    QCOMPARE(m.getVersionIniUrl(), QStringLiteral("http://h/p/version.ini"));
    // The installer file name is installer_exe with ".exe" appended: "Setup" gives "Setup.exe".
    QCOMPARE(m.getInstallerFileName(), QStringLiteral("Setup.exe"));
    QVERIFY(m.isProductTarget());
}

// A path that does not exist is no error. Every string key reads as empty and width reads as 0.
void TestProcessmodule::missingFileTakesDefaults()
{
    const CVersionIniManager m(m_dir.filePath(QStringLiteral("none.ini")));
    QVERIFY(m.getVer().isEmpty());
    QVERIFY(m.getTargetExe().isEmpty());
    QCOMPARE(m.getWidth(), 0);
    QVERIFY(!m.isProductTarget()); // an empty target is data-tool mode
    // With installer_exe empty, only the appended extension is left.
    QCOMPARE(m.getInstallerFileName(), QStringLiteral(".exe"));
}

// FF FE is the little-endian UTF-16 byte order mark. The reader is expected to notice it and
// decode the rest as UTF-16, not UTF-8.
void TestProcessmodule::utf16FileWithBom()
{
    const QString text = QStringLiteral("[version]\r\nname=データ\r\nver=3\r\n");
    QByteArray bytes("\xFF\xFE");
    // Each UTF-16 code unit is two bytes, so size() units make size() * 2 bytes.
    bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    const CVersionIniManager m(writeIni(bytes));
    QCOMPARE(m.getName(), QStringLiteral("データ"));
    QCOMPARE(m.getVer(), QStringLiteral("3"));
}

// Anything that is not a decimal number within int range reads as 0. 4294967296 is 2^32, one past
// the 32-bit unsigned range, and gives 0 rather than a wrapped value.
void TestProcessmodule::width_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("width");
    QTest::newRow("integer") << QByteArray("width=12") << 12;
    QTest::newRow("negative") << QByteArray("width=-3") << -3;
    QTest::newRow("not a number") << QByteArray("width=abc") << 0;
    QTest::newRow("missing") << QByteArray("ver=1") << 0;
    QTest::newRow("beyond 32 bits") << QByteArray("width=4294967296") << 0;
}

void TestProcessmodule::width()
{
    QFETCH(QByteArray, line);
    QFETCH(int, width);
    // Only LF line ends are used here, unlike the CRLF of readsEveryKey, so both kinds of line end
    // are read.
    QCOMPARE(CVersionIniManager(writeIni("[version]\n" + line)).getWidth(), width);
}

// The part after "Kavtor_" is split into two characters of kind, two of area and six of code, with
// the extension dropped. "Kavtor_AB12345678.exe" gives AB, 12 and 345678. A name that holds only
// the kind leaves area and code empty. A name that does not begin with the word and its underscore
// gives three empty parts.
void TestProcessmodule::toolNameSplit_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("code");
    QTest::newRow("full name") << QStringLiteral("Kavtor_AB12345678.exe") << QStringLiteral("AB") << QStringLiteral("12") << QStringLiteral("345678");
    QTest::newRow("short name") << QStringLiteral("Kavtor_AB.exe") << QStringLiteral("AB") << QString() << QString();
    QTest::newRow("no extension") << QStringLiteral("Kavtor_AB12345678") << QStringLiteral("AB") << QStringLiteral("12") << QStringLiteral("345678");
    // Only ten characters after the underscore are split. AB12345678 is used and the trailing 90
    // is dropped, so the code stays 345678.
    QTest::newRow("longer code cut at ten") << QStringLiteral("Kavtor_AB1234567890.exe") << QStringLiteral("AB") << QStringLiteral("12") << QStringLiteral("345678");
    QTest::newRow("word not at start") << QStringLiteral("OtherKavtor_AB12345678.exe") << QString() << QString() << QString();
    QTest::newRow("no underscore") << QStringLiteral("KavtorAB12345678.exe") << QString() << QString() << QString();
    QTest::newRow("product") << QStringLiteral("Pellion2.exe") << QString() << QString() << QString();
    // A 300-character part still yields only its first ten characters, split 2/2/6. The result is
    // ZZ, ZZ, ZZZZZZ, with no failure.
    QTest::newRow("part longer than the buffer") << QStringLiteral("Kavtor_") + QString(300, u'Z') + QStringLiteral(".exe")
                                                 << QStringLiteral("ZZ") << QStringLiteral("ZZ") << QStringLiteral("ZZZZZZ");
}

void TestProcessmodule::toolNameSplit()
{
    QFETCH(QString, target);
    QFETCH(QString, kind);
    QFETCH(QString, area);
    QFETCH(QString, code);
    const CVersionIniManager m(writeIni("[version]\ntarget_exe=" + target.toUtf8()));
    QCOMPARE(m.getToolKind(), kind);
    QCOMPARE(m.getAreaCode(), area);
    QCOMPARE(m.getToolCode(), code);
}

// Only the exact bare file names count as product executables. A lower-case spelling fails, and so
// does the same name with a folder in front.
void TestProcessmodule::productTarget_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("product");
    QTest::newRow("V2") << QStringLiteral("Pellion2.exe") << true;
    QTest::newRow("V2Vesk") << QStringLiteral("Pellion2Vesk.exe") << true;
    QTest::newRow("V2Tarn") << QStringLiteral("Pellion2Tarn.exe") << true;
    QTest::newRow("lower case is a data tool") << QStringLiteral("pellion2.exe") << false;
    QTest::newRow("data tool") << QStringLiteral("Kavtor_AB12345678.exe") << false;
    QTest::newRow("with a folder") << QStringLiteral("bin/Pellion2.exe") << false;
}

void TestProcessmodule::productTarget()
{
    QFETCH(QString, target);
    QFETCH(bool, product);
    QCOMPARE(CVersionIniManager(writeIni("[version]\ntarget_exe=" + target.toUtf8())).isProductTarget(), product);
    // The free function must agree with the member for every row.
    QCOMPARE(IsProductExecutable(target), product);
}

// Both modes take the folder from rootpath + exepath. Product mode appends the version joined by
// underscores after an underscore. Data-tool mode puts the version, dots kept, in parentheses. For
// ver 2.0.1 the names are Setup_2_0_1.exe and Setup(2.0.1).exe, and the versioned .tmp name swaps
// only the extension.
void TestProcessmodule::derivedNames_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("installerUrl");
    QTest::addColumn<QString>("versionedTmp");
    QTest::newRow("product mode") << QStringLiteral("Pellion2.exe") << QStringLiteral("R/p/Setup_2_0_1.exe") << QStringLiteral("Setup_2_0_1.tmp");
    QTest::newRow("data-tool mode") << QStringLiteral("Kavtor_AB12345678.exe") << QStringLiteral("R/p/Setup(2.0.1).exe") << QStringLiteral("Setup(2.0.1).tmp");
}

void TestProcessmodule::derivedNames()
{
    QFETCH(QString, target);
    QFETCH(QString, installerUrl);
    QFETCH(QString, versionedTmp);
    const CVersionIniManager m(writeIni("[version]\nrootpath=R/\nexepath=p/\ninstaller_exe=Setup\nver=2.0.1\ntarget_exe="
                                        + target.toUtf8()));
    QCOMPARE(m.getInstallerUrl(), installerUrl);
    QCOMPARE(m.getVersionedTmpName(), versionedTmp);
    // The unversioned tmp name is the same in both modes.
    QCOMPARE(m.getInstallerTmpName(), QStringLiteral("Setup.tmp"));
    QCOMPARE(m.getUnderscoredVer(), QStringLiteral("2_0_1"));
    QCOMPARE(m.getVersionIniUrl(), QStringLiteral("R/p/version.ini"));
}

// The text after the last dot is replaced by "x", or ".x" is appended when there is no dot.
// "a.b.exe" gives "a.b.x".
void TestProcessmodule::workbookNamePart_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("part");
    QTest::newRow("tool") << QStringLiteral("Kavtor_AB12345678.exe") << QStringLiteral("Kavtor_AB12345678.x");
    QTest::newRow("no extension") << QStringLiteral("Kavtor_AB12345678") << QStringLiteral("Kavtor_AB12345678.x");
    QTest::newRow("last dot only") << QStringLiteral("a.b.exe") << QStringLiteral("a.b.x");
}

void TestProcessmodule::workbookNamePart()
{
    QFETCH(QString, target);
    QFETCH(QString, part);
    QCOMPARE(CVersionIniManager(writeIni("[version]\ntarget_exe=" + target.toUtf8())).getWorkbookNamePart(), part);
}

// The expected order is plain string order by UTF-16 code unit, not by number. "1.10" sorts below
// "1.9" because '1' is below '9' at the third unit. A prefix sorts first, empty sorts below
// everything, and a space (0x20) sorts below digits. 'B' (0x42) is below 'a' (0x61), so "a"
// against "B" gives 1.
void TestProcessmodule::compareVersions_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    QTest::newRow("1.10 below 1.9") << QStringLiteral("1.10") << QStringLiteral("1.9") << -1;
    QTest::newRow("10.0 below 9.0") << QStringLiteral("10.0") << QStringLiteral("9.0") << -1;
    QTest::newRow("equal") << QStringLiteral("2.0.1") << QStringLiteral("2.0.1") << 0;
    QTest::newRow("prefix is smaller") << QStringLiteral("2.0") << QStringLiteral("2.0.1") << -1;
    QTest::newRow("empty below anything") << QString() << QStringLiteral("0") << -1;
    QTest::newRow("blank sorts before digits") << QStringLiteral(" 9") << QStringLiteral("1") << -1;
    // U+1F600 is stored as the surrogate pair D83D DE00. Its first unit, D83D, is below FF10, so
    // it sorts first although its code point is larger.
    QTest::newRow("code units, not code points") << QStringLiteral("\U0001F600") << QStringLiteral("\uFF10") << -1;
    QTest::newRow("case matters") << QStringLiteral("a") << QStringLiteral("B") << 1;
}

void TestProcessmodule::compareVersions()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    QCOMPARE(CompareVersions(a, b), order);
    // Swapping the arguments must negate the result, so the function is expected to return exactly
    // -1, 0 or 1.
    QCOMPARE(CompareVersions(b, a), -order);
}

// present lists the files created in an empty folder. When several are present, Tarn beats Vesk
// and Vesk beats plain V2. With none found the edition is empty, and a single message box appears
// only when showError is true. Names are matched by case.
void TestProcessmodule::detectEdition_data()
{
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<bool>("showError");
    QTest::addColumn<QString>("edition");
    QTest::addColumn<int>("boxes");
    QTest::newRow("V2") << QStringList{QStringLiteral("Pellion2.exe")} << true << QStringLiteral("V2") << 0;
    QTest::newRow("Vesk") << QStringList{QStringLiteral("Pellion2Vesk.exe")} << true << QStringLiteral("V2Vesk") << 0;
    QTest::newRow("Tarn wins over V2") << QStringList{QStringLiteral("Pellion2.exe"), QStringLiteral("Pellion2Tarn.exe")} << true << QStringLiteral("V2Tarn") << 0;
    QTest::newRow("Vesk wins over V2") << QStringList{QStringLiteral("Pellion2.exe"), QStringLiteral("Pellion2Vesk.exe")} << true << QStringLiteral("V2Vesk") << 0;
    QTest::newRow("Tarn wins over Vesk") << QStringList{QStringLiteral("Pellion2Vesk.exe"), QStringLiteral("Pellion2Tarn.exe")} << true << QStringLiteral("V2Tarn") << 0;
    QTest::newRow("none, with box") << QStringList{} << true << QString() << 1;
    QTest::newRow("none, quiet") << QStringList{} << false << QString() << 0;
    QTest::newRow("lower case name is not found") << QStringList{QStringLiteral("pellion2.exe")} << true << QString() << 1;
}

void TestProcessmodule::detectEdition()
{
    QFETCH(QStringList, present);
    QFETCH(bool, showError);
    QFETCH(QString, edition);
    QFETCH(int, boxes);
    QTemporaryDir dir;
    for (const QString &name : present)
        testsupport::writeFile(dir.filePath(name), "x");
    // The boxes shown while this object lives are read back below through count() and last().
    platform::ScriptedMessageBox box;
    QCOMPARE(DetectEdition(dir.path(), showError), edition); // no trailing separator on purpose
    QCOMPARE(box.count(), boxes);
    if (boxes) {
        QCOMPARE(box.last().text, QStringLiteral(" 実行ファイルが見つかりませんでした。\r\n実行環境を確認して下さい。"));
        QCOMPARE(box.last().caption, QStringLiteral("実行ファイルが見つかりません"));
        QCOMPARE(box.last().flags, 0u);
    }
}

// The expected result is the bare name of a plain file whose name contains the text anywhere,
// matched by case. Folders are passed over even when their names match, and the result is empty
// when nothing matches.
void TestProcessmodule::findFileContaining()
{
    QTemporaryDir dir;
    // Folders whose names match come first in any listing order: many of them.
    for (int i = 0; i < 20; ++i)
        QDir(dir.path()).mkdir(QStringLiteral("Kavtor_AB12345678.x%1").arg(i));
    testsupport::writeFile(dir.filePath(QStringLiteral("readme.txt")), "x");
    // A name starting with a dot must still be found, and the match need not be at the start of
    // the name.
    testsupport::writeFile(dir.filePath(QStringLiteral(".Kavtor_AB12345678.xlsm")), "x");
    QCOMPARE(FindFileContaining(dir.path(), QStringLiteral("Kavtor_AB12345678.x")), QStringLiteral(".Kavtor_AB12345678.xlsm"));
    // The same folder with a trailing '/' and a lower-case needle finds nothing.
    QCOMPARE(FindFileContaining(dir.path() + u'/', QStringLiteral("kavtor")), QString()); // case-sensitive
    QCOMPARE(FindFileContaining(dir.path(), QStringLiteral("readme")), QStringLiteral("readme.txt"));
}

void TestProcessmodule::findFileContainingMissingFolder()
{
    // A folder that does not exist gives an empty result, not an error.
    QCOMPARE(FindFileContaining(m_dir.filePath(QStringLiteral("no/such/folder")), QStringLiteral("x")), QString());
}

// A name is expected to be safe only when it is a single, non-empty path component without '/' or
// '\'. It must also not be one of the four listed program names. That comparison ignores letter
// case, including the Kelvin sign U+212A folding to k, and ignores trailing dots. Any unpaired
// surrogate makes a name unsafe. A name that merely begins with a program name, or adds another
// extension, is safe.
void TestProcessmodule::safeFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("an installer") << "Setup.exe" << true;
    QTest::newRow("a data tool") << "Kavtor_AB12345678.exe" << true;
    QTest::newRow("the update checker") << "nimbrel.exe" << false;
    QTest::newRow("the launcher") << "halvern.exe" << false;
    QTest::newRow("the launcher run copy") << "halvern_org.exe" << false;
    QTest::newRow("the data-update-kit updater") << "zorvik_verup.exe" << false;
    // appDir may lie on a file system that ignores letter case (FAT, exFAT, a
    // share): there each of these is one of our programs.
    QTest::newRow("the launcher's name in other letter case") << "Halvern.exe" << false;
    QTest::newRow("the update checker in capitals") << "NIMBREL.EXE" << false;
    QTest::newRow("the run copy in mixed case") << "Halvern_Org.exe" << false;
    QTest::newRow("the updater with a Kelvin sign for its k") << QStringLiteral("zorvi\u212A_verup.exe") << false;
    QTest::newRow("the launcher with a trailing dot") << "halvern.exe." << false;
    QTest::newRow("the launcher with two trailing dots") << "halvern.exe.." << false;
    QTest::newRow("the update checker with three trailing dots in capitals") << "NIMBREL.EXE..." << false;
    // A name is judged as the file system gets it: these units are written
    // as the bytes E2 84 AA, the UTF-8 of a Kelvin sign.
    QTest::newRow("the updater spelt with escape units for a Kelvin sign")
        << QString(QStringLiteral("zorvi") + QChar(0xDCE2) + QChar(0xDC84) + QChar(0xDCAA) + QStringLiteral("_verup.exe")) << false;
    QTest::newRow("an escape unit that is written as a byte of its own")
        << QString(QStringLiteral("Setup") + QChar(0xDCFF) + QStringLiteral(".exe")) << false;
    // DC 80 is a two-byte UTF-8 sequence: the low five bits of DC (11100) and the low six of 80
    // (000000) give 0x700.
    QTest::newRow("two escape units that are written as U+0700")
        << QString(QChar(0xDCDC) + QString(QChar(0xDC80)) + QStringLiteral(".exe")) << false;
    QTest::newRow("a lone high surrogate") << QString(QStringLiteral("Setup") + QChar(0xD800) + QStringLiteral(".exe")) << false;
    QTest::newRow("a lone low surrogate below the escape units")
        << QString(QStringLiteral("Setup") + QChar(0xDC00) + QStringLiteral(".exe")) << false;
    QTest::newRow("a high surrogate at the end") << QString(QStringLiteral("Setup.exe") + QChar(0xDBFF)) << false;
    // D800 DC80 is a proper pair for U+10080. Inside a pair, the low unit is no escape unit, so
    // the name is safe.
    QTest::newRow("a character beyond the BMP, whose second unit lies in the escape range")
        << QString(QStringLiteral("Setup") + QChar(0xD800) + QChar(0xDC80) + QStringLiteral(".exe")) << true;
    QTest::newRow("a name that only begins like the launcher") << "Halvern2.exe" << true;
    QTest::newRow("the launcher's name with another extension") << "HALVERN.exe.bak" << true;
    QTest::newRow("with a folder") << "../Setup.exe" << false;
    QTest::newRow("with a backslash") << "a\\Setup.exe" << false;
    QTest::newRow("..") << ".." << false;
    QTest::newRow("empty") << "" << false;
}

void TestProcessmodule::safeFileName()
{
    QFETCH(QString, name);
    // QTEST compares the result directly with the row's "safe" column.
    QTEST(IsSafeFileName(name), "safe");
}

// QTEST_MAIN creates the application object and runs every private slot, each data row in turn.
QTEST_MAIN(TestProcessmodule)
#include "tst_processmodule.moc"
