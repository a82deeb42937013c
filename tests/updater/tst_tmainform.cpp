/*
 * Drives TMainForm through Qt Test against a shared HTTP test server, raw socket servers and
 * throwaway installations. It checks how the form prepares its folder and log, downloads version,
 * flag, notice and installer files, decides whether an update is mandatory, stops running programs
 * and hands control to the launcher's run copy. initTestCase installs m_boxes as the message-box
 * service and starts m_server, so every test reads the boxes the form showed from m_boxes and adds
 * its own paths to m_server. Most tests first point the application's exe name into a fresh
 * Installation, build a form, and load installed and latest version files with SetCurrent and
 * SetLatest before calling the method under test. Handlers stay registered for the whole run, so
 * rows put m_row into their server paths to keep them apart. Tests that end or start programs
 * reset the application singleton before and after.
 */
#include <updater/CCommonLog.h>
#include <updater/Linkbutton_frm.h>
#include <updater/Tmainform.h>

#include <common/Processmodule.h>
#include <platform/Application.h>
#include <platform/ConsoleMessageBox.h>
#include <platform/Processes.h>
#include <platform/RecordedMessageBox.h>
#include <platform/ScriptedMessageBox.h>
#include <tests/support/RawServer.h>
#include <tests/support/TestServer.h>
#include <tests/support/TestSupport.h>
#include <tests/support/VirtualDisplay.h>

#include <QBuffer>
#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <atomic>
#include <memory>

using Nimbrel::TMainForm;
using testsupport::Installation;
using testsupport::TestServer;

namespace {

// Executable name that puts the form into data-tool mode when it is the installed target_exe;
// prepare and hand-over rows set it against the product name Pellion2.exe.
const QString ToolExe = QStringLiteral("Kavtor_AB12345678.exe");

// Writes the key lines under appDir with writeVersionIni, then opens a manager on that same path,
// so the form reads exactly the keys the caller listed; the caller passes ownership on to
// SetCurrent or SetLatest.
std::unique_ptr<CVersionIniManager> versionFile(const Installation &inst, const QString &name, const QStringList &keyValues)
{
    inst.writeVersionIni(name, keyValues);
    return std::make_unique<CVersionIniManager>(inst.appDir() + name);
}

// Counts the processes in one snapshot whose exeName equals name exactly, letter case included;
// each bool adds 0 or 1, so two running copies of Setup.tmp give 2.
int runningCount(const QString &name)
{
    int count = 0;
    const QList<platform::ProcessEntry> processes = platform::processSnapshot();
    for (const platform::ProcessEntry &p : processes)
        count += p.exeName == name;
    return count;
}

// Starts the stand-in program as `name` from a folder of its own; true once it
// has recorded its start and the process list shows it under that name.
bool startStandIn(const Installation &inst, const QString &name, const QStringList &args = {QStringLiteral("--stay")})
{
    // The static counter gives every start its own runningN folder across all tests, so
    // installFake never writes over a program that is still running.
    static int n = 0;
    const QString path = inst.root() + QStringLiteral("running%1/").arg(++n) + name;
    inst.installFake(path);
    // Both counts are taken before the start, so the wait below looks for growth and a copy left
    // from an earlier start cannot satisfy it.
    const qsizetype before = inst.started().size();
    const int runningBefore = runningCount(name);
    // A result of zero or less from startProgram counts as a failed start, and the caller's
    // QVERIFY2 reports the name.
    if (platform::startProgram(path, args) <= 0)
        return false;
    // Both conditions must hold: the start record shows the program ran its own startup, and the
    // snapshot shows the process list has it under name, which runningCount and KillProcessByName
    // look up.
    return testsupport::waitFor([&] { return inst.started().size() > before && runningCount(name) > runningBefore; });
}

// Reduces the recorded starts to their executable names in start order, so a test can compare the
// whole sequence with one list.
QStringList startedNames(const Installation &inst)
{
    QStringList names;
    const auto started = inst.started();
    for (const auto &s : started)
        names << s.exe;
    return names;
}

} // namespace

// Qt Test fixture: each slot under private Q_SLOTS runs as a test, and each _data slot supplies
// the rows for the slot of the same name.
class TestTMainForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void constructorPreparesFolderAndLog();
    void formSettingsMadeOnFirstShow();
    void destructorDeletesNoticeFile_data();
    void destructorDeletesNoticeFile();
    void downloadTo_data();
    void downloadTo();
    void headerClientSettings();

    // Flag-version, process and hand-over tests; several of these start real processes and request
    // application termination.
    void flagVersion_data();
    void flagVersion();
    void flagVersionNotAskedInToolMode();
    void killProcessByName();
    void prepareStopsProgramsAndDownloads_data();
    void prepareStopsProgramsAndDownloads();
    void prepareReportsFailedDownload_data();
    void prepareReportsFailedDownload();
    void handOverStartsRunCopy_data();
    void handOverStartsRunCopy();
    void handOverCopyFailure_data();
    void handOverCopyFailure();
    void updateFromDownloadToProductStart();
    void closeProgramWindow();

    // Successor tests drive CheckNextProduct against m_server, a raw server, or a port where
    // nothing listens.
    void successorCheckMakesNoRequest_data();
    void successorCheckMakesNoRequest();
    void successorCheckAgainstTheServer_data();
    void successorCheckAgainstTheServer();
    void successorOfferAccepted_data();
    void successorOfferAccepted();

    // Update questions and version notices.
    void questions_data();
    void questions();
    void confirmAndUpdate_data();
    void confirmAndUpdate();
    void noticeWithoutAPerson_data();
    void noticeWithoutAPerson();
    void noticeFileValues();

private:
    // An installed product 9.0 whose installed root serves `notice` (none when
    // null) and whose latest file, on another root, publishes `published`.
    struct NoticeServer {
        // Server path prefix written as the installed file's rootpath; the notice file is fetched
        // under it.
        QString installedRoot;
        // Prefix written as the latest file's rootpath; installer requests land under it plus p/.
        QString latestRoot;
        // Full server path of VERSION_MSG.ini under installedRoot's dif/product/, used to count
        // whether the notice was asked for.
        QString noticePath;
    };
    // Takes a fresh m_row for each call; the returned paths outlive the form so requests can be
    // counted after it is destroyed.
    NoticeServer layOutNoticeRun(Installation &inst, TMainForm &form, const QString &published, const QByteArray &notice);

    // A tool installation whose latest version file names a successor folder on the server.
    void layOutSuccessor(Installation &inst, TMainForm &form, const QString &nextproduct);

    // Process-wide message-box service from initTestCase on: it records every box and answers from
    // its script, so tests clear it just before the call whose boxes they check.
    platform::ScriptedMessageBox m_boxes;
    // One server for the whole run; handlers a test adds stay registered afterwards.
    TestServer m_server;
    // Incremented by rows that add server paths, giving /rowN/, /instN/, /succN/, /noticeN/ and
    // /latestN/ prefixes that never collide between rows.
    int m_row = 0;
};

void TestTMainForm::initTestCase()
{
    SKIP_UNLESS_OWN_PROCESS_VIEW();
    // From here on every box the form shows goes to m_boxes instead of a window.
    platform::setMessageBoxService(&m_boxes);
    m_server.serve("/version.ini", QByteArray("[version]\r\nver=2.0\r\n"));
    m_server.serve("/missing.ini", QByteArray("no"), 404);
    m_server.redirect("/moved.ini", 302, QStringLiteral("/404.htm"));
    m_server.serve("/404.htm", QByteArray("error page"), 404);
    // The whole run fails with the server's own error text when it cannot start listening.
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
}

void TestTMainForm::cleanupTestCase()
{
    // Clears the service pointer so nothing reaches m_boxes once the fixture is torn down.
    platform::setMessageBoxService(nullptr);
}

void TestTMainForm::constructorPreparesFolderAndLog()
{
    Installation inst;
    QVERIFY(inst.isValid());
    // Both files exist before the form is built; afterwards new_version.ini is gone and
    // version.ini kept, so construction removes only the leftover latest file.
    inst.writeApp(QStringLiteral("new_version.ini"), "[version]\r\nver=1.0\r\n");
    inst.writeApp(QStringLiteral("version.ini"), "[version]\r\nver=1.0\r\n");
    // The form takes its folder and log location from the application's exe name, so this must be
    // set before TMainForm is constructed.
    platform::Application::instance()->setExeName(inst.appDir() + QStringLiteral("nimbrel.exe"));

    TMainForm form;
    QVERIFY(!inst.appHas(QStringLiteral("new_version.ini")));
    QVERIFY(inst.appHas(QStringLiteral("version.ini")));
    QCOMPARE(form.GetAppDir(), inst.appDir());
    QVERIFY(!form.isVisible());
    auto log = CCommonLog::getInstance();
    // The log lies in appDir and is named after the exe base name plus _errorlog.txt, here
    // nimbrel_errorlog.txt.
    QCOMPARE(log->getDir() + log->getFileName(), inst.appDir() + QStringLiteral("nimbrel_errorlog.txt"));
}

void TestTMainForm::formSettingsMadeOnFirstShow()
{
    Installation inst;
    QVERIFY(inst.isValid());
    platform::Application::instance()->setExeName(inst.appDir() + QStringLiteral("nimbrel.exe"));

    TMainForm form;
    // The run never shows it: no font of its own yet, which would load the font database.
    QVERIFY(!form.testAttribute(Qt::WA_SetFont));
    // Showing needs an exposed window, so qWaitForWindowExposed blocks until the platform has
    // mapped it.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), QStringLiteral("MainForm"));
    // Title, size and the Tahoma font are in place once the form has been shown.
    QCOMPARE(form.size(), QSize(406, 89));
    QCOMPARE(form.font().family(), QStringLiteral("Tahoma"));
    // Hiding and showing again must not change the size the first show set.
    form.hide();
    form.show();
    QCOMPARE(form.size(), QSize(406, 89));
}

void TestTMainForm::destructorDeletesNoticeFile_data()
{
    QTest::addColumn<bool>("downloaded");
    QTest::newRow("notice file present") << true;
    QTest::newRow("notice file never fetched") << false;
}

