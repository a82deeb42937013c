// The successor described by a "nextproduct" URL, and the file it names, which
// must be the one the launcher starts after a successor install.
#include <updater/CNextProductInfo.h>

#include <launcher/Tmainform.h>
#include <platform/Application.h>
#include <platform/Exception.h>
#include <platform/ScriptedMessageBox.h>
#include <tests/support/TestSupport.h>

#include <QTest>
#include <QThread>

using testsupport::Installation;

// Each case builds CNextProductInfo from a folder URL and the subpath "p/"; the constructor splits
// the URL, and the getters read items 4 and 5 of that split.
class TestCNextProductInfo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void split_data();
    void split();
    void tooFewItems_data();
    void tooFewItems();
    void versionIniUrl();
    void successorToolPath_data();
    void successorToolPath();
    void sameFileAsTheLauncher_data();
    void sameFileAsTheLauncher();
};

void TestCNextProductInfo::split_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("exe");

    QTest::newRow("folder URL of the usual form")
        << "https://update.example/a/b/c12345678/" << "b" << "c1" << "234567" << "Kavtor_bc1234567.exe";
    QTest::newRow("six-character tool code") << "http://srv/tools/KK/AA123456/" << "KK" << "AA" << "123456" << "Kavtor_KKAA123456.exe";
    // Characters after the first eight of item 5 are dropped.
    QTest::newRow("longer tool code cut after six") << "http://srv/tools/KK/AA1234567890/" << "KK" << "AA" << "123456" << "Kavtor_KKAA123456.exe";
    QTest::newRow("shorter item 5, shorter tool code") << "http://srv/tools/KK/AA12/" << "KK" << "AA" << "12" << "Kavtor_KKAA12.exe";
    QTest::newRow("item 5 of one character") << "http://srv/tools/KK/A/" << "KK" << "A" << "" << "Kavtor_KKA.exe";
    QTest::newRow("empty item 5") << "http://srv/tools/KK//" << "KK" << "" << "" << "Kavtor_KK.exe";
    QTest::newRow("no final slash") << "http://srv/tools/KK/AA123456" << "KK" << "AA" << "123456" << "Kavtor_KKAA123456.exe";
    // An empty item still counts, so an extra "//" moves every later item one place on.
    QTest::newRow("empty item inside shifts the items") << "http://srv//KK/AA123456/" << "KK" << "AA" << "123456" << "Kavtor_KKAA123456.exe";
    QTest::newRow("empty tool kind") << "http://srv/tools//AA123456/" << "" << "AA" << "123456" << "Kavtor_AA123456.exe";
    // Blanks separate items like "/", but a blank just before a "/" adds no item, while a blank
    // inside an item splits it, which moves "ols" into the tool kind's place in the next row.
    QTest::newRow("blank before a slash is skipped") << "http://srv/tools /KK/AA123456/" << "KK" << "AA" << "123456" << "Kavtor_KKAA123456.exe";
    QTest::newRow("blank inside an item splits it") << "http://srv/to ols/KK/AA123456/" << "ols" << "KK" << "" << "Kavtor_olsKK.exe";
    QTest::newRow("leading blanks skipped") << "  http://srv/tools/KK/AA123456/" << "KK" << "AA" << "123456" << "Kavtor_KKAA123456.exe";
    // A double-quoted item keeps any "/" or blank it holds and loses its quotes.
    QTest::newRow("quoted item keeps its slash") << "http://srv/\"to/ols\"/KK/AA123456/" << "KK" << "AA" << "123456" << "Kavtor_KKAA123456.exe";
    QTest::newRow("quoted tool kind with a blank") << "http://srv/tools/\"K K\"/AA123456/" << "K K" << "AA" << "123456" << "Kavtor_K KAA123456.exe";
}

void TestCNextProductInfo::split()
{
    QFETCH(QString, url);
    QFETCH(QString, kind);
    QFETCH(QString, area);
    QFETCH(QString, code);
    QFETCH(QString, exe);

    CNextProductInfo info(url, QStringLiteral("p/"));
    QCOMPARE(info.getToolKind(), kind); // set by the constructor's split
    QCOMPARE(info.getAreaCode(), area);
    QCOMPARE(info.getToolCode(), code);
    QCOMPARE(info.getToolExeName(), exe);
}

void TestCNextProductInfo::tooFewItems_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << "" << "List index out of bounds (4)";
    QTest::newRow("host only") << "http://srv/" << "List index out of bounds (4)";
    QTest::newRow("tool kind but no codes") << "http://srv/tools/KK" << "List index out of bounds (5)";
}

void TestCNextProductInfo::tooFewItems()
{
    QFETCH(QString, url);
    QFETCH(QString, message);
    try {
        CNextProductInfo info(url, QStringLiteral("p/"));
        // Reached only if the constructor returns without throwing.
        QFAIL("a URL without items 4 and 5 was split");
    } catch (const platform::EStringListError &error) {
        QCOMPARE(error.message(), message);
    }
}

