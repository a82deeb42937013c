// The launcher's whole run, in process: real version files in a temporary
// installation and real stand-in programs started under the names the
// launcher starts.
#include <launcher/Tmainform.h>

#include <common/Processmodule.h>
#include <platform/Application.h>
#include <platform/Processes.h>
#include <platform/ScriptedMessageBox.h>
#include <tests/support/TestSupport.h>

#include <QApplication>
#include <QFileInfo>
#include <QTest>
#include <QThread>

#include <memory>

using testsupport::Installation;
using testsupport::Started;

namespace {

// Target name of the tool-mode version file; layOutTool installs it in installDir, and toolMode
// compares it case-sensitively against running processes.
const QString ToolExe = QStringLiteral("Kavtor_AB12345678.exe");
// Differs from ToolExe only in its last digit. successorInstalled_data puts it under toolsRootDir
// in "345679/", the digits after Kavtor_AB12.
const QString SuccessorExe = QStringLiteral("Kavtor_AB12345679.exe");

// Keeps the order in which the installation recorded the starts, so comparisons against these
// lists check order as well as names.
QStringList startedNames(const QList<Started> &started)
{
    QStringList names;
    for (const Started &s : started)
        names << s.exe;
    return names;
}

// Programs start detached: give a start that should not happen time to show.
QStringList settledStarts(const Installation &inst, int expected)
{
    QList<Started> started = inst.waitForStarts(expected);
    QThread::msleep(250);
    // Returns the list re-read after the pause, not the one that was waited for. A start that
    // arrives late therefore appears as an extra name and fails the comparison.
    return startedNames(inst.started());
}

} // namespace

// Each private slot is a QtTestLib test function. init and cleanup run around every one of them,
// so each test gets a new installation, a new scripted message box and a reset application object.
class TestLauncherMainForm : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void noVersionIniRunsNothing();
    void argumentChoice_data();
    void argumentChoice();
    void productDecision_data();
    void productDecision();
    void flagFileWithoutLineRaises();
    void productRunningStartsNothing_data();
    void productRunningStartsNothing();
    void noProductExecutableShowsBoxAndGoesOn();
    void toolMode_data();
    void toolMode();
    void successorInstalled_data();
    void successorInstalled();
    void successorInterrupted();
    void namesFromVersionFilesStayInTheirFolder_data();
    void namesFromVersionFilesStayInTheirFolder();

private:
    // Runs the launcher's main form as the program does and destroys it.
    void runLauncher(const QStringList &args);
    void layOutProduct(const QString &installedVer = QStringLiteral("9.0"));
    void layOutTool();

    std::unique_ptr<Installation> m_inst;
    std::unique_ptr<platform::ScriptedMessageBox> m_box;
};

// Sets the exe name to appDir plus halvern_org.exe. flagFileWithoutLineRaises later expects the
// caption "halvern_org", the base name of that path.
void TestLauncherMainForm::init()
{
    SKIP_UNLESS_OWN_PROCESS_VIEW();
    m_inst = std::make_unique<Installation>();
    QVERIFY(m_inst->isValid());
    // Tests read count(), last() and onShow from this object to check which message boxes the
    // launcher raised and when.
    m_box = std::make_unique<platform::ScriptedMessageBox>();
    platform::Application::instance()->reset();
    platform::Application::instance()->setExeName(m_inst->appDir() + QStringLiteral("halvern_org.exe"));
}

void TestLauncherMainForm::cleanup()
{
    m_box.reset();
    m_inst.reset();
}

// QVERIFY inside this helper only returns from the helper on failure; the test is marked failed
// but goes on to its own checks.
void TestLauncherMainForm::runLauncher(const QStringList &args)
{
    platform::Application *app = platform::Application::instance();
    // Must run before the form is built, because the form reads the arguments while it runs;
    // argumentChoice shows that the arguments decide which version file is loaded.
    app->setParams(args);
    {
        // The inner block destroys the form before runLauncher returns. Cleanup done on
        // destruction, such as removing new_version.ini and FLAG_VERSION_FILE, is therefore
        // complete before the caller inspects files.
        Halvern::TMainForm form;
        QVERIFY(!form.isVisible());
    }
}