void TestTMainForm::destructorDeletesNoticeFile()
{
    QFETCH(bool, downloaded);
    Installation inst;
    platform::Application::instance()->setExeName(inst.appDir() + QStringLiteral("nimbrel.exe"));
    {
        TMainForm form;
        // The file is written after construction; the false row shows the destructor also copes
        // when no notice file exists.
        if (downloaded)
            inst.writeApp(QStringLiteral("VERSION_MSG.ini"), "[2.0]\r\n");
    }
    QVERIFY(!inst.appHas(QStringLiteral("VERSION_MSG.ini")));
}

void TestTMainForm::downloadTo_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("logLines");
    // logLines counts CRLF-ended lines in the error log; a fetched file logs nothing, each failure
    // one line.
    QTest::newRow("fetched") << "/version.ini" << true << 0;
    QTest::newRow("missing on the server, logged in appDir") << "/missing.ini" << false << 1;
    // For /moved.ini the single line still names the requested URL, with the error page's 404
    // status.
    QTest::newRow("refused error page and its failed retry") << "/moved.ini" << false << 1;
}

void TestTMainForm::downloadTo()
{
    QFETCH(QString, path);
    QFETCH(bool, result);
    QFETCH(int, logLines);
    Installation inst;
    platform::Application::instance()->setExeName(inst.appDir() + QStringLiteral("nimbrel.exe"));
    TMainForm form;
    const QString target = inst.appDir() + QStringLiteral("new_version.ini");

    // DownloadTo returns whether the target was written; after a failure no target file may exist
    // at all.
    QCOMPARE(form.DownloadTo(target, m_server.url(path)), result);
    QCOMPARE(QFile::exists(target), result);
    if (result)
        QCOMPARE(testsupport::readFile(target), QByteArray("[version]\r\nver=2.0\r\n"));
    // The log file is created only when something is logged, so a missing file counts as zero
    // lines.
    const QByteArray log = inst.appHas(QStringLiteral("nimbrel_errorlog.txt"))
                               ? testsupport::readFile(inst.appDir() + QStringLiteral("nimbrel_errorlog.txt"))
                               : QByteArray();
    QCOMPARE(log.count("\r\n"), logLines);
    if (logLines)
        QVERIFY(log.contains("] TDownloadForm::Download() -> " + m_server.url(path).toUtf8() + " is HTTP/1.1 404 Not Found"));
    // Hidden download: no window was shown.
    QVERIFY(QApplication::topLevelWidgets().size() <= 1 || !QApplication::activeWindow());
}