void TestCNextProductInfo::versionIniUrl()
{
    CNextProductInfo info(QStringLiteral("http://srv/tools/KK/AA123456/"), QStringLiteral("p/"));
    // The folder URL is followed directly by the subpath and "version.ini"; the URL's final slash
    // and the "/" in "p/" supply the separators.
    QCOMPARE(info.getVersionIniUrl(), QStringLiteral("http://srv/tools/KK/AA123456/p/version.ini"));
}

void TestCNextProductInfo::successorToolPath_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("relative"); // under toolsRootDir; "" for no path

    // The successor path is toolsRootDir, then the tool code as a folder, then the exe name; an
    // empty tool code puts the exe directly in toolsRootDir.
    QTest::newRow("tool folder named by the tool code") << "http://srv/tools/KK/AA123456/" << "123456/Kavtor_KKAA123456.exe";
    QTest::newRow("short tool code") << "http://srv/tools/KK/AA12/" << "12/Kavtor_KKAA12.exe";
    QTest::newRow("empty tool code: toolsRootDir itself") << "http://srv/tools/KK/AA/" << "Kavtor_KKAA.exe";
    // A tool code of "." or "..", or a tool code or tool kind holding "/" or "\", gives an empty
    // path.
    QTest::newRow("tool code .. climbs: no path") << "http://srv/tools/KK/AA../" << "";
    QTest::newRow("tool code . : no path") << "http://srv/tools/KK/AA./" << "";
    QTest::newRow("tool code with a separator: no path") << "http://srv/tools/KK/\"AA1/345\"/" << "";
    QTest::newRow("tool code with a backslash: no path") << "http://srv/tools/KK/AA1\\345/" << "";
    QTest::newRow("tool kind with a separator: no path") << "http://srv/tools/\"../x\"/AA123456/" << "";
}

void TestCNextProductInfo::successorToolPath()
{
    QFETCH(QString, url);
    QFETCH(QString, relative);
    Installation inst; // its folders hold blanks
    // The expected path lies under inst.toolsRootDir() once the application's exe name is in
    // inst.appDir().
    platform::Application::instance()->setExeName(inst.appDir() + QStringLiteral("nimbrel.exe"));

    CNextProductInfo info(url, QStringLiteral("p/"));
    QCOMPARE(info.getSuccessorToolPath(), relative.isEmpty() ? QString() : inst.toolsRootDir() + relative);
}

void TestCNextProductInfo::sameFileAsTheLauncher_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("six-character tool code") << "http://srv/tools/KK/AA123456/";
    QTest::newRow("longer item 5") << "http://srv/tools/KK/AA1234567890/";
    QTest::newRow("short tool code") << "http://srv/tools/KK/AA12/";
    QTest::newRow("empty tool code") << "http://srv/tools/KK/AA/";
}

// The update checker looks for the successor where the launcher will start it
// from: the successor's version file names the same executable.
void TestCNextProductInfo::sameFileAsTheLauncher()
{
    QFETCH(QString, url);
    Installation inst;
    platform::Application *app = platform::Application::instance();
    app->reset();
    app->setExeName(inst.appDir() + QStringLiteral("nimbrel.exe"));
    CNextProductInfo info(url, QStringLiteral("p/"));
    const QString path = info.getSuccessorToolPath();
    QVERIFY(path.startsWith(inst.toolsRootDir()));
    // A fake executable is placed at the computed path. version.ini then names an older target,
    // and next_version.ini names the successor's exe name from info.
    inst.installFake(path); // as the successor's installer would leave it
    inst.writeVersionIni(QStringLiteral("version.ini"), {QStringLiteral("name=旧ツール"), QStringLiteral("target_exe=Kavtor_AB12345678.exe")});
    inst.writeVersionIni(QStringLiteral("next_version.ini"),
                         {QStringLiteral("name=新ツール"), QStringLiteral("target_exe=") + info.getToolExeName()});

    platform::ScriptedMessageBox boxes;
    platform::setMessageBoxService(&boxes);
    // The launcher runs as a differently named exe with "next_version.ini" as its parameter, and
    // must arrive at the same path and find the successor there.
    app->setExeName(inst.appDir() + QStringLiteral("halvern_org.exe"));
    app->setParams({QStringLiteral("next_version.ini")});
    {
        // Scoped so the launcher is destroyed before the box service and the parameters are reset
        // below.
        Halvern::TMainForm launcher;
        QCOMPARE(launcher.SuccessorToolPath(), path);
        QVERIFY(launcher.IsSuccessorInstalled());
    }
    platform::setMessageBoxService(nullptr);
    app->setParams({});
    app->reset();

    // Exactly one box is expected, with the fixed caption shown; waitForStarts(1) must report one
    // started program, and that program is the successor's exe.
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().caption, QStringLiteral("インストール完了"));
    const auto started = inst.waitForStarts(1);
    QCOMPARE(started.size(), 1);
    QCOMPARE(started.first().exe, info.getToolExeName());
}

QTEST_MAIN(TestCNextProductInfo)
#include "tst_cnextproductinfo.moc"