// Product layout: version.ini in appDir names Pellion2.exe and installer Setup. The product goes
// into binDir and the updater into appDir. installedVer is the version that productDecision
// compares against the flag file.
void TestLauncherMainForm::layOutProduct(const QString &installedVer)
{
    m_inst->writeVersionIni(QStringLiteral("version.ini"),
                            {QStringLiteral("name=製品"), QStringLiteral("ver=") + installedVer,
                             QStringLiteral("target_exe=Pellion2.exe"), QStringLiteral("installer_exe=Setup")});
    m_inst->installFake(m_inst->binDir() + QStringLiteral("Pellion2.exe"));
    m_inst->installFake(m_inst->appDir() + QStringLiteral("zorvik_verup.exe"));
}

// Tool layout: target_exe carries the Kavtor_ name, and the tool lies in installDir rather than
// binDir. The tests that use this layout expect neither off.ini nor nextoff.ini to appear.
void TestLauncherMainForm::layOutTool()
{
    m_inst->writeVersionIni(QStringLiteral("version.ini"),
                            {QStringLiteral("name=旧ツール"), QStringLiteral("ver=1.0"), QStringLiteral("target_exe=") + ToolExe,
                             QStringLiteral("installer_exe=ToolSetup")});
    m_inst->installFake(m_inst->installDir() + ToolExe);
}

// With only new_version.ini and no version.ini, the launcher starts neither the installer nor the
// updater and leaves Setup.exe in place, yet it still requests termination.
void TestLauncherMainForm::noVersionIniRunsNothing()
{
    m_inst->installFake(m_inst->appDir() + QStringLiteral("zorvik_verup.exe"));
    m_inst->writeVersionIni(QStringLiteral("new_version.ini"), {QStringLiteral("target_exe=Pellion2.exe"), QStringLiteral("installer_exe=Setup")});
    m_inst->installFake(m_inst->appDir() + QStringLiteral("Setup.exe"));
    // Written so the check after the run can show that the form removes the flag file even on this
    // path.
    m_inst->writeApp(QStringLiteral("FLAG_VERSION_FILE"), "1.0\r\n");

    runLauncher({QStringLiteral("new_version.ini")});

    QCOMPARE(settledStarts(*m_inst, 0), QStringList());
    QVERIFY(platform::Application::instance()->terminateRequested());
    QVERIFY(m_inst->appHas(QStringLiteral("Setup.exe")));
    // The form's destruction still removes these two.
    QVERIFY(!m_inst->appHas(QStringLiteral("new_version.ini")));
    QVERIFY(!m_inst->appHas(QStringLiteral("FLAG_VERSION_FILE")));
    QCOMPARE(m_box->count(), 0);
}

void TestLauncherMainForm::argumentChoice_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("setupLeft");

    const QString setup = QStringLiteral("Setup.exe");
    const QString updater = QStringLiteral("zorvik_verup.exe");
    // Setup.exe sleeps 300 ms. Seeing the updater listed after it shows that the launcher waited
    // for the installer to finish.
    QTest::newRow("new_version.ini runs its installer, then the updater")
        << QStringList{QStringLiteral("new_version.ini")} << QStringList{setup, updater} << false;
    // layOutProduct writes neither off.ini nor a flag file, and productDecision shows that this
    // combination starts the updater. That is the single expected start in every row other than
    // the first.
    QTest::newRow("no argument runs nothing but still deletes the installer")
        << QStringList{} << QStringList{updater} << false;
    QTest::newRow("two arguments count as none")
        << QStringList{QStringLiteral("new_version.ini"), QStringLiteral("x")} << QStringList{updater} << false;
    QTest::newRow("a name that is not there counts as none")
        << QStringList{QStringLiteral("missing.ini")} << QStringList{updater} << false;
    // outside.ini really exists one folder up, so rejecting this row depends on the path leaving
    // appDir, not on a missing file.
    QTest::newRow("a path outside appDir counts as none")
        << QStringList{QStringLiteral("../outside.ini")} << QStringList{updater} << false;
    QTest::newRow("an absolute path counts as none")
        << QStringList{QStringLiteral("/etc/hostname")} << QStringList{updater} << false;
}