void TestTMainForm::headerClientSettings()
{
    Installation inst;
    platform::Application::instance()->setExeName(inst.appDir() + QStringLiteral("nimbrel.exe"));
    TMainForm form;
    platform::HttpClient &client = form.headerClient();
    // The form's defaults; layOutSuccessor lowers both to 2000 for tests that expect a failure.
    QCOMPARE(client.connectTimeout(), 60000);
    QCOMPARE(client.readTimeout(), 60000);

    // HEAD on the shared /version.ini; responseText holds the status line.
    client.head(m_server.url(QStringLiteral("/version.ini")));
    QCOMPARE(client.responseText(), QStringLiteral("HTTP/1.1 200 OK"));
    // The server's last request is this HEAD, so its headers are the ones the form's client sends.
    const TestServer::Request request = m_server.requests().last();
    QCOMPARE(request.method, QStringLiteral("HEAD"));
    QCOMPARE(request.headers.value(QStringLiteral("accept")), QStringLiteral("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
    QCOMPARE(request.headers.value(QStringLiteral("user-agent")), QStringLiteral("Mozilla/3.0 (compatible; Indy Library)"));

    // A redirect to the error page is not followed.
    QVERIFY_THROWS_EXCEPTION(platform::EHttpError, client.head(m_server.url(QStringLiteral("/moved.ini"))));
    QCOMPARE(client.responseCode(), 302);
}

void TestTMainForm::flagVersion_data()
{
    QTest::addColumn<QString>("installed");
    // A null array registers no handler, so the flag download fails; an empty but non-null one
    // serves a zero-byte file.
    QTest::addColumn<QByteArray>("flag"); // null: not on the server
    QTest::addColumn<QString>("product"); // product executable in bin/, or ""
    QTest::addColumn<bool>("testMode");
    QTest::addColumn<bool>("mandatory");
    QTest::addColumn<QString>("folder");

    // The first line is trimmed of ASCII blanks and the UTF-8 full-width space before it is
    // compared with the installed ver: 1.9 below 2.0 makes the update mandatory.
    QTest::newRow("blanks and full-width blanks removed") << "1.9" << QByteArray(" 2.0\xE3\x80\x80\r\n") << "Pellion2.exe" << false << true << "dif/product/";
    // A tab is not trimmed, so the text "1.9\t" sorts above "1.9" and the update is mandatory.
    QTest::newRow("a tab stays and is compared") << "1.9" << QByteArray("1.9\t\r\n") << "Pellion2.exe" << false << true << "dif/product/";
    QTest::newRow("equal is not mandatory") << "2.0" << QByteArray("2.0\r\n") << "Pellion2.exe" << false << false << "dif/product/";
    // Compared character by character: "1" and "." match, then "1" sorts below "9", so installed
    // 1.10 is lower than 1.9.
    QTest::newRow("compared as text: 1.10 is below 1.9") << "1.10" << QByteArray("1.9\r\n") << "Pellion2.exe" << false << true << "dif/product/";
    QTest::newRow("zero-byte file is mandatory") << "99.0" << QByteArray("") << "Pellion2.exe" << false << true << "dif/product/";
    QTest::newRow("empty first line is not") << "1.0" << QByteArray("\r\n9.0\r\n") << "Pellion2.exe" << false << false << "dif/product/";
    QTest::newRow("blanks only is not") << "1.0" << QByteArray("  \xE3\x80\x80\r\n") << "Pellion2.exe" << false << false << "dif/product/";
    // A failed download compares as the text "0": "1.0" is not below it, while "-1" is, since '-'
    // sorts before '0'.
    QTest::newRow("failed download counts as 0") << "1.0" << QByteArray() << "Pellion2.exe" << false << false << "dif/product/";
    QTest::newRow("failed download, installed below 0") << "-1" << QByteArray() << "Pellion2.exe" << false << true << "dif/product/";
    // folder is where the form looks on the server: a TEST_MODE file in appDir switches product/
    // to test/, and a Vesk or Tarn product executable in binDir picks dif_v2vesk or dif_v2tarn
    // instead of dif.
    QTest::newRow("TEST_MODE with V2") << "1.0" << QByteArray("2.0") << "Pellion2.exe" << true << true << "dif/test/";
    QTest::newRow("TEST_MODE with Vesk") << "1.0" << QByteArray("2.0") << "Pellion2Vesk.exe" << true << true << "dif_v2vesk/test/";
    QTest::newRow("TEST_MODE with Tarn") << "1.0" << QByteArray("2.0") << "Pellion2Tarn.exe" << true << true << "dif_v2tarn/test/";
    QTest::newRow("Vesk release folder") << "1.0" << QByteArray("2.0") << "Pellion2Vesk.exe" << false << true << "dif_v2vesk/product/";
    QTest::newRow("Tarn release folder") << "1.0" << QByteArray("2.0") << "Pellion2Tarn.exe" << false << true << "dif_v2tarn/product/";
    // With no product executable, DetectProductEdition shows one box and the folder stays
    // dif/product/.
    QTest::newRow("no product executable") << "1.0" << QByteArray("2.0") << "" << false << true << "dif/product/";
}

void TestTMainForm::flagVersion()
{
    QFETCH(QString, installed);
    QFETCH(QByteArray, flag);
    QFETCH(QString, product);
    QFETCH(bool, testMode);
    QFETCH(bool, mandatory);
    QFETCH(QString, folder);

    Installation inst;
    platform::Application::instance()->setExeName(inst.appDir() + QStringLiteral("nimbrel.exe"));
    // The file holds one byte; the edition follows from which executable name is present in
    // binDir.
    if (!product.isEmpty())
        testsupport::writeFile(inst.binDir() + product, "x");
    if (testMode)
        inst.writeApp(QStringLiteral("TEST_MODE"), QByteArray());
    // A fresh /rowN/ prefix keeps this row's flag handler apart from earlier rows on the shared
    // server.
    const std::string root = "/row" + std::to_string(++m_row) + "/";
    const std::string flagPath = root + folder.toStdString() + "FLAG_VERSION_FILE";
    if (!flag.isNull())
        m_server.serve(flagPath, flag);

    TMainForm form;
    // Short timeouts keep the failed-download rows quick.
    form.SetDownloadTimeouts(2000, 2000);
    // The installed file's root path is never used for the flag.
    form.SetCurrent(versionFile(inst, QStringLiteral("version.ini"),
                                {QStringLiteral("ver=") + installed, QStringLiteral("target_exe=Pellion2.exe"),
                                 QStringLiteral("rootpath=http://127.0.0.1:1/")}));
    // The flag is looked up under this file's rootpath plus the detected folder, as flagPath above
    // is built.
    form.SetLatest(versionFile(inst, QStringLiteral("new_version.ini"),
                               {QStringLiteral("ver=9.9"), QStringLiteral("rootpath=") + m_server.url(QString::fromStdString(root))}));
    m_boxes.clear();
    // Runs before ServerFolder and CheckFlagVersion, which both use the edition it detects.
    form.DetectProductEdition();
    QCOMPARE(m_boxes.count(), product.isEmpty() ? 1 : 0);

    QCOMPARE(form.ServerFolder(), folder);
    QCOMPARE(form.CheckFlagVersion(), mandatory);
    // Exactly one request in every row, served or not, so a failed flag download is not retried.
    QCOMPARE(m_server.requestCount(QString::fromStdString(flagPath)), 1);
    // The flag file is downloaded into appDir and left there when the server had it.
    QCOMPARE(inst.appHas(QStringLiteral("FLAG_VERSION_FILE")), !flag.isNull());
}

void TestTMainForm::flagVersionNotAskedInToolMode()
{
    Installation inst;
    platform::Application::instance()->setExeName(inst.appDir() + QStringLiteral("nimbrel.exe"));
    TMainForm form;
    // target_exe equal to ToolExe selects data-tool mode, where CheckFlagVersion answers false
    // without consulting the server.
    form.SetCurrent(versionFile(inst, QStringLiteral("version.ini"), {QStringLiteral("ver="), QStringLiteral("target_exe=") + ToolExe}));
    form.SetLatest(versionFile(inst, QStringLiteral("new_version.ini"), {QStringLiteral("rootpath=") + m_server.url(QStringLiteral("/"))}));
    // Request count taken before the call; the same count afterwards shows no flag download was
    // tried.
    const int before = int(m_server.requests().size());
    QVERIFY(!form.CheckFlagVersion());
    QCOMPARE(m_server.requests().size(), before);
    // DetectProductEdition is never called here, and the folder reads as dif/product/.
    QCOMPARE(form.ServerFolder(), QStringLiteral("dif/product/"));
}

void TestTMainForm::killProcessByName()
{
    Installation inst;
    // Two processes under the same exe name, each started from its own folder.
    QVERIFY(startStandIn(inst, QStringLiteral("Setup.tmp")));
    QVERIFY(startStandIn(inst, QStringLiteral("Setup.tmp")));
    QTRY_COMPARE(runningCount(QStringLiteral("Setup.tmp")), 2);

    // IsProcessRunning ignores letter case: SETUP.TMP finds the running Setup.tmp.
    QVERIFY(Nimbrel::IsProcessRunning(QStringLiteral("SETUP.TMP")));
    Nimbrel::KillProcessByName(QStringLiteral("setup.tmp")); // the name must match exactly
    // A short wait lets a mistaken kill take effect before the count is checked.
    QTest::qWait(100);
    QCOMPARE(runningCount(QStringLiteral("Setup.tmp")), 2);

    // Each call stops one matching process: the count goes from 2 to 1, then to 0.
    Nimbrel::KillProcessByName(QStringLiteral("Setup.tmp"));
    QTRY_COMPARE(runningCount(QStringLiteral("Setup.tmp")), 1);
    Nimbrel::KillProcessByName(QStringLiteral("Setup.tmp"));
    QTRY_COMPARE(runningCount(QStringLiteral("Setup.tmp")), 0);
    QVERIFY(!Nimbrel::IsProcessRunning(QStringLiteral("Setup.tmp")));
    Nimbrel::KillProcessByName(QStringLiteral("Setup.tmp")); // nothing left: nothing happens
}

void TestTMainForm::prepareStopsProgramsAndDownloads_data()
{
    QTest::addColumn<QString>("installedTarget");
    QTest::addColumn<bool>("workbook");
    QTest::addColumn<QString>("installerPath"); // on the server, under /inst/p/
    // Programs started before the call and expected to be gone afterwards; the same name may
    // appear twice, meaning two copies.
    QTest::addColumn<QStringList>("stopped");
    // Programs started before the call and expected to keep exactly one copy running.
    QTest::addColumn<QStringList>("kept");

    const QString product = QStringLiteral("Pellion2.exe");
    // Stopped in both tool and product mode: the run copy halvern_org.exe and two copies each of
    // Setup.tmp and the temporary file named after the installer and version.
    const QStringList always{QStringLiteral("halvern_org.exe"), QStringLiteral("Setup.tmp"), QStringLiteral("Setup.tmp"),
                             QStringLiteral("Setup_9_1.tmp"), QStringLiteral("Setup_9_1.tmp")};
    // Product mode: the server's installer is Setup_9_1.exe, built from installer_exe=Setup and
    // ver=9.1 with the dot turned into an underscore.
    QTest::newRow("product mode stops the product, not the tool")
        << product << false << "Setup_9_1.exe" << (always + QStringList{product}) << QStringList{ToolExe};
    const QStringList toolTmps{QStringLiteral("halvern_org.exe"), QStringLiteral("Setup.tmp"), QStringLiteral("Setup.tmp"),
                               QStringLiteral("Setup(9.1).tmp"), QStringLiteral("Setup(9.1).tmp")};
    // Data-tool mode names the installer Setup(9.1).exe, keeping the dot inside brackets, and its
    // temporary files follow the same pattern.
    QTest::newRow("data-tool mode stops the tool, not the product")
        << ToolExe << false << "Setup(9.1).exe" << (toolTmps + QStringList{ToolExe}) << QStringList{product};
    // Without a display no spreadsheet window can be found: the loop ends at once
    // and the tool itself is left alone, its workbook being open.
    QTest::newRow("data-tool mode with the workbook present leaves the tool")
        << ToolExe << true << "Setup(9.1).exe" << toolTmps << QStringList{product, ToolExe};
}

void TestTMainForm::prepareStopsProgramsAndDownloads()
{
    QFETCH(QString, installedTarget);
    QFETCH(bool, workbook);
    QFETCH(QString, installerPath);
    QFETCH(QStringList, stopped);
    QFETCH(QStringList, kept);

    Installation inst;
    platform::Application::instance()->setExeName(inst.appDir() + QStringLiteral("nimbrel.exe"));
    // 300000 bytes of 'i', compared byte for byte with the downloaded Setup.exe.
    const QByteArray installer(300000, 'i');
    // /instN/ prefix; the installer is served under its p/ folder, matching exepath=p/ in the
    // latest file.
    const std::string prefix = "/inst" + std::to_string(++m_row) + "/";
    // Handlers match by regular expression: the brackets of a tool installer's name are escaped.
    QString pattern = installerPath;
    // Setup(9.1).exe becomes Setup\(9.1\).exe; the unescaped dot still matches the dot in the
    // request.
    pattern.replace(u'(', QStringLiteral("\\(")).replace(u')', QStringLiteral("\\)"));
    m_server.serve(prefix + "p/" + pattern.toStdString(), installer);
    if (workbook)
        testsupport::writeFile(inst.installDir() + QStringLiteral("Kavtor_AB12345678.xlsm"), "x");
    // DISPLAY is removed while the form stops programs, so its window search finds nothing; it is
    // restored right after the call.
    const QByteArray savedDisplay = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");

    // Every program is running before the form is built, so the form has to find and stop them
    // itself.
    for (const QString &name : stopped + kept)
        QVERIFY2(startStandIn(inst, name), qPrintable(name));

    TMainForm form;
    form.SetCurrent(versionFile(inst, QStringLiteral("version.ini"), {QStringLiteral("ver=9.0"), QStringLiteral("target_exe=") + installedTarget}));
    form.SetLatest(versionFile(inst, QStringLiteral("new_version.ini"),
                               {QStringLiteral("ver=9.1"), QStringLiteral("target_exe=") + installedTarget, QStringLiteral("installer_exe=Setup"),
                                QStringLiteral("rootpath=") + m_server.url(QString::fromStdString(prefix)), QStringLiteral("exepath=p/")}));
    m_boxes.clear();

    // The installer is saved in appDir as Setup.exe, the bare installer_exe name, whatever it was
    // called on the server.
    QVERIFY(form.PrepareAndDownloadInstaller(form.GetLatest()));
    // Restored only when it had been set; an unset DISPLAY stays unset as it was before the test.
    if (!savedDisplay.isNull())
        qputenv("DISPLAY", savedDisplay);

    // Stopped programs may take a moment to exit, so each is polled for up to 2000 ms.
    for (const QString &name : stopped)
        QTRY_COMPARE_WITH_TIMEOUT(runningCount(name), 0, 2000);
    for (const QString &name : kept)
        QCOMPARE(runningCount(name), 1);
    QCOMPARE(testsupport::readFile(inst.appDir() + QStringLiteral("Setup.exe")), installer);
    // The download-complete box is the only box on this path.
    QCOMPARE(m_boxes.count(), 1);
    QCOMPARE(m_boxes.last().text, QStringLiteral("ダウンロードが完了しました。\r\n続けてインストールを開始します。"));
    QCOMPARE(m_boxes.last().caption, QStringLiteral("ダウンロード完了"));
    QCOMPARE(m_boxes.last().flags, 0x40040u);
}

void TestTMainForm::prepareReportsFailedDownload_data()
{
    QTest::addColumn<bool>("shortBody");
    QTest::addColumn<QString>("installerExe");
    QTest::addColumn<int>("boxes");
    // A 404 with a short body shows the failure box.
    QTest::newRow("not found: failure box") << false << "Setup" << 1;
    // A 206 that promises 1000 bytes but sends 3 and closes also fails, yet shows no box.
    QTest::newRow("incomplete: no box") << true << "Setup" << 0;
    // A name with a folder part is never written, neither in appDir nor in installDir, and shows
    // the failure box.
    QTest::newRow("installer name with a folder: never written") << false << "../Setup" << 1;
}

void TestTMainForm::prepareReportsFailedDownload()
{
    QFETCH(bool, shortBody);
    QFETCH(QString, installerExe);
    QFETCH(int, boxes);

    Installation inst;
    platform::Application::instance()->setExeName(inst.appDir() + QStringLiteral("nimbrel.exe"));
    // Answers every request with the one fixed response, then closes the socket.
    testsupport::RawServer raw([shortBody](int socket, const QByteArray &) {
        testsupport::RawServer::sendAll(socket, shortBody ? QByteArray("HTTP/1.1 206 Partial Content\r\nContent-Length: 1000\r\n\r\nabc")
                                                          : QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno"));
        return testsupport::RawServer::End::Close;
    });
    QVERIFY(raw.isListening());
    // An older Setup.exe is present first; with installer_exe=Setup it is gone afterwards, so a
    // failed download leaves no earlier installer behind.
    inst.writeApp(QStringLiteral("Setup.exe"), "older");
    TMainForm form;
    form.SetCurrent(versionFile(inst, QStringLiteral("version.ini"), {QStringLiteral("target_exe=Pellion2.exe")}));
    form.SetLatest(versionFile(inst, QStringLiteral("new_version.ini"),
                               {QStringLiteral("ver=9.1"), QStringLiteral("target_exe=Pellion2.exe"), QStringLiteral("installer_exe=") + installerExe,
                                QStringLiteral("rootpath=") + raw.url(QStringLiteral("/"))}));
    m_boxes.clear();

    QVERIFY(!form.PrepareAndDownloadInstaller(form.GetLatest()));
    QCOMPARE(m_boxes.count(), boxes);
    if (boxes) {
        QCOMPARE(m_boxes.last().text, QStringLiteral("インストーラのダウンロードに失敗しました。\r\nインターネットに接続されているか確認し、\r\n再度実行してください。"));
        QCOMPARE(m_boxes.last().caption, QStringLiteral("nimbrel.exe"));
        QCOMPARE(m_boxes.last().flags, 0u);
    }
    if (installerExe == QLatin1String("Setup"))
        QVERIFY(!inst.appHas(QStringLiteral("Setup.exe")));
    QVERIFY(!QFile::exists(inst.installDir() + QStringLiteral("Setup.exe")));
}

void TestTMainForm::handOverStartsRunCopy_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("args");
    // The version file name, when given, is passed to the run copy as its only argument; an empty
    // name passes none.
    QTest::newRow("with a version file name") << "new_version.ini" << QStringList{QStringLiteral("new_version.ini")};
    QTest::newRow("successor") << "next_version.ini" << QStringList{QStringLiteral("next_version.ini")};
    QTest::newRow("without a name") << "" << QStringList();
}

void TestTMainForm::handOverStartsRunCopy()
{
    QFETCH(QString, name);
    QFETCH(QStringList, args);

    Installation inst; // its folders hold blanks
    platform::Application *app = platform::Application::instance();
    app->setExeName(inst.appDir() + QStringLiteral("nimbrel.exe"));
    // Clears termination state left by earlier tests, since HandOver ends the application.
    app->reset();
    // A stand-in launcher records how it was started; an older run copy is replaced.
    inst.installFake(inst.appDir() + QStringLiteral("halvern.exe"));
    inst.writeApp(QStringLiteral("halvern_org.exe"), "older copy");
    TMainForm form;
    form.SetCurrent(versionFile(inst, QStringLiteral("version.ini"), {QStringLiteral("target_exe=Pellion2.exe")}));
    m_boxes.clear();

    // HandOver copies halvern.exe over halvern_org.exe, starts the copy with the name, and ends
    // the application.
    form.HandOver(form.GetCurrent(), name);

    QVERIFY(app->terminated()); // in effect on return
    // Waits for the one recorded start of the copied program.
    const auto started = inst.waitForStarts(1);
    QCOMPARE(started.size(), 1);
    QCOMPARE(started.first().exe, QStringLiteral("halvern_org.exe"));
    QCOMPARE(started.first().args, args);
    // The run copy now holds the launcher's bytes instead of "older copy".
    QCOMPARE(testsupport::readFile(inst.appDir() + QStringLiteral("halvern_org.exe")),
             testsupport::readFile(inst.appDir() + QStringLiteral("halvern.exe")));
    QCOMPARE(m_boxes.count(), 0);
    // Leaves the singleton unterminated for the tests that follow.
    app->reset();
}

void TestTMainForm::handOverCopyFailure_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("expected");
    // When the copy fails the form starts a program chosen by the installed target:
    // zorvik_verup.exe in product mode, the tool in data-tool mode, nothing when SetCurrent was
    // never called.
    QTest::newRow("product mode starts the data-update-kit updater") << "Pellion2.exe" << "zorvik_verup.exe";
    QTest::newRow("data-tool mode starts the tool") << ToolExe << ToolExe;
    QTest::newRow("no installed version file starts nothing") << "" << "";
}

void TestTMainForm::handOverCopyFailure()
{
    QFETCH(QString, target);
    QFETCH(QString, expected);

    Installation inst;
    platform::Application *app = platform::Application::instance();
    app->setExeName(inst.appDir() + QStringLiteral("nimbrel.exe"));
    app->reset();
    // Both programs exist, so only the mode decides which one is started.
    inst.installFake(inst.appDir() + QStringLiteral("zorvik_verup.exe"));
    inst.installFake(inst.installDir() + ToolExe);
    TMainForm form;
    if (!target.isEmpty())
        form.SetCurrent(versionFile(inst, QStringLiteral("version.ini"), {QStringLiteral("target_exe=") + target}));
    m_boxes.clear();

    form.HandOver(form.GetCurrent(), QStringLiteral("new_version.ini")); // no halvern.exe to copy

    // One failure box is shown in every row.
    QCOMPARE(m_boxes.count(), 1);
    QCOMPARE(m_boxes.last().text, QStringLiteral("【halvernのコピーに失敗】\r\n\r\nバージョンアップに失敗しました。\r\n再度やり直してください。"));
    QCOMPARE(m_boxes.last().caption, QStringLiteral("nimbrel.exe"));
    QCOMPARE(m_boxes.last().flags, 0x40000u);
    // Requested, but not yet in effect: no messages were processed.
    QVERIFY(app->terminateRequested());
    QVERIFY(!app->terminated());
    // Waits up to 1000 ms for a start, then 200 ms more so a start that should not happen would
    // have been recorded.
    inst.waitForStarts(1, 1000);
    QTest::qWait(200);
    QCOMPARE(startedNames(inst), expected.isEmpty() ? QStringList() : QStringList{expected});
    // A failed copy leaves no halvern_org.exe behind.
    QVERIFY(!inst.appHas(QStringLiteral("halvern_org.exe")));
    app->reset();
}

void TestTMainForm::updateFromDownloadToProductStart()
{
    // Needs the real launcher binary from the build; the test skips when it is absent.
    const QString launcher = testsupport::binDir() + QStringLiteral("halvern.exe");
    if (!QFile::exists(launcher))
        QSKIP("the launcher program has not been built");
    Installation inst; // its folders hold blanks
    platform::Application *app = platform::Application::instance();
    app->setExeName(inst.appDir() + QStringLiteral("nimbrel.exe"));
    app->reset();
    // The real launcher goes into appDir, where HandOver copies it to halvern_org.exe and starts
    // that copy.
    QVERIFY(QFile::copy(launcher, inst.appDir() + QStringLiteral("halvern.exe")));
    // The launcher's own boxes are recorded, not shown.
    qputenv("NIMBREL_BOX_RECORD", QFile::encodeName(inst.root() + QStringLiteral("launcher-boxes.txt")));
    inst.installFake(inst.binDir() + QStringLiteral("Pellion2.exe"));
    inst.installFake(inst.appDir() + QStringLiteral("zorvik_verup.exe"));
    inst.writeApp(QStringLiteral("off.ini"), QByteArray()); // this start goes to the product
    // The installer on the server is the stand-in program; it records its start.
    m_server.serve("/e2e/p/Setup_9_1.exe", testsupport::readFile(testsupport::fakeProgramPath()));
    // The installer on the server, Setup_9_1.exe, follows from installer_exe=Setup and ver=9.1
    // under rootpath /e2e/ plus exepath p/.
    const QStringList latestKeys{QStringLiteral("ver=9.1"), QStringLiteral("target_exe=Pellion2.exe"), QStringLiteral("installer_exe=Setup"),
                                 QStringLiteral("rootpath=") + m_server.url(QStringLiteral("/e2e/")), QStringLiteral("exepath=p/")};
    TMainForm form;
    form.SetCurrent(versionFile(inst, QStringLiteral("version.ini"),
                                {QStringLiteral("ver=9.0"), QStringLiteral("target_exe=Pellion2.exe"), QStringLiteral("installer_exe=Setup")}));
    // The latest file is new_version.ini, which the launcher deletes once the installer has
    // finished.
    form.SetLatest(versionFile(inst, QStringLiteral("new_version.ini"), latestKeys));
    m_boxes.clear();

    // Downloads the installer, hands over to the launcher copy and ends the application.
    form.RunUpdate();
    QVERIFY(app->terminated());

    // Two starts within 15000 ms: the installer saved as Setup.exe, then the product.
    const auto started = inst.waitForStarts(2, 15000);
    qunsetenv("NIMBREL_BOX_RECORD");
    QCOMPARE(startedNames(inst), (QStringList{QStringLiteral("Setup.exe"), QStringLiteral("Pellion2.exe")}));
    QCOMPARE(m_boxes.count(), 1); // the download-complete box
    // The launcher waited for the installer, then removed it and its version file.
    QTRY_VERIFY(!inst.appHas(QStringLiteral("Setup.exe")));
    QTRY_VERIFY(!inst.appHas(QStringLiteral("new_version.ini")));
    // off.ini is gone after the run, its start having gone to the product.
    QVERIFY(!inst.appHas(QStringLiteral("off.ini")));
    QVERIFY(inst.appHas(QStringLiteral("halvern_org.exe")));
    // The launcher showed no box, so its record file is empty.
    QCOMPARE(testsupport::readFile(inst.root() + QStringLiteral("launcher-boxes.txt")), QByteArray());
    app->reset();
}

void TestTMainForm::closeProgramWindow()
{
    // Starts a virtual X display; without one the test skips with its reason.
    testsupport::VirtualDisplay x;
    if (!x.start())
        QSKIP(qPrintable(x.skipReason()));
    Installation inst;
    platform::Application::instance()->setExeName(inst.appDir() + QStringLiteral("nimbrel.exe"));
    TMainForm form;
    const QString log = inst.root() + QStringLiteral("windows.log");
    // Copies the windowprog test program into its own folder as EXCEL.EXE, makes it executable and
    // starts it on the xcb platform writing to the shared log; CloseProgramWindow looks windows up
    // by that exe name.
    auto startWindows = [&](const QString &folder, const QStringList &options) {
        const QString path = inst.root() + folder + QStringLiteral("/EXCEL.EXE");
        QDir().mkpath(inst.root() + folder);
        QFile::copy(testsupport::testBinDir() + QStringLiteral("windowprog"), path);
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        // Parented to the test object, so the process object is deleted along with it.
        auto *p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("WINDOWPROG_LOG"), log);
        p->setProcessEnvironment(env);
        testsupport::VirtualDisplay::dieWithTest(*p);
        p->start(path, options);
        return p;
    };
    // Non-empty log lines; the test waits for the first line before acting, and later lines record
    // which window closed.
    auto lines = [&] { return QString::fromUtf8(testsupport::readFile(log)).split(u'\n', Qt::SkipEmptyParts); };

    QProcess *hidden = startWindows(QStringLiteral("a"), {QStringLiteral("--hidden")});
    QVERIFY(testsupport::waitFor([&] { return lines().size() == 1; }, 10000));
    QVERIFY(!form.CloseProgramWindow(QStringLiteral("excel.exe"))); // only hidden windows
    hidden->kill();
    hidden->waitForFinished();
    // Removed so the next program's log starts again from its first line.
    QFile::remove(log);

    QProcess *excel = startWindows(QStringLiteral("b"), {QStringLiteral("--dialog")});
    QVERIFY(testsupport::waitFor([&] { return lines().size() == 1; }, 10000));
    // One call closes one window, the dialog first; later lines show "close dialog".
    QVERIFY(form.CloseProgramWindow(QStringLiteral("excel.exe")));
    QTRY_COMPARE(lines().mid(1), QStringList{QStringLiteral("close dialog")});
    // The name matches in any letter case; this second call closes the main window.
    QVERIFY(form.CloseProgramWindow(QStringLiteral("EXCEL.EXE")));
    QTRY_COMPARE(lines().mid(1), (QStringList{QStringLiteral("close dialog"), QStringLiteral("close main")}));
    QVERIFY(excel->waitForFinished(5000));
    // Once the program has exited no window is left, and the call returns false.
    QVERIFY(!form.CloseProgramWindow(QStringLiteral("EXCEL.EXE")));
}

namespace {

// Successor executable name; its KKAA123456 matches the KK/AA123456/ folders that end every
// successor URL used below.
const QString SuccessorExe = QStringLiteral("Kavtor_KKAA123456.exe");

// The question of the successor offer, with the installed and the successor's names.
QString successorQuestion(const QString &next, const QString &current)
{
    // The full-width spaces and CRLFs are part of the text the box must show exactly.
    return QStringLiteral("【情報】\r\n　　単価更新版\r\n　　") + next + QStringLiteral("\r\n　　がリリースされました。\r\n\r\n")
        + QStringLiteral("　　現在使用中のツール\r\n　　") + current + QStringLiteral("\r\n\r\n【注意】\r\n")
        + QStringLiteral("　　単価更新版を使用するには、\r\n　　") + current + QStringLiteral("\r\n")
        + QStringLiteral("　　を終了し、インストールに必要な\r\n　　プログラムをダウンロード、\r\n")
        + QStringLiteral("　　実行する必要があります。\r\n\r\n　　") + current
        + QStringLiteral("\r\n　　を終了し、単価更新版の\r\n　　インストールを行いますか？");
}

// Empty when no log was written, so line counts come out as zero.
QByteArray errorLog(const Installation &inst)
{
    const QString path = inst.appDir() + QStringLiteral("nimbrel_errorlog.txt");
    return QFile::exists(path) ? testsupport::readFile(path) : QByteArray();
}

// The successor's version file as the server publishes it; its installer lies under `root`.
QByteArray successorVersionFile(const QString &root)
{
    // The successor's installer lies under root plus exepath inst/, named from installer_exe
    // NextSetup; at ver 2.0 it is served as NextSetup(2.0).exe.
    return "[version]\r\nname=新ツール\r\nver=2.0\r\ntarget_exe=" + SuccessorExe.toUtf8() + "\r\nrootpath=" + root.toUtf8()
        + "\r\nexepath=inst/\r\ninstaller_exe=NextSetup\r\n";
}

} // namespace