void TestLauncherMainForm::argumentChoice()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, expected);
    QFETCH(bool, setupLeft);

    layOutProduct();
    m_inst->writeVersionIni(QStringLiteral("new_version.ini"),
                            {QStringLiteral("ver=9.1"), QStringLiteral("target_exe=Pellion2.exe"), QStringLiteral("installer_exe=Setup")});
    // A version file one folder up that would run another installer if it were loaded.
    testsupport::writeFile(m_inst->installDir() + QStringLiteral("outside.ini"),
                           "[version]\r\ntarget_exe=Pellion2.exe\r\ninstaller_exe=Outside\r\n");
    m_inst->installFake(m_inst->appDir() + QStringLiteral("Outside.exe"));
    // The installer takes a moment: the launcher must wait for it before it goes on.
    m_inst->installFake(m_inst->appDir() + QStringLiteral("Setup.exe"), {QStringLiteral("--sleep=300")});

    runLauncher(args);

    QCOMPARE(settledStarts(*m_inst, expected.size()), expected);
    QCOMPARE(m_inst->appHas(QStringLiteral("Setup.exe")), setupLeft);
    QVERIFY(m_inst->appHas(QStringLiteral("Outside.exe")));
    QVERIFY(!m_inst->appHas(QStringLiteral("new_version.ini")));
    // off.ini was absent before the run, so its presence afterwards shows that the product-mode
    // toggle also flipped here.
    QVERIFY(m_inst->appHas(QStringLiteral("off.ini")));
    QVERIFY(platform::Application::instance()->terminateRequested());
}

void TestLauncherMainForm::productDecision_data()
{
    QTest::addColumn<bool>("offIni");
    // A null array skips the file; QByteArray("") is empty but not null, so it writes a file with
    // no lines.
    QTest::addColumn<QByteArray>("flag"); // null: no flag file
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("expected");

    const QString updater = QStringLiteral("zorvik_verup.exe");
    const QString product = QStringLiteral("Pellion2.exe");
    QTest::newRow("off.ini present starts the product whatever the flag says") << true << QByteArray("99.0\r\n") << "9.0" << product;
    // With off.ini present the flag file is evidently not read; flagFileWithoutLineRaises shows
    // that the same empty file without off.ini ends in an error box.
    QTest::newRow("off.ini present ignores an unreadable flag file") << true << QByteArray("") << "9.0" << product;
    QTest::newRow("no flag file starts the updater") << false << QByteArray() << "9.0" << updater;
    // Equal versions start the updater: the product is started only when the flag's first line is
    // strictly greater.
    QTest::newRow("flag equal starts the updater") << false << QByteArray("9.0\r\n") << "9.0" << updater;
    QTest::newRow("flag greater starts the product") << false << QByteArray("9.1\r\n") << "9.0" << product;
    // Comparison is by text. "10.0" against "9.0" compares '1' with '9' at the first character, so
    // the flag is lower and the updater starts.
    QTest::newRow("10.0 is below 9.0 as text") << false << QByteArray("10.0\r\n") << "9.0" << updater;
    // A space is below '9' as a character, so " 9.5" sorts before "9.0".
    QTest::newRow("leading blank sorts first") << false << QByteArray(" 9.5\r\n") << "9.0" << updater;
    // The first line is empty, and an empty string is never above "9.0", so the later 9.9 is
    // ignored.
    QTest::newRow("empty first line is never greater") << false << QByteArray("\r\n9.9\r\n") << "9.0" << updater;
    QTest::newRow("only the first line counts") << false << QByteArray("1.0\r\n9.9\r\n") << "9.0" << updater;
    QTest::newRow("no line ending still a line") << false << QByteArray("9.1") << "9.0" << product;
    // No trimming takes place: these bytes are compared as written, and the result sorts above
    // "9.0".
    QTest::newRow("full-width blank kept and compared") << false << QByteArray("\xE3\x80\x80" "1") << "9.0" << product;
}