void TestTMainForm::layOutSuccessor(Installation &inst, TMainForm &form, const QString &nextproduct)
{
    // Clears termination state, since an accepted offer can end the application.
    platform::Application::instance()->reset();
    // Short timeouts so the row aimed at a port with no listener fails quickly.
    form.headerClient().setConnectTimeout(2000);
    form.headerClient().setReadTimeout(2000);
    form.SetDownloadTimeouts(2000, 2000);
    // The installed name appears in the offer question as the tool in use.
    form.SetCurrent(versionFile(inst, QStringLiteral("version.ini"),
                                {QStringLiteral("name=旧ツール"), QStringLiteral("ver=1.0"), QStringLiteral("target_exe=") + ToolExe}));
    // nextproduct names the successor folder in the latest file; the check also receives the URL
    // as its argument.
    form.SetLatest(versionFile(inst, QStringLiteral("new_version.ini"),
                               {QStringLiteral("ver=1.0"), QStringLiteral("target_exe=") + ToolExe, QStringLiteral("exepath=p/"),
                                QStringLiteral("nextproduct=") + nextproduct}));
    m_boxes.clear();
}

void TestTMainForm::successorCheckMakesNoRequest_data()
{
    QTest::addColumn<QString>("nextproduct");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<int>("logLines");
    // An empty URL returns at once, with no request and no log line.
    QTest::newRow("no successor named") << "" << false << 0;
    // An installed successor, found in toolsRootDir under 123456/, also returns before any
    // request.
    QTest::newRow("successor installed already") << "/none/KK/AA123456/" << true << 0;
    // /none/KK lacks the code folder the form takes from the URL, so it logs an index error
    // instead of asking the server.
    QTest::newRow("URL too short for tool kind and codes") << "/none/KK" << false << 1;
}

void TestTMainForm::successorCheckMakesNoRequest()
{
    QFETCH(QString, nextproduct);
    QFETCH(bool, installed);
    QFETCH(int, logLines);
    Installation inst;
    platform::Application::instance()->setExeName(inst.appDir() + QStringLiteral("nimbrel.exe"));
    if (installed)
        inst.installFake(inst.toolsRootDir() + QStringLiteral("123456/") + SuccessorExe);
    // An empty nextproduct stays an empty URL rather than becoming the server's root.
    const QString url = nextproduct.isEmpty() ? QString() : m_server.url(nextproduct);
    TMainForm form;
    layOutSuccessor(inst, form, url);
    const auto before = m_server.requests().size();

    form.CheckNextProduct(url);

    QCOMPARE(m_server.requests().size(), before);
    QCOMPARE(m_boxes.count(), 0);
    // No next_version.ini is written when nothing was asked of the server.
    QVERIFY(!inst.appHas(QStringLiteral("next_version.ini")));
    const QByteArray log = errorLog(inst);
    QCOMPARE(log.count("\r\n"), logLines);
    if (logLines)
        QVERIFY(log.contains("] TMainForm::CheckNextProduct() -> " + url.toUtf8() + "p/version.ini is List index out of bounds (5)\r\n"));
}

void TestTMainForm::successorCheckAgainstTheServer_data()
{
    QTest::addColumn<QString>("answer"); // what the server does for the successor's version file
    QTest::addColumn<bool>("offered");
    QTest::addColumn<QByteArray>("logged"); // the log line's text after the URL, or empty

    // ok and moved publish the successor's file on m_server; these are the only rows that offer.
    QTest::newRow("published: 200 OK offers") << "ok" << true << QByteArray();
    QTest::newRow("redirect to another folder is followed") << "moved" << true << QByteArray();
    // Rows starting "raw " go to the raw server, whose status line is the text after "raw "; only
    // the exact "200 OK" offers.
    QTest::newRow("200 with another reason phrase: no offer") << "raw 200 Fine" << false << QByteArray();
    QTest::newRow("204: no offer") << "raw 204 No Content" << false << QByteArray();
    QTest::newRow("not published: 404 logged") << "missing" << false << QByteArray(" is HTTP/1.1 404 Not Found");
    QTest::newRow("redirect to the error page: logged, not followed") << "error page" << false << QByteArray(" is HTTP/1.1 302 Found");
    // closed points at port 1 on the loopback address, where the connection is refused and logged.
    QTest::newRow("no server: logged") << "closed" << false << QByteArray(" is Couldn't connect to server");
    // HEAD gets 200 but GET gets 500, so the offer is dropped and the download form writes the log
    // line.
    QTest::newRow("HEAD answers but the file cannot be fetched") << "raw head only" << false << QByteArray();
}