void TestLauncherMainForm::productDecision()
{
    QFETCH(bool, offIni);
    QFETCH(QByteArray, flag);
    QFETCH(QString, installed);
    QFETCH(QString, expected);

    layOutProduct(installed);
    if (offIni)
        m_inst->writeApp(QStringLiteral("off.ini"), QByteArray());
    if (!flag.isNull())
        m_inst->writeApp(QStringLiteral("FLAG_VERSION_FILE"), flag);

    runLauncher({});

    // Exactly one program must start, either the product or the updater, never both.
    QCOMPARE(settledStarts(*m_inst, 1), QStringList{expected});
    // The toggle flips on every product-mode run.
    QCOMPARE(m_inst->appHas(QStringLiteral("off.ini")), !offIni);
    QVERIFY(!m_inst->appHas(QStringLiteral("FLAG_VERSION_FILE")));
    QCOMPARE(m_box->count(), 0);
    // The product is started with no arguments.
    if (expected == QLatin1String("Pellion2.exe"))
        QCOMPARE(m_inst->started().first().args, QStringList());
}

void TestLauncherMainForm::flagFileWithoutLineRaises()
{
    layOutProduct();
    m_inst->writeApp(QStringLiteral("FLAG_VERSION_FILE"), QByteArray());

    runLauncher({});

    QCOMPARE(settledStarts(*m_inst, 0), QStringList());
    // off.ini is not created, so a missing line stops the run before the toggle takes place.
    QVERIFY(!m_inst->appHas(QStringLiteral("off.ini")));
    QCOMPARE(m_box->count(), 1);
    QCOMPARE(m_box->last().caption, QStringLiteral("halvern_org"));
    // The flags are compared as a plain unsigned value: an OK button combined with a stop icon.
    QCOMPARE(m_box->last().flags, unsigned(platform::mb::MB_OK | platform::mb::MB_ICONSTOP));
    // The run stopped at the exception: no termination request of its own.
    QVERIFY(!platform::Application::instance()->terminateRequested());
}

void TestLauncherMainForm::productRunningStartsNothing_data()
{
    // Any edition other than Pellion2.exe is installed beside it, and its presence changes which
    // running name counts.
    QTest::addColumn<QString>("edition");   // product executable present in bin/
    QTest::addColumn<QString>("running");   // name of the running program
    QTest::addColumn<bool>("startExpected");
    QTest::newRow("V2 running") << "Pellion2.exe" << "Pellion2.exe" << false;
    // The process-name match is case-sensitive: a running "pellion2.exe" does not block the start.
    QTest::newRow("other case is not running") << "Pellion2.exe" << "pellion2.exe" << true;
    QTest::newRow("Tarn edition watches the Tarn executable") << "Pellion2Tarn.exe" << "Pellion2Tarn.exe" << false;
    QTest::newRow("Tarn edition ignores a running V2") << "Pellion2Tarn.exe" << "Pellion2.exe" << true;
}

void TestLauncherMainForm::productRunningStartsNothing()
{
    QFETCH(QString, edition);
    QFETCH(QString, running);
    QFETCH(bool, startExpected);

    layOutProduct();
    if (edition != QLatin1String("Pellion2.exe"))
        m_inst->installFake(m_inst->binDir() + edition);
    // off.ini forces the product path, so the only thing left to decide is whether the product is
    // already running.
    m_inst->writeApp(QStringLiteral("off.ini"), QByteArray());
    // The runner sits outside the installation, so only its name, not its location, can match.
    const QString runner = m_inst->root() + QStringLiteral("elsewhere/") + running;
    m_inst->installFake(runner);
    // The --stay option keeps it alive. The wait ensures the process is visible and its own start
    // is recorded, which is why before is 1.
    QVERIFY(platform::startProgram(runner, {QStringLiteral("--stay")}) > 0);
    QVERIFY(testsupport::waitFor([&] { return platform::isProcessRunning(running) && m_inst->started().size() == 1; }));
    const int before = 1;

    runLauncher({});

    // mid(before) drops the runner's own start and leaves only what the launcher started.
    const QStringList started = settledStarts(*m_inst, before + (startExpected ? 1 : 0)).mid(before);
    // The start always uses target_exe of the version file.
    QCOMPARE(started, startExpected ? QStringList{QStringLiteral("Pellion2.exe")} : QStringList());
    // The toggle removes off.ini even when the running product causes nothing to start.
    QVERIFY(!m_inst->appHas(QStringLiteral("off.ini")));
}

void TestLauncherMainForm::noProductExecutableShowsBoxAndGoesOn()
{
    layOutProduct();
    QFile::remove(m_inst->binDir() + QStringLiteral("Pellion2.exe"));
    m_inst->writeVersionIni(QStringLiteral("new_version.ini"), {QStringLiteral("target_exe=Pellion2.exe"), QStringLiteral("installer_exe=Setup")});
    m_inst->installFake(m_inst->appDir() + QStringLiteral("Setup.exe"));
    int startsWhenBoxShown = -1;
    m_box->onShow([&](const platform::ScriptedMessageBox::Record &) { startsWhenBoxShown = int(m_inst->started().size()); });

    runLauncher({QStringLiteral("new_version.ini")});

    // The missing product does not stop the run: the installer and then the updater still start.
    QCOMPARE(settledStarts(*m_inst, 2), (QStringList{QStringLiteral("Setup.exe"), QStringLiteral("zorvik_verup.exe")}));
    QCOMPARE(m_box->count(), 1);
    QCOMPARE(m_box->last().caption, QStringLiteral("実行ファイルが見つかりません"));
    QCOMPARE(startsWhenBoxShown, 0); // the box comes before the installer runs
}

void TestLauncherMainForm::toolMode_data()
{
    QTest::addColumn<QString>("running");  // program running beforehand, or ""
    QTest::addColumn<QString>("workbook"); // file in installDir, or ""
    QTest::addColumn<bool>("startExpected");
    QTest::newRow("starts the tool") << "" << "" << true;
    QTest::newRow("tool already running") << ToolExe << "" << false;
    QTest::newRow("running in other case does not count") << ToolExe.toLower() << "" << true;
    // A file with the tool's stem and the .xlsm extension in installDir blocks the start, while
    // the .txt row below does not.
    QTest::newRow("workbook present") << "" << "Kavtor_AB12345678.xlsm" << false;
    QTest::newRow("other file without the stem and .x") << "" << "Kavtor_AB12345678.txt" << true;
}

void TestLauncherMainForm::toolMode()
{
    QFETCH(QString, running);
    QFETCH(QString, workbook);
    QFETCH(bool, startExpected);

    layOutTool();
    m_inst->writeApp(QStringLiteral("ToolSetup.exe"), "left over");
    if (!workbook.isEmpty())
        testsupport::writeFile(m_inst->installDir() + workbook, "x");
    int before = 0;
    if (!running.isEmpty()) {
        const QString runner = m_inst->root() + QStringLiteral("elsewhere/") + running;
        m_inst->installFake(runner);
        QVERIFY(platform::startProgram(runner, {QStringLiteral("--stay")}) > 0);
        QVERIFY(testsupport::waitFor([&] { return platform::isProcessRunning(running) && m_inst->started().size() == 1; }));
        before = 1;
    }

    runLauncher({});

    // before accounts for the runner's own start, which mid() then drops.
    const QStringList started = settledStarts(*m_inst, before + (startExpected ? 1 : 0)).mid(before);
    QCOMPARE(started, startExpected ? QStringList{ToolExe} : QStringList());
    QVERIFY(!m_inst->appHas(QStringLiteral("ToolSetup.exe")));
    QVERIFY(!m_inst->appHas(QStringLiteral("off.ini")));
    QVERIFY(!m_inst->appHas(QStringLiteral("nextoff.ini")));
    QCOMPARE(m_box->count(), 0);
}