void TestTMainForm::successorCheckAgainstTheServer()
{
    QFETCH(QString, answer);
    QFETCH(bool, offered);
    QFETCH(QByteArray, logged);

    Installation inst;
    platform::Application::instance()->setExeName(inst.appDir() + QStringLiteral("nimbrel.exe"));
    const std::string folder = "/succ" + std::to_string(++m_row) + "/";
    // The successor folder URL ends KK/AA123456/; the form appends p/version.ini to it.
    const QString nextproduct = m_server.url(QString::fromStdString(folder) + QStringLiteral("KK/AA123456/"));
    const QString versionPath = QString::fromStdString(folder) + QStringLiteral("KK/AA123456/p/version.ini");
    // The published file's rootpath is the /succN/ folder, so its installer lies under
    // /succN/inst/.
    const QByteArray published = successorVersionFile(m_server.url(QString::fromStdString(folder)));
    if (answer == QLatin1String("ok")) {
        m_server.serve(versionPath.toStdString(), published);
    } else if (answer == QLatin1String("moved")) {
        // A 302 to another folder that serves the same file; the form follows it and still offers.
        m_server.redirect(versionPath.toStdString(), 302, QString::fromStdString(folder) + QStringLiteral("elsewhere/version.ini"));
        m_server.serve(folder + "elsewhere/version.ini", published);
    } else if (answer == QLatin1String("missing")) {
        m_server.serve(versionPath.toStdString(), "not here", 404);
    } else if (answer == QLatin1String("error page")) {
        // A 302 to the shared /404.htm, which the form must not follow.
        m_server.redirect(versionPath.toStdString(), 302, QStringLiteral("/404.htm"));
    }
    // Answers the test server will not give: a reason phrase of our own, and a
    // HEAD that succeeds while the GET fails.
    std::atomic<int> rawRequests{0};
    // Counts every request reaching the raw server, for the head-only row's check of two.
    testsupport::RawServer raw([&](int socket, const QByteArray &head) {
        ++rawRequests;
        // For "raw 200 Fine" the status line is "HTTP/1.1 200 Fine", mid(4) dropping the "raw "
        // prefix.
        QByteArray response = "HTTP/1.1 " + answer.mid(4).toUtf8() + "\r\nContent-Length: 0\r\n\r\n";
        // For the head-only row a HEAD gets 200 and any other method 500.
        if (answer == QLatin1String("raw head only"))
            response = head.startsWith("HEAD ") ? QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n")
                                                : QByteArray("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n");
        testsupport::RawServer::sendAll(socket, response);
        return testsupport::RawServer::End::Close;
    });
    QVERIFY(raw.isListening());
    QString url = nextproduct;
    // Raw and closed rows point the form away from m_server, so the /succN/ paths stay unused.
    if (answer.startsWith(QLatin1String("raw ")))
        url = raw.url(QStringLiteral("/x/KK/AA123456/"));
    else if (answer == QLatin1String("closed"))
        url = QStringLiteral("http://127.0.0.1:1/x/KK/AA123456/");

    TMainForm form;
    layOutSuccessor(inst, form, url);
    // A file from an earlier offer, to see whether this check replaces it, removes it or leaves
    // it.
    inst.writeApp(QStringLiteral("next_version.ini"), "[version]\r\nname=前回\r\n");
    // Declines the offer if one is asked; rows without an offer never use this answer.
    m_boxes.addAnswer(platform::mb::IDNO);
    const auto before = m_server.requests().size();
    // Counted before the call, so the error-page row can show /404.htm was not requested again.
    const int errorPageRequests = m_server.requestCount(QStringLiteral("/404.htm"));

    form.CheckNextProduct(url);

    QCOMPARE(m_boxes.count(), offered ? 1 : 0);
    if (offered) {
        // Asked once; declined, the downloaded successor version file stays.
        QCOMPARE(m_boxes.last().text, successorQuestion(QStringLiteral("新ツール"), QStringLiteral("旧ツール")));
        QCOMPARE(m_boxes.last().caption, QStringLiteral("単価更新版確認"));
        QCOMPARE(m_boxes.last().flags, 0x42044u);
        QVERIFY(!m_boxes.last().hadOwner);
        QCOMPARE(testsupport::readFile(inst.appDir() + QStringLiteral("next_version.ini")), published);
        // This check's requests on m_server: a HEAD on the version path first, the GET of the file
        // last.
        const QList<TestServer::Request> requests = m_server.requests().mid(before);
        QCOMPARE(requests.first().method, QStringLiteral("HEAD"));
        QCOMPARE(requests.first().path, versionPath);
        QCOMPARE(requests.last().method, QStringLiteral("GET"));
    } else {
        // Nothing offered: a file from an earlier offer is gone only when a download was tried.
        QCOMPARE(inst.appHas(QStringLiteral("next_version.ini")), answer != QLatin1String("raw head only"));
    }
    // Declining, or having nothing to offer, never asks the application to end and starts no
    // program.
    QVERIFY(!platform::Application::instance()->terminateRequested());
    QCOMPARE(inst.started().size(), 0);

    const QByteArray log = errorLog(inst);
    if (answer == QLatin1String("raw head only")) {
        // The failed download is the download dialog's to log.
        QCOMPARE(rawRequests.load(), 2);
        QCOMPARE(log.count("\r\n"), 1);
        QVERIFY(log.contains("] TDownloadForm::Download() -> " + url.toUtf8() + "p/version.ini is HTTP/1.1 500 Internal Server Error"));
    } else {
        // All other rows log at most one line, naming the successor's version file URL followed by
        // the status or error.
        QCOMPARE(log.count("\r\n"), logged.isEmpty() ? 0 : 1);
        if (!logged.isEmpty())
            QVERIFY2(log.contains("] TMainForm::CheckNextProduct() -> " + url.toUtf8() + "p/version.ini" + logged), log.constData());
    }
    if (answer == QLatin1String("error page"))
        QCOMPARE(errorPageRequests, m_server.requestCount(QStringLiteral("/404.htm"))); // no second attempt
}

void TestTMainForm::successorOfferAccepted_data()
{
    QTest::addColumn<bool>("installerServed");
    QTest::newRow("installer downloaded: hand-over with the successor file") << true;
    QTest::newRow("installer download fails: the run goes on") << false;
}

void TestTMainForm::successorOfferAccepted()
{
    QFETCH(bool, installerServed);

    Installation inst;
    platform::Application *app = platform::Application::instance();
    app->setExeName(inst.appDir() + QStringLiteral("nimbrel.exe"));
    app->reset();
    inst.installFake(inst.appDir() + QStringLiteral("halvern.exe"));
    const std::string folder = "/succ" + std::to_string(++m_row) + "/";
    const QString nextproduct = m_server.url(QString::fromStdString(folder) + QStringLiteral("KK/AA123456/"));
    m_server.serve(folder + "KK/AA123456/p/version.ini", successorVersionFile(m_server.url(QString::fromStdString(folder))));
    // 200000 bytes of 's', compared byte for byte once saved as NextSetup.exe.
    const QByteArray installer(200000, 's');
    if (installerServed)
        m_server.serve(folder + "inst/NextSetup\\(2\\.0\\)\\.exe", installer);

    TMainForm form;
    layOutSuccessor(inst, form, nextproduct);
    // Accepts the offer, leading to the installer download.
    m_boxes.addAnswer(platform::mb::IDYES);

    form.CheckNextProduct(nextproduct);

    // The first box is the offer question in both rows.
    QCOMPARE(m_boxes.records().first().caption, QStringLiteral("単価更新版確認"));
    QVERIFY(inst.appHas(QStringLiteral("next_version.ini")));
    if (installerServed) {
        QCOMPARE(m_boxes.count(), 2);
        QCOMPARE(m_boxes.last().caption, QStringLiteral("ダウンロード完了"));
        QCOMPARE(testsupport::readFile(inst.appDir() + QStringLiteral("NextSetup.exe")), installer);
        // Ended: the hand-over's termination is in effect, and asked for once more.
        QVERIFY(app->terminated());
        const auto started = inst.waitForStarts(1);
        QCOMPARE(started.size(), 1);
        QCOMPARE(started.first().exe, QStringLiteral("halvern_org.exe"));
        // The run copy receives next_version.ini rather than new_version.ini as its argument.
        QCOMPARE(started.first().args, QStringList{QStringLiteral("next_version.ini")});
    } else {
        QCOMPARE(m_boxes.count(), 2);
        QCOMPARE(m_boxes.last().text, QStringLiteral("インストーラのダウンロードに失敗しました。\r\nインターネットに接続されているか確認し、\r\n再度実行してください。"));
        // After a failed installer download no termination is requested and no run copy is made.
        QVERIFY(!app->terminateRequested());
        QVERIFY(!inst.appHas(QStringLiteral("halvern_org.exe")));
        // A 200 ms wait gives a start that should not happen time to be recorded.
        QTest::qWait(200);
        QCOMPARE(inst.started().size(), 0);
    }
    app->reset();
}

// ---- Update questions and version notices ----

namespace {

// A notice for the published version 9.1 with every key; only the keys of its
// type are read.
QByteArray noticeFile(const QByteArray &section, const QByteArray &type, bool withUrl = true)
{
    // MSG_TEXT holds a literal backslash-r backslash-n, which the dialog turns into a line break,
    // as confirmAndUpdate expects.
    QByteArray text = "[" + section + "]\r\nMSG_TYPE=" + type + "\r\nMSG_TITLE=お知らせ\r\nMSG_TEXT=一行目\\r\\n二行目\r\n"
                      "MSG_BTN=詳しく\r\n";
    // Without withUrl the file has no MSG_URL, so a URL notice has no address.
    if (withUrl)
        text += "MSG_URL=http://127.0.0.1:1/notice.html\r\n";
    return text;
}

// What the notice dialog showed while it was open.
struct NoticeSeen {
    bool shown = false;
    QString title;
    QString message;
    bool linkShown = false;
    QString buttonText;
    // True when the dialog had no parent widget.
    bool ownerless = false;
    // Whether VERSION_MSG.ini was still in appDir while the dialog was showing.
    bool fileThere = false;
};

} // namespace

void TestTMainForm::questions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mandatory");
    QTest::addColumn<QString>("optional");
    QTest::addColumn<QString>("again");

    // The three expected question texts put the installed file's name into every gap, with the
    // installed and latest versions on their own lines.
    QTest::newRow("installed name given")
        << QStringLiteral("Pellion 2 積算")
        << QStringLiteral(
        "【重要】\r\n"
        "　　Pellion 2 積算\r\n"
        "　　がバージョンアップされました。\r\n"
        "\r\n"
        "　　現在のバージョン：9.0\r\n"
        "　　最新のバージョン：9.1\r\n"
        "\r\n"
        "　　今後の配信データ形式変更に伴い、\r\n"
        "　　必ず Pellion 2 積算 本体の更新をお願いします。\r\n"
        "　　本体の更新をされない場合、データ更新を行えなくなります。\r\n"
        "\r\n"
        "【注意】\r\n"
        "　　バージョンアップを実行するには、\r\n"
        "　　Pellion 2 積算\r\n"
        "　　を終了し、バージョンアップに必要な\r\n"
        "　　プログラムをダウンロード、\r\n"
        "　　実行する必要があります。\r\n"
        "\r\n"
        "　　Pellion 2 積算\r\n"
        "　　を終了し、バージョンアップを行いますか？")
        << QStringLiteral(
        "【情報】\r\n"
        "　　Pellion 2 積算\r\n"
        "　　がバージョンアップされました。\r\n"
        "\r\n"
        "　　現在のバージョン：9.0\r\n"
        "　　最新のバージョン：9.1\r\n"
        "\r\n"
        "【注意】\r\n"
        "　　バージョンアップを実行するには、\r\n"
        "　　Pellion 2 積算\r\n"
        "　　を終了し、バージョンアップに必要な\r\n"
        "　　プログラムをダウンロード、\r\n"
        "　　実行する必要があります。\r\n"
        "\r\n"
        "　　Pellion 2 積算\r\n"
        "　　を終了し、バージョンアップを行いますか？")
        << QStringLiteral(
        "【重要】\r\n"
        "\r\n"
        "　　Pellion 2 積算 本体を更新しないと\r\n"
        "　　最新の更新データがあっても通知されません！\r\n"
        "　　必ずバージョンアップを適用して下さい。\r\n"
        "\r\n"
        "　　今すぐバージョンアップを行いますか？");
    // An empty name leaves its gaps empty; nothing else changes.
    QTest::newRow("installed name empty")
        << QString()
        << QStringLiteral(
        "【重要】\r\n"
        "　　\r\n"
        "　　がバージョンアップされました。\r\n"
        "\r\n"
        "　　現在のバージョン：9.0\r\n"
        "　　最新のバージョン：9.1\r\n"
        "\r\n"
        "　　今後の配信データ形式変更に伴い、\r\n"
        "　　必ず  本体の更新をお願いします。\r\n"
        "　　本体の更新をされない場合、データ更新を行えなくなります。\r\n"
        "\r\n"
        "【注意】\r\n"
        "　　バージョンアップを実行するには、\r\n"
        "　　\r\n"
        "　　を終了し、バージョンアップに必要な\r\n"
        "　　プログラムをダウンロード、\r\n"
        "　　実行する必要があります。\r\n"
        "\r\n"
        "　　\r\n"
        "　　を終了し、バージョンアップを行いますか？")
        << QStringLiteral(
        "【情報】\r\n"
        "　　\r\n"
        "　　がバージョンアップされました。\r\n"
        "\r\n"
        "　　現在のバージョン：9.0\r\n"
        "　　最新のバージョン：9.1\r\n"
        "\r\n"
        "【注意】\r\n"
        "　　バージョンアップを実行するには、\r\n"
        "　　\r\n"
        "　　を終了し、バージョンアップに必要な\r\n"
        "　　プログラムをダウンロード、\r\n"
        "　　実行する必要があります。\r\n"
        "\r\n"
        "　　\r\n"
        "　　を終了し、バージョンアップを行いますか？")
        << QStringLiteral(
        "【重要】\r\n"
        "\r\n"
        "　　 本体を更新しないと\r\n"
        "　　最新の更新データがあっても通知されません！\r\n"
        "　　必ずバージョンアップを適用して下さい。\r\n"
        "\r\n"
        "　　今すぐバージョンアップを行いますか？");
}

void TestTMainForm::questions()
{
    QFETCH(QString, name);
    QFETCH(QString, mandatory);
    QFETCH(QString, optional);
    QFETCH(QString, again);

    Installation inst;
    platform::Application::instance()->setExeName(inst.appDir() + QStringLiteral("nimbrel.exe"));
    TMainForm form;
    form.SetCurrent(versionFile(inst, QStringLiteral("version.ini"),
                                {QStringLiteral("name=") + name, QStringLiteral("ver=9.0"), QStringLiteral("target_exe=Pellion2.exe")}));
    // The latest file's name=other must not appear in any question; only its ver 9.1 is used.
    form.SetLatest(versionFile(inst, QStringLiteral("new_version.ini"), {QStringLiteral("name=other"), QStringLiteral("ver=9.1")}));
    m_boxes.clear();
    // Scripted answers in order: 6 for the first question and 7 for the other two, each returned
    // unchanged by its Ask method.
    m_boxes.script({6, 7, 7});

    QCOMPARE(form.AskMandatoryUpdate(), 6);
    QCOMPARE(form.AskOptionalUpdate(), 7);
    QCOMPARE(form.AskUpdateAgain(), 7);

    QCOMPARE(m_boxes.count(), 3);
    const auto &boxes = m_boxes.records();
    QCOMPARE(boxes[0].text, mandatory);
    QCOMPARE(boxes[0].caption, QStringLiteral("バージョンアップ確認"));
    QCOMPARE(boxes[0].flags, 0x42034u);
    QCOMPARE(boxes[1].text, optional);
    QCOMPARE(boxes[1].caption, QStringLiteral("バージョンアップ確認"));
    QCOMPARE(boxes[1].flags, 0x42044u);
    QCOMPARE(boxes[2].text, again);
    QCOMPARE(boxes[2].caption, QStringLiteral("バージョンアップのお願い"));
    QCOMPARE(boxes[2].flags, 0x42034u);
    for (const auto &box : boxes)
        QVERIFY(!box.hadOwner);
}

void TestTMainForm::confirmAndUpdate_data()
{
    QTest::addColumn<bool>("mandatory");
    // Answers for the question boxes in the order asked; 6 is Yes and 7 is No, as the row names
    // show.
    QTest::addColumn<QList<int>>("answers"); // of the questions, in order
    QTest::addColumn<QString>("published");
    QTest::addColumn<QByteArray>("notice"); // null: not on the server
    QTest::addColumn<QString>("action");    // on the notice: "" none expected, "update", "later", "closebox"
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("boxes"); // captions, in order
    QTest::addColumn<bool>("fetched");      // the notice file was asked for
    QTest::addColumn<bool>("updated");      // RunUpdate asked for the installer
    QTest::addColumn<bool>("linkShown");

    const QString ask = QStringLiteral("バージョンアップ確認");
    const QString askAgain = QStringLiteral("バージョンアップのお願い");
    // The failure box is the last one whenever the update runs, since no installer is served under
    // the latest root.
    const QString failed = QStringLiteral("nimbrel.exe"); // the installer download failure box
    const QByteArray text = noticeFile("9.1", "TEXT");

    // Mandatory path: No to the first question leads to the ask-again box, whose Yes runs the
    // update.
    QTest::newRow("mandatory: No, then Yes runs the update")
        << true << QList<int>{7, 6} << "9.1" << text << "" << 6 << QStringList{ask, askAgain, failed} << false << true << false;
    // Two Nos end with 7 and fetch no notice; notices are fetched only after the optional question
    // is declined.
    QTest::newRow("mandatory: No twice fetches no notice")
        << true << QList<int>{7, 7} << "9.1" << text << "" << 7 << QStringList{ask, askAgain} << false << false << false;
    QTest::newRow("mandatory: Yes") << true << QList<int>{6} << "9.1" << text << "" << 6 << QStringList{ask, failed} << false << true << false;
    QTest::newRow("optional: Yes") << false << QList<int>{6} << "9.1" << text << "" << 6 << QStringList{ask, failed} << false << true << false;
    // Declining the optional question fetches the notice; its Update button returns 6 and runs the
    // update.
    QTest::newRow("optional declined, text notice, its update button runs the update")
        << false << QList<int>{7} << "9.1" << text << "update" << 6 << QStringList{ask, failed} << true << true << false;
    QTest::newRow("optional declined, text notice, not now")
        << false << QList<int>{7} << "9.1" << text << "later" << 7 << QStringList{ask} << true << false << false;
    // Closing with the window's close box counts as not now and returns 7.
    QTest::newRow("optional declined, notice closed by its close box")
        << false << QList<int>{7} << "9.1" << text << "closebox" << 7 << QStringList{ask} << true << false << false;
    // A URL notice shows the link panel with its MSG_BTN text.
    QTest::newRow("optional declined, link notice")
        << false << QList<int>{7} << "9.1" << noticeFile("9.1", "URL") << "later" << 7 << QStringList{ask} << true << false << true;
    QTest::newRow("link notice, its update button runs the update")
        << false << QList<int>{7} << "9.1" << noticeFile("9.1", "URL") << "update" << 6 << QStringList{ask, failed} << true << true << true;
    // A URL notice without MSG_URL shows as a text notice, with the link panel hidden.
    QTest::newRow("link notice without an address shows as a text notice")
        << false << QList<int>{7} << "9.1" << noticeFile("9.1", "URL", false) << "later" << 7 << QStringList{ask} << true << false << false;
    // The section is matched to the published ver ignoring case: V9.1-rc finds [v9.1-RC].
    QTest::newRow("section named in another letter case still matches")
        << false << QList<int>{7} << "V9.1-rc" << noticeFile("v9.1-RC", "TEXT") << "later" << 7 << QStringList{ask} << true << false << false;
    // MSG_TYPE is matched case-sensitively: "text" is neither TEXT nor URL, so no dialog opens.
    QTest::newRow("type in lower case shows no notice")
        << false << QList<int>{7} << "9.1" << noticeFile("9.1", "text") << "" << 7 << QStringList{ask} << true << false << false;
    QTest::newRow("no section for the published version")
        << false << QList<int>{7} << "9.1" << noticeFile("9.0", "TEXT") << "" << 7 << QStringList{ask} << true << false << false;
    // A failed notice download shows nothing and the run ends with 7.
    QTest::newRow("notice file missing on the server")
        << false << QList<int>{7} << "9.1" << QByteArray() << "" << 7 << QStringList{ask} << true << false << false;
}

TestTMainForm::NoticeServer TestTMainForm::layOutNoticeRun(Installation &inst, TMainForm &form, const QString &published,
                                                          const QByteArray &notice)
{
    // Notices come from the installed file's server, installers from the latest file's.
    NoticeServer paths;
    // Both roots share this row's number; the latest root does not increment it again.
    paths.installedRoot = QStringLiteral("/notice%1/").arg(++m_row);
    paths.latestRoot = QStringLiteral("/latest%1/").arg(m_row);
    // The notice lies under the installed root's dif/product/, the folder used when no edition is
    // detected.
    paths.noticePath = paths.installedRoot + QStringLiteral("dif/product/VERSION_MSG.ini");
    if (!notice.isNull())
        m_server.serve(paths.noticePath.toStdString(), notice);
    // Short timeouts keep the missing-notice and failed-installer rows quick.
    form.SetDownloadTimeouts(2000, 2000);
    form.SetCurrent(versionFile(inst, QStringLiteral("version.ini"),
                                {QStringLiteral("name=Pellion 2"), QStringLiteral("ver=9.0"), QStringLiteral("target_exe=Pellion2.exe"),
                                 QStringLiteral("installer_exe=NoticeSetup"), QStringLiteral("rootpath=") + m_server.url(paths.installedRoot)}));
    form.SetLatest(versionFile(inst, QStringLiteral("new_version.ini"),
                               {QStringLiteral("ver=") + published, QStringLiteral("target_exe=Pellion2.exe"),
                                QStringLiteral("installer_exe=NoticeSetup"), QStringLiteral("rootpath=") + m_server.url(paths.latestRoot),
                                QStringLiteral("exepath=p/")}));
    return paths;
}