void TestLauncherMainForm::successorInstalled_data()
{
    QTest::addColumn<QString>("successorExe");
    QTest::addColumn<QString>("folder"); // under toolsRootDir, named by the tool code
    QTest::newRow("in the folder of its tool code") << SuccessorExe << "345679/";
    // No tool code after kind and area: the successor lies in toolsRootDir itself.
    QTest::newRow("empty tool code") << QStringLiteral("Kavtor_AB12.exe") << "";
}

void TestLauncherMainForm::successorInstalled()
{
    QFETCH(QString, successorExe);
    QFETCH(QString, folder);
    layOutTool();
    m_inst->writeVersionIni(QStringLiteral("next_version.ini"),
                            {QStringLiteral("name=新ツール"), QStringLiteral("ver=2.0"), QStringLiteral("target_exe=") + successorExe,
                             QStringLiteral("installer_exe=NextSetup")});
    // The successor's expected path is toolsRootDir plus the tool-code folder, or toolsRootDir
    // itself when the code is empty.
    const QString successor = m_inst->toolsRootDir() + folder + successorExe;
    // The installer puts the successor tool in place.
    m_inst->installFake(m_inst->appDir() + QStringLiteral("NextSetup.exe"));
    m_inst->installFake(m_inst->root() + QStringLiteral("staged/") + successorExe);
    // Holds the same --sleep option that other tests pass to installFake, so the installer takes
    // 100 ms.
    testsupport::writeFile(m_inst->appDir() + QStringLiteral("NextSetup.exe.fake"),
                           QByteArray("--sleep=100\n"));
    QDir().mkpath(m_inst->toolsRootDir() + folder);
    QFile::copy(m_inst->root() + QStringLiteral("staged/") + successorExe, successor);
    QFile::setPermissions(successor, QFile::permissions(successor) | QFileDevice::ExeOwner);
    // Already running: the successor still starts.
    QVERIFY(platform::startProgram(successor, {QStringLiteral("--stay")}) > 0);
    QVERIFY(testsupport::waitFor([&] { return m_inst->started().size() == 1; }));

    runLauncher({QStringLiteral("next_version.ini")});

    // Three starts in total: the successor started before the run, NextSetup.exe, and the
    // successor again. mid(1) drops the first.
    const QStringList started = settledStarts(*m_inst, 3).mid(1);
    QCOMPARE(started, (QStringList{QStringLiteral("NextSetup.exe"), successorExe}));
    QCOMPARE(m_box->count(), 1);
    // The middle line of the text is the name= value from next_version.ini.
    QCOMPARE(m_box->last().text, QStringLiteral("インストールが完了しました。\r\n新ツール\r\nを起動します。"));
    QCOMPARE(m_box->last().caption, QStringLiteral("インストール完了"));
    // successorInterrupted expects the same flags value.
    QCOMPARE(m_box->last().flags, 0x40040u);
    QVERIFY(!m_inst->appHas(QStringLiteral("nextoff.ini")));
    QVERIFY(!m_inst->appHas(QStringLiteral("NextSetup.exe")));
    // Unlike new_version.ini, which the form removes.
    QVERIFY(m_inst->appHas(QStringLiteral("next_version.ini"))); // never deleted by the launcher
}