void TestTMainForm::confirmAndUpdate()
{
    QFETCH(bool, mandatory);
    QFETCH(QList<int>, answers);
    QFETCH(QString, published);
    QFETCH(QByteArray, notice);
    QFETCH(QString, action);
    QFETCH(int, answer);
    QFETCH(QStringList, boxes);
    QFETCH(bool, fetched);
    QFETCH(bool, updated);
    QFETCH(bool, linkShown);

    Installation inst;
    platform::Application *app = platform::Application::instance();
    app->setExeName(inst.appDir() + QStringLiteral("nimbrel.exe"));
    app->reset();
    NoticeSeen seen;
    // A QPointer becomes null if the timer is deleted first, so the later delete does nothing in
    // that case.
    QPointer<QTimer> driver;
    NoticeServer paths;
    {
        TMainForm form;
        paths = layOutNoticeRun(inst, form, published, notice);
        m_boxes.clear();
        for (int a : answers)
            m_boxes.addAnswer(a);

        // whenModal runs the handler once a TLinkButton_Form is modal; it records what the dialog
        // shows, then answers according to action.
        driver = testsupport::whenModal<Nimbrel::TLinkButton_Form>([&](Nimbrel::TLinkButton_Form *dialog) {
            seen.shown = true;
            seen.title = dialog->windowTitle();
            seen.message = dialog->Text_Memo->toPlainText();
            seen.linkShown = dialog->LinkBtn_Panel->isVisible();
            seen.buttonText = dialog->Link_Btn->text();
            seen.ownerless = dialog->parentWidget() == nullptr;
            seen.fileThere = inst.appHas(QStringLiteral("VERSION_MSG.ini"));
            if (action == QLatin1String("update"))
                QTest::mouseClick(dialog->Update_Btn, Qt::LeftButton);
            else if (action == QLatin1String("closebox")) {
                // A close event sent to the window handle, the same as using the title bar's close
                // box.
                QCloseEvent close;
                QCoreApplication::sendEvent(dialog->windowHandle(), &close);
            } else
                QTest::mouseClick(dialog->Close_Btn, Qt::LeftButton);
        });

        // Returns the final answer: 6 when the update ran, 7 otherwise.
        QCOMPARE(form.ConfirmAndUpdate(mandatory), answer);

        QVERIFY(!form.isVisible());
        // While the form exists the notice file stays in appDir only when it was fetched and
        // served.
        QCOMPARE(inst.appHas(QStringLiteral("VERSION_MSG.ini")), fetched && !notice.isNull());
    }
    // The notice file never outlives the main form.
    QVERIFY(!inst.appHas(QStringLiteral("VERSION_MSG.ini")));
    delete driver;
    // References into paths, which was copied out of the form's scope and still lives.
    const QString &latestRoot = paths.latestRoot;
    const QString &noticePath = paths.noticePath;

    QStringList captions;
    for (const auto &box : m_boxes.records())
        captions << box.caption;
    QCOMPARE(captions, boxes);
    if (updated)
        QVERIFY(m_boxes.last().text.startsWith(QStringLiteral("インストーラのダウンロードに失敗しました。")));
    QCOMPARE(m_server.requestCount(noticePath), fetched ? 1 : 0);
    int installerRequests = 0;
    int noticeRequestsElsewhere = 0;
    for (const auto &request : m_server.requests()) {
        // Installer requests land under the latest root's p/ folder, so this counts installer
        // downloads.
        installerRequests += request.path.startsWith(latestRoot + QStringLiteral("p/"));
        // Counts VERSION_MSG.ini requests under the latest root; there must be none, since notices
        // come only from the installed root.
        noticeRequestsElsewhere += request.path.startsWith(latestRoot) && request.path.endsWith(QStringLiteral("VERSION_MSG.ini"));
    }
    QCOMPARE(installerRequests, updated ? 1 : 0);
    QCOMPARE(noticeRequestsElsewhere, 0);

    QCOMPARE(seen.shown, !action.isEmpty());
    if (seen.shown) {
        QCOMPARE(seen.title, QStringLiteral("お知らせ"));
        // The literal backslash-r backslash-n of MSG_TEXT arrives as a newline.
        QCOMPARE(seen.message, QStringLiteral("一行目\n二行目"));
        QCOMPARE(seen.linkShown, linkShown);
        if (linkShown)
            QCOMPARE(seen.buttonText, QStringLiteral("詳しく"));
        QVERIFY(seen.ownerless);
        QVERIFY(seen.fileThere);
    }
    app->reset();
}

void TestTMainForm::noticeWithoutAPerson_data()
{
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<int>("answer");
    // With a recording service the notice becomes a Yes/No box, and its Yes runs the update.
    QTest::newRow("unattended run: the notice is a recorded box, its Yes updates") << true << 6;
    // With the console service the notice is written out and answered No.
    QTest::newRow("run without a screen: the notice is written out and declined") << false << 7;
}

void TestTMainForm::noticeWithoutAPerson()
{
    QFETCH(bool, recorded);
    QFETCH(int, answer);

    Installation inst;
    platform::Application *app = platform::Application::instance();
    app->setExeName(inst.appDir() + QStringLiteral("nimbrel.exe"));
    app->reset();
    const QString record = inst.root() + QStringLiteral("boxes.txt");
    // Writes each box as a line to the record file and answers from {7, 6} in order: No to the
    // question, Yes to the notice.
    platform::RecordedMessageBox recordedBoxes(record, {7, 6});
    QBuffer console;
    console.open(QIODevice::WriteOnly);
    // Writes each box to the in-memory buffer, where the check below reads it.
    platform::ConsoleMessageBox consoleBoxes(&console);
    platform::setMessageBoxService(recorded ? static_cast<platform::MessageBoxService *>(&recordedBoxes) : &consoleBoxes);
    // Puts m_boxes back however the test ends, so later tests keep recording.
    const auto restore = qScopeGuard([this] { platform::setMessageBoxService(&m_boxes); });

    bool dialogOpened = false;
    // Would close any notice dialog that opened; the check below expects it never to run.
    QPointer<QTimer> driver = testsupport::whenModal<Nimbrel::TLinkButton_Form>([&](Nimbrel::TLinkButton_Form *dialog) {
        dialogOpened = true;
        dialog->reject();
    });
    {
        TMainForm form;
        layOutNoticeRun(inst, form, QStringLiteral("9.1"), noticeFile("9.1", "URL"));
        // The notice is a URL notice for 9.1, so its text carries the address.
        QCOMPARE(form.ConfirmAndUpdate(false), answer);
    }
    delete driver;
    // Nobody could have answered a dialog: none opened.
    QVERIFY(!dialogOpened);
    QVERIFY(!inst.appHas(QStringLiteral("VERSION_MSG.ini")));

    if (recorded) {
        // One line per box: the question, the notice and the failed installer download.
        const QStringList lines = QString::fromUtf8(testsupport::readFile(record)).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3); // the question, the notice, the failed installer download
        // Recorded as caption, tab, text with CRLFs escaped, tab, flags; the notice text joins the
        // message, the address and a closing question.
        QCOMPARE(lines[1], QStringLiteral("お知らせ\t一行目\\r\\n二行目\\r\\n\\r\\nhttp://127.0.0.1:1/notice.html\\r\\n\\r\\n"
                                          "Morvane本体を終了し更新を実行しますか？\t%1").arg(0x40004));
    } else {
        // The console form prints the same text with plain newlines and notes that No was chosen
        // for lack of a display.
        QVERIFY2(QString::fromUtf8(console.data())
                     .contains(QStringLiteral("お知らせ\n一行目\n二行目\n\nhttp://127.0.0.1:1/notice.html\n\n"
                                              "Morvane本体を終了し更新を実行しますか？\n(no display: answered No)\n")),
                 console.data().constData());
    }
    app->reset();
}

void TestTMainForm::noticeFileValues()
{
    Installation inst;
    platform::Application::instance()->setExeName(inst.appDir() + QStringLiteral("nimbrel.exe"));
    TMainForm form;
    // Nothing opened yet: every lookup gives an empty string.
    QCOMPARE(form.ReadVersionMsgValue(QStringLiteral("9.1"), QStringLiteral("MSG_TYPE")), QString());

    inst.writeApp(QStringLiteral("first.ini"), "[9.1]\r\nMSG_TYPE=TEXT\r\nMSG_TITLE=first\r\n");
    inst.writeApp(QStringLiteral("second.ini"), "[9.1]\r\nMSG_TYPE=URL\r\n");
    form.OpenVersionMsg(inst.appDir() + QStringLiteral("first.ini"));
    // Keys match in any letter case: msg_title finds MSG_TITLE.
    QCOMPARE(form.ReadVersionMsgValue(QStringLiteral("9.1"), QStringLiteral("msg_title")), QStringLiteral("first"));
    // A key or a section the file lacks gives an empty string.
    QCOMPARE(form.ReadVersionMsgValue(QStringLiteral("9.1"), QStringLiteral("MSG_URL")), QString());
    QCOMPARE(form.ReadVersionMsgValue(QStringLiteral("9.2"), QStringLiteral("MSG_TYPE")), QString());
    // A second file replaces the first.
    form.OpenVersionMsg(inst.appDir() + QStringLiteral("second.ini"));
    QCOMPARE(form.ReadVersionMsgValue(QStringLiteral("9.1"), QStringLiteral("MSG_TYPE")), QStringLiteral("URL"));
    // MSG_TITLE from the first file is gone, so the second file's contents are the only ones read.
    QCOMPARE(form.ReadVersionMsgValue(QStringLiteral("9.1"), QStringLiteral("MSG_TITLE")), QString());
}

QTEST_MAIN(TestTMainForm)
#include "tst_tmainform.moc"