void TestLauncherMainForm::successorInterrupted()
{
    layOutTool();
    m_inst->writeVersionIni(QStringLiteral("next_version.ini"),
                            {QStringLiteral("name=新ツール"), QStringLiteral("target_exe=") + SuccessorExe, QStringLiteral("installer_exe=NextSetup")});
    // The installer exits with code 1. The launcher then reports the interruption, starts the old
    // tool named in version.ini, and creates nextoff.ini.
    m_inst->installFake(m_inst->appDir() + QStringLiteral("NextSetup.exe"), {QStringLiteral("--exit=1")});
    // A running installed tool does not stop the start on this road.
    const QString runner = m_inst->root() + QStringLiteral("elsewhere/") + ToolExe;
    m_inst->installFake(runner);
    QVERIFY(platform::startProgram(runner, {QStringLiteral("--stay")}) > 0);
    QVERIFY(testsupport::waitFor([&] { return m_inst->started().size() == 1; }));

    runLauncher({QStringLiteral("next_version.ini")});

    const QStringList started = settledStarts(*m_inst, 3).mid(1);
    QCOMPARE(started, (QStringList{QStringLiteral("NextSetup.exe"), ToolExe}));
    QCOMPARE(m_box->count(), 1);
    // The middle line here is the name= value from version.ini, not from next_version.ini.
    QCOMPARE(m_box->last().text, QStringLiteral("インストールが中断されました。\r\n旧ツール\r\nを起動します。"));
    QCOMPARE(m_box->last().caption, QStringLiteral("インストール中断"));
    QCOMPARE(m_box->last().flags, 0x40040u);
    QVERIFY(m_inst->appHas(QStringLiteral("nextoff.ini")));
}

void TestLauncherMainForm::namesFromVersionFilesStayInTheirFolder_data()
{
    QTest::addColumn<QString>("versionIni");
    QTest::addColumn<QString>("argument");
    QTest::newRow("installer name climbing up")
        << "[version]\r\ntarget_exe=Kavtor_AB12345678.exe\r\ninstaller_exe=../victim\r\n" << "new_version.ini";
    QTest::newRow("tool name climbing up")
        << "[version]\r\ntarget_exe=../victim.exe\r\ninstaller_exe=x\r\n" << "";
    QTest::newRow("successor tool code with a separator")
        << "[version]\r\ntarget_exe=Kavtor_AB12/../victim.exe\r\ninstaller_exe=x\r\n" << "next_version.ini";
}

void TestLauncherMainForm::namesFromVersionFilesStayInTheirFolder()
{
    QFETCH(QString, versionIni);
    QFETCH(QString, argument);

    // Baseline tool-mode version.ini. It is overwritten whenever the row passes no argument, so
    // the hostile content can land in either file.
    m_inst->writeApp(QStringLiteral("version.ini"), "[version]\r\ntarget_exe=Kavtor_AB12345678.exe\r\n");
    if (!argument.isEmpty())
        m_inst->writeApp(argument, versionIni.toUtf8());
    else
        m_inst->writeApp(QStringLiteral("version.ini"), versionIni.toUtf8());
    // victim.exe is placed in both folders a climbing name could reach, so a start or deletion
    // from either location would be caught.
    m_inst->installFake(m_inst->installDir() + QStringLiteral("victim.exe"));
    m_inst->installFake(m_inst->toolsRootDir() + QStringLiteral("victim.exe"));

    runLauncher(argument.isEmpty() ? QStringList() : QStringList{argument});

    // Waits for one start, then checks only that victim.exe is not among the starts.
    QVERIFY(!settledStarts(*m_inst, 1).contains(QStringLiteral("victim.exe")));
    QVERIFY(QFileInfo::exists(m_inst->installDir() + QStringLiteral("victim.exe")));
}

QTEST_MAIN(TestLauncherMainForm)
#include "tst_tmainform.moc"
