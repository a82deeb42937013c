// The built update checker program, run as a separate process from a
// temporary installation against a local update server, handing over to the
// built launcher: what it asks, fetches, starts and leaves behind.
#include <platform/FileOps.h>
#include <platform/NamedMutex.h>
#include <tests/support/FullDisk.h>
#include <tests/support/OrdinaryUser.h>
#include <tests/support/TestCa.h>
#include <tests/support/RawServer.h>
#include <tests/support/NonRegularFiles.h>
#include <tests/support/TestServer.h>
#include <tests/support/TestSupport.h>
#include <tests/support/VirtualDisplay.h>
#include <tests/support/WindowManager.h>
#include <tests/support/XTestInput.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

using testsupport::Installation;
using testsupport::TestCa;
using testsupport::TestServer;

Q_DECLARE_METATYPE(TestCa::Server)

namespace {

const QString ToolExe = QStringLiteral("Kavtor_AB12345678.exe");
const QString SuccessorExe = QStringLiteral("Kavtor_KKAA123456.exe");
const QString MissingExeCaption = QStringLiteral("実行ファイルが見つかりません");
const QString QuestionCaption = QStringLiteral("バージョンアップ確認");
const QString SecondRequestCaption = QStringLiteral("バージョンアップのお願い");
const QString DownloadedCaption = QStringLiteral("ダウンロード完了");
const QString NoticeTitle = QStringLiteral("9.1 のお知らせ");
const QString OwnCaption = QStringLiteral("nimbrel.exe");
// The box of a hand-over whose launcher copy failed.
const QString CopyFailedText = QStringLiteral("【halvernのコピーに失敗】\r\n\r\nバージョンアップに失敗しました。\r\n再度やり直してください。");
const QString AlreadyRunningText = QStringLiteral(
    "本体バージョンアップ自動更新通知\r\nもしくは\r\nデータ更新キット自動更新通知\r\nに関するプログラムが起動中です。\r\n"
    "先にそれらのプログラムを終了してください。");

// Files every installation of these tests holds; the rest is what a run left.
const QStringList FixedFiles{QStringLiteral("halvern.exe"), QStringLiteral("nimbrel.exe"), QStringLiteral("version.ini"),
                             QStringLiteral("zorvik_verup.exe")};

const QString BrowserCaption = QStringLiteral("お知らせブラウザ");

// The visible top-level window of process `pid` with this title; 0 when none.
platform::WindowId shownWindow(qint64 pid, const QString &title)
{
    const QList<platform::WindowInfo> windows = platform::topLevelWindows(pid);
    for (const platform::WindowInfo &info : windows) {
        if (info.visible && info.title == title)
            return info.id;
    }
    return 0;
}

// The update checker as started on a virtual display, watched from outside.
class ShownRun
{
public:
    ShownRun(const QString &program, const QString &dir, const QProcessEnvironment &env, const QStringList &arguments = {})
    {
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir);
        testsupport::VirtualDisplay::dieWithTest(process);
        process.start(program, arguments);
        process.waitForStarted();
        pid = process.processId();
    }
    ~ShownRun()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    bool running() const { return process.state() != QProcess::NotRunning; }
    // The shown window of this title, once there; 0 when the run ended first.
    platform::WindowId waitForWindow(const QString &title, int ms = 30000)
    {
        platform::WindowId window = 0;
        testsupport::waitFor([&] {
            errors += process.readAllStandardError();
            window = shownWindow(pid, title);
            return window != 0 || !running();
        }, ms);
        return window;
    }
    // Ends the run and says why the test stops there.
    QString failure(const char *step)
    {
        const bool ended = !running();
        if (!ended) {
            process.kill();
            process.waitForFinished();
        }
        errors += process.readAllStandardError();
        return QStringLiteral("%1 (%2, exit code %3)\n%4")
            .arg(QLatin1String(step), ended ? QStringLiteral("the program had ended") : QStringLiteral("killed"))
            .arg(process.exitCode())
            .arg(QString::fromLocal8Bit(errors));
    }

    QProcess process;
    QByteArray errors;
    qint64 pid = 0;
};

// One recorded line, its fields unescaped.
QStringList recordFields(const QString &line)
{
    QStringList fields = line.split(u'\t');
    for (QString &field : fields)
        field.replace(QStringLiteral("\\r"), QStringLiteral("\r")).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return fields;
}

QStringList recordLines(const QString &path)
{
    return QString::fromUtf8(testsupport::readFile(path)).split(u'\n', Qt::SkipEmptyParts);
}

// A version file's text: section "version" with the given "key=value" lines.
QByteArray versionText(const QStringList &keyValues)
{
    return testsupport::versionFileText(keyValues);
}

// A text as the error log shows it: each lone surrogate as \uXXXX.
QString asLogged(const QString &text)
{
    QString shown;
    for (const QChar c : text)
        shown += c.isSurrogate() ? QStringLiteral("\\u") + QString::number(c.unicode(), 16).toUpper() : QString(c);
    return shown;
}

// What a folder holds, with sizes and times, to see whether anything touched it.
QStringList folderState(const QString &dir)
{
    QStringList state;
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo &info : entries)
        state << QStringLiteral("%1 %2 %3").arg(info.fileName()).arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
    return state;
}

// An update server whose installer answer a test steers: the latest version
// file is `published` (filled in once the server's URL is known), the flag
// file says 9.0, the installer's request goes to `installer` with its socket,
// and anything else is missing.
testsupport::RawServer::Handler steeredUpdateServer(const QByteArray &published,
                                                    std::function<testsupport::RawServer::End(int socket)> installer)
{
    return [&published, installer](int socket, const QByteArray &head) {
        const QByteArray requested = head.mid(4, head.indexOf(' ', 4) - 4);
        const auto answer = [socket](const QByteArray &body) {
            testsupport::RawServer::sendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size())
                                                        + "\r\nConnection: close\r\n\r\n" + body);
            return testsupport::RawServer::End::Close;
        };
        if (requested == "/p/version.ini")
            return answer(published);
        if (requested == "/dif/product/FLAG_VERSION_FILE")
            return answer("9.0\r\n");
        if (requested == "/p/Setup_9_1.exe")
            return installer(socket);
        testsupport::RawServer::sendAll(socket, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return testsupport::RawServer::End::Close;
    };
}

} // namespace

class TestNimbrelProgram : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void runsWithoutADisplay();
    void qtOptionsAreIgnored_data();
    void qtOptionsAreIgnored();
    void road_data();
    void road();
    void copyFailureAfterNothingNewer();
    void runCopyThatCannotRun_data();
    void runCopyThatCannotRun();
    void nextOffSkipsTheSuccessorCheckOnce();
    void successorAccepted();
    void ownProgramAsInstallerName_data();
    void ownProgramAsInstallerName();
    void successorCopyFailureHandsOverOnce_data();
    void successorCopyFailureHandsOverOnce();
    void unsafeSuccessorNameIsNotOffered_data();
    void unsafeSuccessorNameIsNotOffered();
    void secondInstanceWarnsAndTouchesNothing();
    void twoStartedTogether();
    void secondInstanceSeesTheLockInTheUsersRuntimeFolder();
    void mutexCannotBeCreated();
    void missingRuntimeFolderFallsBackToTmp();
    void truncatedInstallerIsReported_data();
    void truncatedInstallerIsReported();
    void errorPageBehindARefusedRedirect_data();
    void errorPageBehindARefusedRedirect();
    void redirectWithoutAUsableLocation_data();
    void redirectWithoutAUsableLocation();
    void versionFileWithoutARootpath_data();
    void versionFileWithoutARootpath();
    void unicodeServerNameInAnyLocale_data();
    void unicodeServerNameInAnyLocale();
    void blanksInServerFolderAndInstallerName();
    void folderNameThatIsNoUtf8();
    void exceptionEndsTheProgram();
    void startsWithoutTheBrowserLibraries();
    void noticeLinkOnADisplay();
    void noticeLinkAsRootKeepsTheNotice();
    void noticePageFromAPrivateServer_data();
    void noticePageFromAPrivateServer();
    void downloadDialogLivesWhileNoDataArrives_data();
    void downloadDialogLivesWhileNoDataArrives();
    void downloadDialogUnderAWindowManager_data();
    void downloadDialogUnderAWindowManager();
    void fullDiskKeepsTheLogAndTheRunCopy();
    void specialFileAsTheLog_data();
    void specialFileAsTheLog();
    void specialFileAsTheInstalledVersionFile_data();
    void specialFileAsTheInstalledVersionFile();
    void specialFileAsTheLauncherOrItsRunCopy_data();
    void specialFileAsTheLauncherOrItsRunCopy();

private:
    // Runs the installation's nimbrel.exe until it and everything it started
    // have ended; returns its exit code, or -1 when it hung or crashed.
    // Boxes are recorded and answered with `answers` ("6,7").
    int runChecker(const QString &answers = QString(), const QString &tag = QString(), const QStringList &args = {});
    // The same with this environment, started by `command` (which ends in the
    // installation's nimbrel.exe).
    int runChecker(const QProcessEnvironment &env, const testsupport::Command &command);
    // The error log's lines, without their time stamps; empty when there is none.
    // Each must carry one in the log's format.
    QStringList logTexts() const;
    QProcessEnvironment checkerEnvironment(const QString &answers, const QString &tag) const;
    QString boxFile(const QString &tag = QString()) const { return m_inst->root() + QStringLiteral("boxes%1.txt").arg(tag); }
    QString startFile(const QString &tag = QString()) const { return m_inst->root() + QStringLiteral("starts%1.txt").arg(tag); }
    QStringList boxCaptions(const QString &tag = QString()) const;
    // Programs started, as "file name" and its arguments, blank-separated.
    QStringList starts(const QString &tag = QString()) const;
    // Requests the server saw under this test's folder, as "GET p/version.ini".
    QStringList requests() const;
    // What the run left in appDir besides the fixed files, sorted.
    QStringList filesLeft() const;

    // This test's folder on the server, and its URL (the version files' rootpath).
    std::string path(const std::string &rest) const { return m_folder + rest; }
    QString rootUrl() const { return m_server.url(QString::fromStdString(m_folder)); }
    QStringList versionKeys(const QString &mode, const QString &ver, const QString &productExe = QStringLiteral("Pellion2.exe")) const;
    void installProduct(const QString &ver, bool withExecutable = true, const QString &productExe = QStringLiteral("Pellion2.exe"));
    void installTool(const QString &ver);
    // Version 9.0 installed, 9.1 offered with a notice whose link names `page`.
    void serveNoticeWithLink(const QString &page);
    // The installed version file names `root` as its server; returns the text
    // of the 9.1 version file that names it too.
    QByteArray serveProductFrom(const QString &root);
    // A run on the display `display`: real boxes and dialogs, answered by real
    // input, the browser's sandbox as `sandbox` leaves it.
    QProcessEnvironment displayEnvironment(const QString &display, bool sandbox = false) const;

    TestServer m_server;
    std::unique_ptr<Installation> m_inst;
    std::string m_folder;
    int m_requestsBefore = 0;
    int m_run = 0;
};

void TestNimbrelProgram::initTestCase()
{
    SKIP_UNLESS_OWN_PROCESS_VIEW();
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
}

void TestNimbrelProgram::init()
{
    m_inst = std::make_unique<Installation>();
    for (const QString &program : {QStringLiteral("nimbrel.exe"), QStringLiteral("halvern.exe")}) {
        const QString built = testsupport::binDir() + program;
        if (!QFile::exists(built))
            QSKIP("the programs have not been built");
        QVERIFY(QFile::copy(built, m_inst->appDir() + program));
    }
    // The mutex of this test's runs lives apart from any other run's.
    QVERIFY(QDir().mkpath(m_inst->root() + QStringLiteral("xdg")));
    QFile::setPermissions(m_inst->root() + QStringLiteral("xdg"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_folder = "/r" + std::to_string(++m_run) + "/";
    m_requestsBefore = int(m_server.requests().size());
}

void TestNimbrelProgram::cleanup()
{
    m_inst.reset();
}

QProcessEnvironment TestNimbrelProgram::checkerEnvironment(const QString &answers, const QString &tag) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_inst->root() + QStringLiteral("xdg"));
    env.insert(QStringLiteral("NIMBREL_BOX_RECORD"), boxFile(tag));
    env.insert(QStringLiteral("NIMBREL_BOX_ANSWERS"), answers);
    env.insert(QStringLiteral("NIMBREL_START_RECORD"), startFile(tag));
    return env;
}

int TestNimbrelProgram::runChecker(const QString &answers, const QString &tag, const QStringList &args)
{
    return runChecker(checkerEnvironment(answers, tag), {m_inst->appDir() + QStringLiteral("nimbrel.exe"), args});
}

int TestNimbrelProgram::runChecker(const QProcessEnvironment &env, const testsupport::Command &command)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setWorkingDirectory(m_inst->appDir());
    process.start(command.program, command.arguments);
    const bool finished = process.waitForFinished(30000);
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    // The launcher and what it starts run on after the update checker has ended.
    const bool allEnded = m_inst->waitUntilNothingRuns();
    if (!finished || !allEnded || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

QStringList TestNimbrelProgram::boxCaptions(const QString &tag) const
{
    QStringList captions;
    for (const QString &line : recordLines(boxFile(tag)))
        captions << recordFields(line).first();
    return captions;
}

QStringList TestNimbrelProgram::starts(const QString &tag) const
{
    QStringList result;
    for (const QString &line : recordLines(startFile(tag))) {
        QStringList fields = recordFields(line);
        const QString program = fields.takeFirst();
        // Everything runs from the installation, never from elsewhere.
        if (!program.startsWith(m_inst->root()))
            return {QStringLiteral("started outside the installation: ") + program};
        result << (QStringList{QFileInfo(program).fileName()} + fields).join(u' ');
    }
    return result;
}

QStringList TestNimbrelProgram::requests() const
{
    QStringList result;
    const QString folder = QString::fromStdString(m_folder);
    const QList<TestServer::Request> seen = m_server.requests().mid(m_requestsBefore);
    for (const TestServer::Request &request : seen) {
        if (request.path.startsWith(folder))
            result << request.method + u' ' + request.path.mid(folder.size());
    }
    return result;
}

QStringList TestNimbrelProgram::logTexts() const
{
    const QString log = m_inst->appDir() + QStringLiteral("nimbrel_errorlog.txt");
    const QStringList lines = QString::fromUtf8(testsupport::readFile(log)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    static const QRegularExpression stamp(QStringLiteral("^\\[\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\] "));
    QStringList texts;
    for (const QString &line : lines)
        texts << (stamp.match(line).hasMatch() ? line.mid(22) : QStringLiteral("without a time stamp: ") + line);
    return texts;
}

QStringList TestNimbrelProgram::filesLeft() const
{
    QStringList left = QDir(m_inst->appDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    left.removeIf([](const QString &name) { return FixedFiles.contains(name) || name.endsWith(QLatin1String(".fake")); });
    return left;
}

QStringList TestNimbrelProgram::versionKeys(const QString &mode, const QString &ver, const QString &productExe) const
{
    const bool product = mode == QLatin1String("product");
    return {QStringLiteral("name=") + (product ? QStringLiteral("Pellion 2") : QStringLiteral("旧ツール")),
            QStringLiteral("ver=") + ver,
            QStringLiteral("target_exe=") + (product ? productExe : ToolExe),
            QStringLiteral("installer_exe=") + (product ? QStringLiteral("Setup") : QStringLiteral("ToolSetup")),
            QStringLiteral("rootpath=") + rootUrl(),
            QStringLiteral("exepath=p/")};
}

void TestNimbrelProgram::installProduct(const QString &ver, bool withExecutable, const QString &productExe)
{
    m_inst->writeVersionIni(QStringLiteral("version.ini"), versionKeys(QStringLiteral("product"), ver, productExe));
    if (withExecutable)
        m_inst->installFake(m_inst->binDir() + productExe);
    m_inst->installFake(m_inst->appDir() + QStringLiteral("zorvik_verup.exe"));
    // The installer an earlier run downloaded and left behind.
    m_inst->writeApp(QStringLiteral("Setup.exe"), "left over");
}

void TestNimbrelProgram::installTool(const QString &ver)
{
    m_inst->writeVersionIni(QStringLiteral("version.ini"), versionKeys(QStringLiteral("tool"), ver));
    m_inst->installFake(m_inst->installDir() + ToolExe);
    m_inst->writeApp(QStringLiteral("ToolSetup.exe"), "left over");
}

void TestNimbrelProgram::runsWithoutADisplay()
{
    // A latest version file of an earlier run: the program removes it as it starts.
    m_inst->writeApp(QStringLiteral("new_version.ini"), "[version]\r\nver=1.0\r\n");

    QProcess process;
    // A session without any display: nothing tells Qt where to draw.
    QProcessEnvironment env = testsupport::environmentWithoutDisplay();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_inst->root() + QStringLiteral("xdg"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(m_inst->appDir() + QStringLiteral("nimbrel.exe"), {});
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        QFAIL("the update checker did not end");
    }
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY2(!m_inst->appHas(QStringLiteral("new_version.ini")), "the program ran its start-up");
    QVERIFY(m_inst->waitUntilNothingRuns());
}

void TestNimbrelProgram::qtOptionsAreIgnored_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("-platform nosuch") << QStringList{"-platform", "nosuch"};
    QTest::newRow("-reverse") << QStringList{"-reverse"};
    QTest::newRow("-style X -qwindowtitle X") << QStringList{"-style", "Fusion", "-qwindowtitle", "T"};
}

void TestNimbrelProgram::qtOptionsAreIgnored()
{
    // The update checker ignores its command line, Qt's own options too.
    QFETCH(QStringList, args);
    installProduct(QStringLiteral("9.0"));
    m_server.serve(path("p/version.ini"), versionText(versionKeys(QStringLiteral("product"), QStringLiteral("9.1"))));
    m_server.serve(path("dif/product/FLAG_VERSION_FILE"), "9.0\r\n");

    QCOMPARE(runChecker(QStringLiteral("7"), QString(), args), 0);

    // The normal road: the question, declined, then the hand-over without argument.
    QCOMPARE(boxCaptions(), QStringList{QuestionCaption});
    QCOMPARE(requests(), (QStringList{QStringLiteral("GET p/version.ini"), QStringLiteral("GET dif/product/FLAG_VERSION_FILE"),
                                      QStringLiteral("GET dif/product/VERSION_MSG.ini")}));
    QCOMPARE(starts(), (QStringList{QStringLiteral("halvern_org.exe"), QStringLiteral("zorvik_verup.exe")}));
}

void TestNimbrelProgram::road_data()
{
    QTest::addColumn<QString>("mode");          // product, tool, "product, no executable", "not installed",
                                                // "Tarn edition, TEST_MODE" (product mode)
    QTest::addColumn<QString>("installed");     // installed ver
    QTest::addColumn<QString>("published");     // ver on the server; "" not served; "error page": a 200 HTML page
    QTest::addColumn<QByteArray>("flag");       // FLAG_VERSION_FILE on the server; null: not served
    QTest::addColumn<bool>("notice");           // a TEXT notice for 9.1 on the server
    QTest::addColumn<bool>("installer");        // the installer on the server
    QTest::addColumn<bool>("offIni");           // the launcher's toggle: this start goes to the product
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QStringList>("boxes");     // captions, in order
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QStringList>("started");
    QTest::addColumn<QStringList>("left");      // files in appDir besides the fixed ones

    const QString versionGet = QStringLiteral("GET p/version.ini");
    const QString flagGet = QStringLiteral("GET dif/product/FLAG_VERSION_FILE");
    const QString noticeGet = QStringLiteral("GET dif/product/VERSION_MSG.ini");
    const QString installerGet = QStringLiteral("GET p/Setup_9_1.exe");
    const QString runCopy = QStringLiteral("halvern_org.exe");
    const QString runCopyNew = QStringLiteral("halvern_org.exe new_version.ini");
    const QString updater = QStringLiteral("zorvik_verup.exe");
    const QString product = QStringLiteral("Pellion2.exe");
    const QString log = QStringLiteral("nimbrel_errorlog.txt");
    const QString off = QStringLiteral("off.ini");
    const QByteArray flag90 = "9.0\r\n";
    const QByteArray flag91 = "9.1\r\n";

    QTest::newRow("no version.ini: the run copy without argument, nothing fetched")
        << "not installed" << "" << "9.1" << flag90 << false << false << false << ""
        << QStringList{} << QStringList{} << QStringList{runCopy} << QStringList{runCopy};
    QTest::newRow("same version published: no question, the run copy without argument")
        << "product" << "9.0" << "9.0" << flag90 << false << false << false << ""
        << QStringList{} << QStringList{versionGet, flagGet} << QStringList{runCopy, updater} << QStringList{runCopy, off};
    QTest::newRow("published 1.10 against installed 1.9 (tool): not newer")
        << "tool" << "1.9" << "1.10" << QByteArray() << false << false << false << ""
        << QStringList{} << QStringList{versionGet} << QStringList{runCopy, ToolExe} << QStringList{runCopy};
    QTest::newRow("new_version.ini is an error page: no question")
        << "product" << "9.0" << "error page" << flag90 << false << false << false << ""
        << QStringList{} << QStringList{versionGet} << QStringList{runCopy, updater} << QStringList{off, runCopy, log};
    QTest::newRow("new_version.ini cannot be fetched: the run copy without argument")
        << "product" << "9.0" << "" << flag90 << false << false << false << ""
        << QStringList{} << QStringList{versionGet} << QStringList{runCopy, updater} << QStringList{off, runCopy, log};
    QTest::newRow("mandatory update declined twice: nothing started, both files gone")
        << "product" << "9.0" << "9.1" << flag91 << true << true << false << "7,7"
        << QStringList{QuestionCaption, SecondRequestCaption} << QStringList{versionGet, flagGet} << QStringList{} << QStringList{};
    QTest::newRow("optional update declined, TEXT notice, then Yes")
        << "product" << "9.0" << "9.1" << flag90 << true << true << false << "7,6"
        << QStringList{QuestionCaption, NoticeTitle, DownloadedCaption} << QStringList{versionGet, flagGet, noticeGet, installerGet}
        << QStringList{runCopyNew, QStringLiteral("Setup.exe"), updater} << QStringList{off, runCopy};
    QTest::newRow("Tarn edition in test mode: flag and notice from its own test folder")
        << "Tarn edition, TEST_MODE" << "9.0" << "9.1" << flag90 << true << true << false << "7,7"
        << QStringList{QuestionCaption, NoticeTitle}
        << QStringList{versionGet, QStringLiteral("GET dif_v2tarn/test/FLAG_VERSION_FILE"), QStringLiteral("GET dif_v2tarn/test/VERSION_MSG.ini")}
        << QStringList{runCopy, updater} << QStringList{off, runCopy, QStringLiteral("TEST_MODE")};
    QTest::newRow("optional update declined without a notice: the run copy without argument")
        << "product" << "9.0" << "9.1" << flag90 << false << true << false << "7"
        << QStringList{QuestionCaption} << QStringList{versionGet, flagGet, noticeGet} << QStringList{runCopy, updater}
        << QStringList{off, runCopy, log};
    QTest::newRow("update accepted: installer, then the product starts")
        << "product" << "9.0" << "9.1" << flag90 << false << true << true << "6"
        << QStringList{QuestionCaption, DownloadedCaption} << QStringList{versionGet, flagGet, installerGet}
        << QStringList{runCopyNew, QStringLiteral("Setup.exe"), product} << QStringList{runCopy};
    QTest::newRow("mandatory update accepted, installer download fails: the run copy without argument")
        << "product" << "9.0" << "9.1" << flag91 << false << false << false << "6"
        << QStringList{QuestionCaption, OwnCaption} << QStringList{versionGet, flagGet, installerGet}
        << QStringList{runCopy, product} << QStringList{off, runCopy, log};
    QTest::newRow("no product executable, nothing newer: left-over installer deleted, nothing started")
        << "product, no executable" << "9.0" << "9.0" << flag90 << false << false << false << ""
        << QStringList{MissingExeCaption} << QStringList{versionGet, flagGet} << QStringList{} << QStringList{};
    QTest::newRow("no product executable, newer version declined: nothing started")
        << "product, no executable" << "9.0" << "9.1" << flag90 << false << false << false << "1,7"
        << QStringList{MissingExeCaption, QuestionCaption} << QStringList{versionGet, flagGet, noticeGet} << QStringList{}
        << QStringList{log};
    QTest::newRow("tool, newer version accepted: installer, then the tool starts")
        << "tool" << "1.0" << "1.1" << QByteArray() << false << true << false << "6"
        << QStringList{QuestionCaption, DownloadedCaption} << QStringList{versionGet, QStringLiteral("GET p/ToolSetup(1.1).exe")}
        << QStringList{runCopyNew, QStringLiteral("ToolSetup.exe"), ToolExe} << QStringList{runCopy};
    QTest::newRow("tool, newer version declined: no notice, the run copy without argument")
        << "tool" << "1.0" << "1.1" << QByteArray() << true << true << false << "7"
        << QStringList{QuestionCaption} << QStringList{versionGet} << QStringList{runCopy, ToolExe} << QStringList{runCopy};
}

void TestNimbrelProgram::road()
{
    QFETCH(QString, mode);
    QFETCH(QString, installed);
    QFETCH(QString, published);
    QFETCH(QByteArray, flag);
    QFETCH(bool, notice);
    QFETCH(bool, installer);
    QFETCH(bool, offIni);
    QFETCH(QString, answers);

    const bool tool = mode == QLatin1String("tool");
    const bool tarnInTestMode = mode == QLatin1String("Tarn edition, TEST_MODE");
    const QString productExe = tarnInTestMode ? QStringLiteral("Pellion2Tarn.exe") : QStringLiteral("Pellion2.exe");
    const std::string serverFolder = tarnInTestMode ? "dif_v2tarn/test/" : "dif/product/";
    if (mode == QLatin1String("not installed")) {
        // Files of an earlier run; the launcher, started without argument, removes them.
        m_inst->writeApp(QStringLiteral("FLAG_VERSION_FILE"), "9.0\r\n");
    } else if (tool) {
        installTool(installed);
    } else {
        installProduct(installed, mode != QLatin1String("product, no executable"), productExe);
    }
    if (tarnInTestMode)
        m_inst->writeApp(QStringLiteral("TEST_MODE"), QByteArray());
    if (offIni)
        m_inst->writeApp(QStringLiteral("off.ini"), QByteArray());

    if (published == QLatin1String("error page")) {
        m_server.serve(path("p/version.ini"), "<html><body>Not Found</body></html>", 200, "text/html");
    } else if (!published.isEmpty()) {
        QByteArray text = "[version]\r\n";
        for (const QString &kv : versionKeys(tool ? QStringLiteral("tool") : QStringLiteral("product"), published, productExe))
            text += kv.toUtf8() + "\r\n";
        m_server.serve(path("p/version.ini"), text);
    }
    if (!flag.isNull())
        m_server.serve(path(serverFolder + "FLAG_VERSION_FILE"), flag);
    if (notice) {
        m_server.serve(path(serverFolder + "VERSION_MSG.ini"),
                       "[9.1]\r\nMSG_TYPE=TEXT\r\nMSG_TITLE=" + NoticeTitle.toUtf8() + "\r\nMSG_TEXT=一行目\\r\\n二行目\r\n");
    }
    if (installer) {
        const QByteArray program = testsupport::readFile(testsupport::fakeProgramPath());
        m_server.serve(path(tool ? "p/ToolSetup\\(1\\.1\\)\\.exe" : "p/Setup_9_1\\.exe"), program);
    }

    QCOMPARE(runChecker(answers), 0);

    QTEST(boxCaptions(), "boxes");
    QTEST(requests(), "requests");
    QTEST(starts(), "started");
    QFETCH(QStringList, left);
    left.sort();
    QCOMPARE(filesLeft(), left);
}

void TestNimbrelProgram::copyFailureAfterNothingNewer()
{
    // Nothing newer, and the launcher cannot be copied: the box must still be
    // seen, and the updater starts in its place.
    installProduct(QStringLiteral("9.0"));
    QVERIFY(QFile::remove(m_inst->appDir() + QStringLiteral("halvern.exe")));
    QByteArray text = "[version]\r\n";
    for (const QString &kv : versionKeys(QStringLiteral("product"), QStringLiteral("9.0")))
        text += kv.toUtf8() + "\r\n";
    m_server.serve(path("p/version.ini"), text);
    m_server.serve(path("dif/product/FLAG_VERSION_FILE"), "9.0\r\n");

    QCOMPARE(runChecker(), 0);

    const QStringList boxes = recordLines(boxFile());
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(recordFields(boxes.first()),
             (QStringList{OwnCaption, CopyFailedText,
                          QString::number(0x40000)}));
    QCOMPARE(starts(), QStringList{QStringLiteral("zorvik_verup.exe")});
    // Only the launcher removes the flag file on this road.
    QCOMPARE(filesLeft(), QStringList{QStringLiteral("FLAG_VERSION_FILE")});
}

void TestNimbrelProgram::runCopyThatCannotRun_data()
{
    QTest::addColumn<QString>("mode");     // product, tool
    QTest::addColumn<QString>("fault");    // "copy zero-filled", "launcher without exec bit"
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("started");

    const QString runCopy = QStringLiteral("halvern_org.exe");
    const QString updater = QStringLiteral("zorvik_verup.exe");
    // A kept copy that a crash emptied is made again, and the hand-over runs.
    QTest::newRow("run copy zero-filled with the launcher's size, mode and times: copied again")
        << "product" << "copy zero-filled" << QStringList{} << QStringList{runCopy, updater};
    QTest::newRow("data tool, run copy zero-filled: copied again")
        << "tool" << "copy zero-filled" << QStringList{} << QStringList{runCopy, ToolExe};
    // Another user may change a copy of theirs between the test and the start.
    QTest::newRow("run copy byte-equal but owned by another user: replaced by the user's own")
        << "product" << "copy of another user" << QStringList{} << QStringList{runCopy, updater};
    // A copy that cannot be started is a failed hand-over: its box, and the
    // next program started by the update checker.
    QTest::newRow("launcher without its exec bit: the copy-failure box, the updater starts")
        << "product" << "launcher without exec bit" << QStringList{OwnCaption} << QStringList{updater};
    QTest::newRow("data tool, launcher without its exec bit: the copy-failure box, the tool starts")
        << "tool" << "launcher without exec bit" << QStringList{OwnCaption} << QStringList{ToolExe};
}

void TestNimbrelProgram::runCopyThatCannotRun()
{
    QFETCH(QString, mode);
    QFETCH(QString, fault);

    const bool tool = mode == QLatin1String("tool");
    if (tool)
        installTool(QStringLiteral("1.0"));
    else
        installProduct(QStringLiteral("9.0"));
    m_server.serve(path("p/version.ini"), versionText(versionKeys(mode, tool ? QStringLiteral("1.0") : QStringLiteral("9.0"))));
    m_server.serve(path("dif/product/FLAG_VERSION_FILE"), "9.0\r\n");

    const QString launcher = m_inst->appDir() + QStringLiteral("halvern.exe");
    const QString copy = m_inst->appDir() + QStringLiteral("halvern_org.exe");
    const QByteArray launcherBytes = testsupport::readFile(launcher);
    const testsupport::OrdinaryUser other;
    if (fault == QLatin1String("copy of another user") && (::geteuid() != 0 || !other.isAvailable()))
        QSKIP("only root can give a file to another user here");
    if (fault == QLatin1String("copy zero-filled") || fault == QLatin1String("copy of another user")) {
        // The copy of an earlier hand-over (whose data a crash lost, or that
        // another user holds): its size, mode and times are the launcher's,
        // it was changed after the launcher.
        QThread::msleep(30);
        m_inst->writeApp(QStringLiteral("halvern_org.exe"),
                         fault == QLatin1String("copy zero-filled") ? QByteArray(launcherBytes.size(), '\0') : launcherBytes);
        QVERIFY(QFile::setPermissions(copy, QFile::permissions(launcher)));
        struct stat like {};
        QCOMPARE(::stat(QFile::encodeName(launcher).constData(), &like), 0);
        const timespec times[2] = {{0, UTIME_OMIT}, like.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0), 0);
        if (fault == QLatin1String("copy of another user"))
            QCOMPARE(::chown(QFile::encodeName(copy).constData(), other.uid(), other.gid()), 0);
    } else {
        QVERIFY(QFile::setPermissions(launcher, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                    | QFileDevice::ReadOther));
    }

    QCOMPARE(runChecker(), 0);

    QTEST(boxCaptions(), "boxes");
    if (fault == QLatin1String("launcher without exec bit")) {
        QCOMPARE(recordFields(recordLines(boxFile()).first()).at(1),
                 CopyFailedText);
    }
    QTEST(starts(), "started");
    QCOMPARE(testsupport::readFile(copy), launcherBytes);
    // The copy that was started is the user's own.
    struct stat copyInfo {};
    QCOMPARE(::stat(QFile::encodeName(copy).constData(), &copyInfo), 0);
    QCOMPARE(copyInfo.st_uid, ::geteuid());
}

void TestNimbrelProgram::nextOffSkipsTheSuccessorCheckOnce()
{
    installTool(QStringLiteral("1.0"));
    m_inst->writeApp(QStringLiteral("nextoff.ini"), QByteArray());
    QStringList keys = versionKeys(QStringLiteral("tool"), QStringLiteral("1.0"));
    keys << QStringLiteral("nextproduct=") + m_server.url(QString::fromStdString(path("KK/AA123456/")));
    QByteArray text = "[version]\r\n";
    for (const QString &kv : keys)
        text += kv.toUtf8() + "\r\n";
    m_server.serve(path("p/version.ini"), text);
    m_server.serve(path("KK/AA123456/p/version.ini"), "[version]\r\nname=新ツール\r\nver=2.0\r\n");

    QCOMPARE(runChecker(), 0);

    QVERIFY(!m_inst->appHas(QStringLiteral("nextoff.ini")));
    QCOMPARE(requests(), QStringList{QStringLiteral("GET p/version.ini")});
    QCOMPARE(boxCaptions(), QStringList());
    QCOMPARE(starts(), (QStringList{QStringLiteral("halvern_org.exe"), ToolExe}));

    // The next run checks again: the successor is offered (and declined).
    QCOMPARE(runChecker(QStringLiteral("7"), QStringLiteral("-next")), 0);

    QCOMPARE(requests(), (QStringList{QStringLiteral("GET p/version.ini"), QStringLiteral("GET p/version.ini"),
                                      QStringLiteral("HEAD KK/AA123456/p/version.ini"), QStringLiteral("GET KK/AA123456/p/version.ini")}));
    QCOMPARE(boxCaptions(QStringLiteral("-next")), QStringList{QStringLiteral("単価更新版確認")});
    QCOMPARE(starts(QStringLiteral("-next")), (QStringList{QStringLiteral("halvern_org.exe"), ToolExe}));
}

void TestNimbrelProgram::successorAccepted()
{
    // A newer version of the installed tool is published too: accepting the
    // successor ends the check without that question, with one hand-over.
    installTool(QStringLiteral("1.0"));
    QStringList keys = versionKeys(QStringLiteral("tool"), QStringLiteral("1.1"));
    keys << QStringLiteral("nextproduct=") + m_server.url(QString::fromStdString(path("KK/AA123456/")));
    QByteArray text = "[version]\r\n";
    for (const QString &kv : keys)
        text += kv.toUtf8() + "\r\n";
    m_server.serve(path("p/version.ini"), text);
    m_server.serve(path("KK/AA123456/p/version.ini"), "[version]\r\nname=新ツール\r\nver=2.0\r\ntarget_exe=" + SuccessorExe.toUtf8()
                                                           + "\r\nrootpath=" + rootUrl().toUtf8()
                                                           + "\r\nexepath=inst/\r\ninstaller_exe=NextSetup\r\n");
    m_server.serve(path("inst/NextSetup\\(2\\.0\\)\\.exe"), testsupport::readFile(testsupport::fakeProgramPath()));
    // The successor's installer installs the successor tool where the launcher looks for it.
    const QString successorPath = m_inst->toolsRootDir() + QStringLiteral("123456/") + SuccessorExe;
    m_inst->writeApp(QStringLiteral("NextSetup.exe.fake"), (QStringLiteral("--install=") + successorPath).toUtf8());

    QCOMPARE(runChecker(QStringLiteral("6")), 0);

    QCOMPARE(boxCaptions(), (QStringList{QStringLiteral("単価更新版確認"), DownloadedCaption, QStringLiteral("インストール完了")}));
    QCOMPARE(requests(), (QStringList{QStringLiteral("GET p/version.ini"), QStringLiteral("HEAD KK/AA123456/p/version.ini"),
                                      QStringLiteral("GET KK/AA123456/p/version.ini"), QStringLiteral("GET inst/NextSetup(2.0).exe")}));
    QCOMPARE(starts(), (QStringList{QStringLiteral("halvern_org.exe next_version.ini"), QStringLiteral("NextSetup.exe"), SuccessorExe}));
    QCOMPARE(recordFields(recordLines(startFile()).last()).first(), successorPath);
    QCOMPARE(filesLeft(), (QStringList{QStringLiteral("halvern_org.exe"), QStringLiteral("next_version.ini")}));
}

void TestNimbrelProgram::ownProgramAsInstallerName_data()
{
    QTest::addColumn<QString>("installerExe"); // installer_exe of the published or the successor's version file
    QTest::addColumn<QString>("road");         // "nothing newer", "update accepted", "successor accepted"
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("requests");

    const QString versionGet = QStringLiteral("GET p/version.ini");
    const QString flagGet = QStringLiteral("GET dif/product/FLAG_VERSION_FILE");
    const QStringList successorGets{QStringLiteral("HEAD KK/AA123456/p/version.ini"), QStringLiteral("GET KK/AA123456/p/version.ini")};
    const QString offer = QStringLiteral("単価更新版確認");

    // The name is refused before anything is deleted, downloaded or run under it.
    QTest::newRow("halvern, nothing newer: the launcher is not deleted")
        << "halvern" << "nothing newer" << QStringList{} << QStringList{versionGet, flagGet};
    QTest::newRow("nimbrel, nothing newer: the update checker is not deleted")
        << "nimbrel" << "nothing newer" << QStringList{} << QStringList{versionGet, flagGet};
    QTest::newRow("zorvik_verup, nothing newer: the updater is not deleted")
        << "zorvik_verup" << "nothing newer" << QStringList{} << QStringList{versionGet, flagGet};
    QTest::newRow("halvern, update accepted: a failed download, the launcher is not replaced")
        << "halvern" << "update accepted" << QStringList{QuestionCaption, OwnCaption} << QStringList{versionGet, flagGet};
    QTest::newRow("halvern_org, update accepted: the run copy is never the installer")
        << "halvern_org" << "update accepted" << QStringList{QuestionCaption, OwnCaption} << QStringList{versionGet, flagGet};
    QTest::newRow("zorvik_verup, update accepted: a failed download")
        << "zorvik_verup" << "update accepted" << QStringList{QuestionCaption, OwnCaption} << QStringList{versionGet, flagGet};
    QTest::newRow("halvern, successor accepted: a failed download, the run goes on")
        << "halvern" << "successor accepted" << QStringList{offer, OwnCaption} << QStringList{versionGet, flagGet} + successorGets;
    QTest::newRow("nimbrel, successor accepted: a failed download, the run goes on")
        << "nimbrel" << "successor accepted" << QStringList{offer, OwnCaption} << QStringList{versionGet, flagGet} + successorGets;
    // On a drive that ignores letter case these are our programs too.
    QTest::newRow("NIMBREL, nothing newer: not deleted")
        << "NIMBREL" << "nothing newer" << QStringList{} << QStringList{versionGet, flagGet};
    QTest::newRow("Halvern, update accepted: a failed download, nothing written or run under the name")
        << "Halvern" << "update accepted" << QStringList{QuestionCaption, OwnCaption} << QStringList{versionGet, flagGet};
    QTest::newRow("Halvern_Org, update accepted: a failed download")
        << "Halvern_Org" << "update accepted" << QStringList{QuestionCaption, OwnCaption} << QStringList{versionGet, flagGet};
    QTest::newRow("Zorvik_Verup, successor accepted: a failed download, the run goes on")
        << "Zorvik_Verup" << "successor accepted" << QStringList{offer, OwnCaption} << QStringList{versionGet, flagGet} + successorGets;
    QTest::newRow("a name with a folder, update accepted: a failed download")
        << "../Setup" << "update accepted" << QStringList{QuestionCaption, OwnCaption} << QStringList{versionGet, flagGet};
    // Names from a version file sent as UTF-16: these escape units are
    // written as the bytes of "zorviK_verup" with a Kelvin sign, which a
    // case-folding folder takes for the updater.
    const QString kelvinUnits = QStringLiteral("zorvi") + QChar(0xDCE2) + QChar(0xDC84) + QChar(0xDCAA) + QStringLiteral("_verup");
    const QString loneHigh = QStringLiteral("Setup") + QChar(0xD800);
    QTest::newRow("escape units spelling zorvik_verup with a Kelvin sign, nothing newer: not deleted")
        << kelvinUnits << "nothing newer" << QStringList{} << QStringList{versionGet, flagGet};
    QTest::newRow("escape units spelling zorvik_verup with a Kelvin sign, update accepted: a failed download")
        << kelvinUnits << "update accepted" << QStringList{QuestionCaption, OwnCaption} << QStringList{versionGet, flagGet};
    QTest::newRow("escape units spelling zorvik_verup with a Kelvin sign, successor accepted: a failed download, the run goes on")
        << kelvinUnits << "successor accepted" << QStringList{offer, OwnCaption} << QStringList{versionGet, flagGet} + successorGets;
    QTest::newRow("a lone high surrogate, nothing newer: what it would reach is not deleted")
        << loneHigh << "nothing newer" << QStringList{} << QStringList{versionGet, flagGet};
    QTest::newRow("a lone high surrogate, update accepted: a failed download")
        << loneHigh << "update accepted" << QStringList{QuestionCaption, OwnCaption} << QStringList{versionGet, flagGet};
}

void TestNimbrelProgram::ownProgramAsInstallerName()
{
    QFETCH(QString, installerExe);
    QFETCH(QString, road);

    installProduct(QStringLiteral("9.0"));
    m_inst->writeApp(QStringLiteral("halvern_org.exe"), "run copy of an earlier run");
    const bool successor = road == QLatin1String("successor accepted");
    const QString published = road == QLatin1String("update accepted") ? QStringLiteral("9.1") : QStringLiteral("9.0");
    QStringList keys = versionKeys(QStringLiteral("product"), published);
    if (successor)
        keys << QStringLiteral("nextproduct=") + m_server.url(QString::fromStdString(path("KK/AA123456/")));
    else
        keys.replaceInStrings(QStringLiteral("installer_exe=Setup"), QStringLiteral("installer_exe=") + installerExe);
    m_server.serve(path("p/version.ini"), versionText(keys));
    m_server.serve(path("dif/product/FLAG_VERSION_FILE"), "9.0\r\n");
    m_server.serve(path("KK/AA123456/p/version.ini"),
                   versionText({QStringLiteral("name=新ツール"), QStringLiteral("ver=2.0"), QStringLiteral("target_exe=") + SuccessorExe,
                                    QStringLiteral("rootpath=") + rootUrl(), QStringLiteral("exepath=inst/"),
                                    QStringLiteral("installer_exe=") + installerExe}));
    // What the server would hand over under that name (no URL carries a lone surrogate).
    if (installerExe.isValidUtf16()) {
        m_server.serve(path("p/" + installerExe.toStdString() + "_9_1\\.exe"), "not a program of ours");
        m_server.serve(path("inst/" + installerExe.toStdString() + "\\(2\\.0\\)\\.exe"), "not a program of ours");
    }
    QStringList ownNames{QStringLiteral("nimbrel.exe"), QStringLiteral("halvern.exe"), QStringLiteral("zorvik_verup.exe")};
    // The file the name would reach, as a drive that ignores letter case
    // shows it: one of our programs.
    const QString asNamed = platform::decodePath(platform::encodePath(installerExe + QStringLiteral(".exe")));
    if (!ownNames.contains(asNamed) && asNamed != QLatin1String("halvern_org.exe") && !asNamed.contains(u'/')) {
        m_inst->writeApp(asNamed, "one of our programs, as a drive that ignores letter case names it");
        ownNames << asNamed;
    }
    QMap<QString, QByteArray> before;
    for (const QString &name : std::as_const(ownNames))
        before.insert(name, testsupport::readFile(m_inst->appDir() + name));

    QCOMPARE(runChecker(QStringLiteral("6")), 0);

    QTEST(boxCaptions(), "boxes");
    QTEST(requests(), "requests");
    // The one hand-over is the ordinary one, and the launcher starts the updater.
    QCOMPARE(starts(), (QStringList{QStringLiteral("halvern_org.exe"), QStringLiteral("zorvik_verup.exe")}));
    for (const QString &name : std::as_const(ownNames))
        QVERIFY2(testsupport::readFile(m_inst->appDir() + name) == before.value(name), qPrintable(name));
    QCOMPARE(testsupport::readFile(m_inst->appDir() + QStringLiteral("halvern_org.exe")), before.value(QStringLiteral("halvern.exe")));

    // A refused download says in the log what was refused and why; the
    // left-over installer's name is only not deleted.
    const QStringList log = QString::fromUtf8(testsupport::readFile(m_inst->appDir() + QStringLiteral("nimbrel_errorlog.txt")))
                                .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    if (road == QLatin1String("nothing newer")) {
        QCOMPARE(log, QStringList());
    } else {
        const QString url = rootUrl() + (successor ? QStringLiteral("inst/%1(2.0).exe") : QStringLiteral("p/%1_9_1.exe")).arg(installerExe);
        const QString why = !installerExe.isValidUtf16()  ? QStringLiteral("holds a lone surrogate")
                            : installerExe.contains(u'/') ? QStringLiteral("is not a plain file name")
                                                          : QStringLiteral("is one of this system's own programs");
        QCOMPARE(log.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\[\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\] ")).match(log.first()).hasMatch(),
                 qPrintable(log.first()));
        QCOMPARE(log.first().mid(22), QStringLiteral("TDownloadForm::Download() -> %1 is refused: the installer name \"%2.exe\" %3")
                                          .arg(asLogged(url), asLogged(installerExe), why));
    }
}

void TestNimbrelProgram::successorCopyFailureHandsOverOnce_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("fallback"); // what the copy failure starts in place of the launcher
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QStringList>("left");

    const QStringList successorGets{QStringLiteral("HEAD KK/AA123456/p/version.ini"), QStringLiteral("GET KK/AA123456/p/version.ini"),
                                    QStringLiteral("GET inst/NextSetup(2.0).exe")};
    const QStringList left{QStringLiteral("NextSetup.exe"), QStringLiteral("new_version.ini"), QStringLiteral("next_version.ini")};
    QTest::newRow("data tool: the tool starts once")
        << "tool" << ToolExe << QStringList{QStringLiteral("GET p/version.ini")} + successorGets << left;
    QTest::newRow("product: the data-update-kit updater starts once")
        << "product" << "zorvik_verup.exe"
        << QStringList{QStringLiteral("GET p/version.ini"), QStringLiteral("GET dif/product/FLAG_VERSION_FILE")} + successorGets
        << left + QStringList{QStringLiteral("FLAG_VERSION_FILE")};
}

void TestNimbrelProgram::successorCopyFailureHandsOverOnce()
{
    QFETCH(QString, mode);
    QFETCH(QString, fallback);

    // A newer version is published too: after the failed hand-over nothing more is asked.
    if (mode == QLatin1String("tool"))
        installTool(QStringLiteral("1.0"));
    else
        installProduct(QStringLiteral("9.0"));
    QVERIFY(QFile::remove(m_inst->appDir() + QStringLiteral("halvern.exe")));
    QStringList keys = versionKeys(mode, mode == QLatin1String("tool") ? QStringLiteral("1.1") : QStringLiteral("9.1"));
    keys << QStringLiteral("nextproduct=") + m_server.url(QString::fromStdString(path("KK/AA123456/")));
    m_server.serve(path("p/version.ini"), versionText(keys));
    m_server.serve(path("dif/product/FLAG_VERSION_FILE"), "9.0\r\n");
    m_server.serve(path("KK/AA123456/p/version.ini"),
                   versionText({QStringLiteral("name=新ツール"), QStringLiteral("ver=2.0"), QStringLiteral("target_exe=") + SuccessorExe,
                                    QStringLiteral("rootpath=") + rootUrl(), QStringLiteral("exepath=inst/"),
                                    QStringLiteral("installer_exe=NextSetup")}));
    m_server.serve(path("inst/NextSetup\\(2\\.0\\)\\.exe"), testsupport::readFile(testsupport::fakeProgramPath()));

    QCOMPARE(runChecker(QStringLiteral("6")), 0);

    const QStringList boxes = recordLines(boxFile());
    QCOMPARE(boxCaptions(), (QStringList{QStringLiteral("単価更新版確認"), DownloadedCaption, OwnCaption}));
    QCOMPARE(recordFields(boxes.last()).at(1),
             CopyFailedText);
    QCOMPARE(starts(), QStringList{fallback});
    QTEST(requests(), "requests");
    QFETCH(QStringList, left);
    left.sort();
    QCOMPARE(filesLeft(), left);
}

void TestNimbrelProgram::unsafeSuccessorNameIsNotOffered_data()
{
    QTest::addColumn<QString>("folder"); // the successor's folder under the test's server folder
    QTest::addColumn<QString>("reason");
    QTest::newRow("tool code ..") << "KK/AA../" << R"(refused: the tool code ".." or the tool name "Kavtor_KKAA...exe" is not a safe file name)";
    QTest::newRow("tool code .") << "KK/AA./" << R"(refused: the tool code "." or the tool name "Kavtor_KKAA..exe" is not a safe file name)";
}

void TestNimbrelProgram::unsafeSuccessorNameIsNotOffered()
{
    QFETCH(QString, folder);
    QFETCH(QString, reason);

    // Whether such a successor is installed cannot be told: it would be offered on every run.
    installTool(QStringLiteral("1.0"));
    const QString nextproduct = m_server.url(QString::fromStdString(path(folder.toStdString())));
    QStringList keys = versionKeys(QStringLiteral("tool"), QStringLiteral("1.0"));
    keys << QStringLiteral("nextproduct=") + nextproduct;
    m_server.serve(path("p/version.ini"), versionText(keys));
    m_server.serve(path(QString(folder).replace(u'.', QStringLiteral("\\.")).toStdString() + "p/version\\.ini"),
                   versionText({QStringLiteral("name=新ツール"), QStringLiteral("ver=2.0")}));

    QCOMPARE(runChecker(QStringLiteral("7")), 0);

    QCOMPARE(requests(), QStringList{QStringLiteral("GET p/version.ini")});
    QCOMPARE(boxCaptions(), QStringList());
    QCOMPARE(starts(), (QStringList{QStringLiteral("halvern_org.exe"), ToolExe}));
    const QString log = QString::fromUtf8(testsupport::readFile(m_inst->appDir() + QStringLiteral("nimbrel_errorlog.txt")));
    const QRegularExpression line(QStringLiteral(R"(^\[\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\] TMainForm::CheckNextProduct\(\) -> )")
                                  + QRegularExpression::escape(nextproduct + QStringLiteral("p/version.ini is ") + reason)
                                  + QStringLiteral("\r\n$"));
    QVERIFY2(line.match(log).hasMatch(), qPrintable(log));
}

void TestNimbrelProgram::secondInstanceWarnsAndTouchesNothing()
{
    installProduct(QStringLiteral("9.0"));
    // A latest version file of the running check: the second one must leave it.
    m_inst->writeApp(QStringLiteral("new_version.ini"), "[version]\r\nver=9.1\r\n");
    const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_inst->root() + QStringLiteral("xdg")));
    const platform::NamedMutex running(QStringLiteral("MorvaneUpdatzIrodi"));
    qputenv("XDG_RUNTIME_DIR", runtimeDir);
    QVERIFY(running.isOwner());
    const QStringList before = folderState(m_inst->appDir());

    QCOMPARE(runChecker(), 0);

    const QStringList boxes = recordLines(boxFile());
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(recordFields(boxes.first()), (QStringList{OwnCaption, AlreadyRunningText, QString::number(0x40030)}));
    QCOMPARE(folderState(m_inst->appDir()), before);
    QCOMPARE(requests(), QStringList());
    QCOMPARE(starts(), QStringList());
}

void TestNimbrelProgram::twoStartedTogether()
{
    installProduct(QStringLiteral("9.0"));
    QByteArray text = "[version]\r\n";
    for (const QString &kv : versionKeys(QStringLiteral("product"), QStringLiteral("9.0")))
        text += kv.toUtf8() + "\r\n";
    // The server holds the answer until one program has ended: the first
    // check runs on while the second starts, however slowly it starts.
    const std::string body = text.toStdString();
    const auto oneEnded = std::make_shared<std::atomic<bool>>(false);
    m_server.server().Get(path("p/version.ini"), [body, oneEnded](const httplib::Request &, httplib::Response &res) {
        for (int i = 0; i < 600 && !*oneEnded; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        res.set_content(body, "application/octet-stream");
    });
    m_server.serve(path("dif/product/FLAG_VERSION_FILE"), "9.0\r\n");

    QProcess first;
    QProcess second;
    first.setProcessEnvironment(checkerEnvironment(QString(), QStringLiteral("-1")));
    second.setProcessEnvironment(checkerEnvironment(QString(), QStringLiteral("-2")));
    first.start(m_inst->appDir() + QStringLiteral("nimbrel.exe"), {});
    second.start(m_inst->appDir() + QStringLiteral("nimbrel.exe"), {});
    testsupport::waitFor([&] { return first.state() == QProcess::NotRunning || second.state() == QProcess::NotRunning; },
                         30000);
    *oneEnded = true;
    QVERIFY(first.state() == QProcess::NotRunning || first.waitForFinished(30000));
    QVERIFY(second.state() == QProcess::NotRunning || second.waitForFinished(30000));
    QVERIFY(m_inst->waitUntilNothingRuns());
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 0);

    // Exactly one ran the check (one request, one hand-over); the other warned.
    QCOMPARE(requests().count(QStringLiteral("GET p/version.ini")), 1);
    const QStringList warned = boxCaptions(QStringLiteral("-1")) + boxCaptions(QStringLiteral("-2"));
    QCOMPARE(warned, QStringList{OwnCaption});
    const QStringList started = starts(QStringLiteral("-1")) + starts(QStringLiteral("-2"));
    QCOMPARE(started, (QStringList{QStringLiteral("halvern_org.exe"), QStringLiteral("zorvik_verup.exe")}));
    const bool firstChecked = !starts(QStringLiteral("-1")).isEmpty();
    QCOMPARE(boxCaptions(firstChecked ? QStringLiteral("-2") : QStringLiteral("-1")), QStringList{OwnCaption});
}

void TestNimbrelProgram::secondInstanceSeesTheLockInTheUsersRuntimeFolder()
{
    // Users have their runtime folder outside /tmp (/run/user/<uid>): the
    // first check holds its lock there, and a second one must find it there,
    // not take the /tmp lock nobody holds.
    QString base;
    for (const QString &candidate : {qEnvironmentVariable("XDG_RUNTIME_DIR"), QStringLiteral("/run/user/%1").arg(::getuid()),
                                     testsupport::binDir(), QStringLiteral("/run"), QStringLiteral("/dev/shm"),
                                     QStringLiteral("/var/tmp")}) {
        const QString folder = QDir::cleanPath(candidate);
        if (folder.startsWith(u'/') && folder != QLatin1String("/tmp") && !folder.startsWith(QLatin1String("/tmp/"))
            && ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0 && QFileInfo(folder).isDir()) {
            base = folder;
            break;
        }
    }
    if (base.isEmpty())
        QSKIP("no folder outside /tmp to hold a runtime folder");
    QTemporaryDir runtime(base + QStringLiteral("/nimbrel-runtime-XXXXXX"));
    QVERIFY(runtime.isValid());

    installProduct(QStringLiteral("9.0"));
    // The first check waits for its version file until the second has run.
    const auto released = std::make_shared<std::atomic<bool>>(false);
    const std::string body = versionText(versionKeys(QStringLiteral("product"), QStringLiteral("9.0"))).toStdString();
    m_server.server().Get(path("p/version.ini"), [released, body](const httplib::Request &, httplib::Response &res) {
        for (int waited = 0; !released->load() && waited < 60000; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        res.set_content(body, "application/octet-stream");
    });
    m_server.serve(path("dif/product/FLAG_VERSION_FILE"), "9.0\r\n");
    const auto start = [&](QProcess &process, const QString &tag) {
        QProcessEnvironment env = checkerEnvironment(QString(), tag);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.setWorkingDirectory(m_inst->appDir());
        process.start(m_inst->appDir() + QStringLiteral("nimbrel.exe"), {});
    };
    const auto versionRequests = [this] { return requests().count(QStringLiteral("GET p/version.ini")); };
    QProcess first;
    QProcess second;
    const auto ending = qScopeGuard([&] {
        released->store(true);
        for (QProcess *process : {&second, &first}) {
            if (!process->waitForFinished(30000))
                process->kill();
            process->waitForFinished();
        }
    });

    start(first, QStringLiteral("-1"));
    QTRY_COMPARE_WITH_TIMEOUT(versionRequests(), 1, 30000);
    // The first holds the lock in the runtime folder.
    const QByteArray lock = QFile::encodeName(runtime.filePath(QStringLiteral("MorvaneUpdatzIrodi.lock")));
    const int fd = ::open(lock.constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY2(fd >= 0, "no lock file in the runtime folder");
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    QVERIFY2(held, "the first check holds no lock in the runtime folder");

    start(second, QStringLiteral("-2"));
    // A second that runs on asks for the version file too.
    QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning || versionRequests() > 1, 30000);
    QCOMPARE(versionRequests(), 1);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    const QStringList boxes = recordLines(boxFile(QStringLiteral("-2")));
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(recordFields(boxes.first()), (QStringList{OwnCaption, AlreadyRunningText, QString::number(0x40030)}));
    QCOMPARE(starts(QStringLiteral("-2")), QStringList());

    // The first goes on to its end undisturbed.
    released->store(true);
    QVERIFY(first.waitForFinished(30000));
    QVERIFY(m_inst->waitUntilNothingRuns());
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(boxCaptions(QStringLiteral("-1")), QStringList());
    QCOMPARE(starts(QStringLiteral("-1")), (QStringList{QStringLiteral("halvern_org.exe"), QStringLiteral("zorvik_verup.exe")}));
}

void TestNimbrelProgram::mutexCannotBeCreated()
{
    installProduct(QStringLiteral("9.0"));
    m_inst->writeApp(QStringLiteral("new_version.ini"), "[version]\r\nver=9.1\r\n");
    const QStringList before = folderState(m_inst->appDir());
    QProcess process;
    QProcessEnvironment env = checkerEnvironment(QString(), QString());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_inst->root() + QStringLiteral("no such folder"));
    process.setProcessEnvironment(env);
    // No lock anywhere: no runtime folder, and /tmp read-only even for root in a
    // mount namespace of the program's own.
    process.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                                              QStringLiteral("mount --bind /tmp /tmp && mount -o remount,bind,ro /tmp && exec \"$0\""),
                                              m_inst->appDir() + QStringLiteral("nimbrel.exe")});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    if (process.exitCode() != 0 && requests().isEmpty())
        QSKIP(qPrintable(QStringLiteral("no private mount namespace here: ") + QString::fromLocal8Bit(process.readAllStandardError())));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(process.readAllStandardError(), QByteArray());
    QCOMPARE(recordLines(boxFile()), QStringList());
    QCOMPARE(folderState(m_inst->appDir()), before);
    QCOMPARE(requests(), QStringList());
}

void TestNimbrelProgram::missingRuntimeFolderFallsBackToTmp()
{
    // A runtime folder that does not exist is no reason to skip the check:
    // the lock goes to /tmp, and the product starts as on any other run.
    installProduct(QStringLiteral("9.0"));
    m_server.serve(path("p/version.ini"), versionText(versionKeys(QStringLiteral("product"), QStringLiteral("9.0"))));
    m_server.serve(path("dif/product/FLAG_VERSION_FILE"), "9.0\r\n");

    QProcess process;
    QProcessEnvironment env = checkerEnvironment(QString(), QString());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_inst->root() + QStringLiteral("no such folder"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(m_inst->appDir() + QStringLiteral("nimbrel.exe"), {});
    QVERIFY(process.waitForFinished(30000));
    QVERIFY(m_inst->waitUntilNothingRuns());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    QCOMPARE(boxCaptions(), QStringList());
    QCOMPARE(requests(), (QStringList{QStringLiteral("GET p/version.ini"), QStringLiteral("GET dif/product/FLAG_VERSION_FILE")}));
    QCOMPARE(starts(), (QStringList{QStringLiteral("halvern_org.exe"), QStringLiteral("zorvik_verup.exe")}));
}

void TestNimbrelProgram::truncatedInstallerIsReported_data()
{
    QTest::addColumn<bool>("chunked");
    QTest::newRow("closed before its announced length") << false;
    QTest::newRow("chunked, closed before its last chunk") << true;
}

void TestNimbrelProgram::truncatedInstallerIsReported()
{
    // The user said Yes; an installer the server cut short is a failed
    // download: the box, one log line, no file, no hand-over with a name.
    QFETCH(bool, chunked);
    installProduct(QStringLiteral("9.0"));
    m_server.serve(path("p/version.ini"), versionText(versionKeys(QStringLiteral("product"), QStringLiteral("9.1"))));
    m_server.serve(path("dif/product/FLAG_VERSION_FILE"), "9.1\r\n");
    const auto half = std::make_shared<std::string>(50000, 'i');
    // The provider stops half-way; the server then closes the connection.
    if (chunked) {
        m_server.server().Get(path("p/Setup_9_1\\.exe"), [half](const httplib::Request &, httplib::Response &res) {
            res.set_chunked_content_provider("application/octet-stream", [half](size_t offset, httplib::DataSink &sink) {
                if (offset == 0)
                    sink.write(half->data(), half->size());
                return offset == 0;
            });
        });
    } else {
        m_server.server().Get(path("p/Setup_9_1\\.exe"), [half](const httplib::Request &, httplib::Response &res) {
            res.set_content_provider(100000, "application/octet-stream", [half](size_t offset, size_t, httplib::DataSink &sink) {
                if (offset == 0)
                    sink.write(half->data(), half->size());
                return offset == 0;
            });
        });
    }

    QCOMPARE(runChecker(QStringLiteral("6")), 0);

    const QStringList boxes = recordLines(boxFile());
    QCOMPARE(boxCaptions(), (QStringList{QuestionCaption, OwnCaption}));
    QCOMPARE(recordFields(boxes.last()),
             (QStringList{OwnCaption,
                          QStringLiteral("インストーラのダウンロードに失敗しました。\r\nインターネットに接続されているか確認し、\r\n再度実行してください。"),
                          QStringLiteral("0")}));
    QCOMPARE(requests(), (QStringList{QStringLiteral("GET p/version.ini"), QStringLiteral("GET dif/product/FLAG_VERSION_FILE"),
                                      QStringLiteral("GET p/Setup_9_1.exe")}));
    // The launcher run copy without a name starts the product, not an installer.
    QCOMPARE(starts(), (QStringList{QStringLiteral("halvern_org.exe"), QStringLiteral("Pellion2.exe")}));
    QVERIFY(!m_inst->appHas(QStringLiteral("Setup.exe")));
    const QStringList log = QString::fromUtf8(testsupport::readFile(m_inst->appDir() + QStringLiteral("nimbrel_errorlog.txt")))
                                .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(log.size(), 1);
    const QString expected = QStringLiteral(" TDownloadForm::Download() -> ") + rootUrl() + QStringLiteral("p/Setup_9_1.exe is Transfer cut short");
    QVERIFY2(log.first().mid(21).startsWith(expected), qPrintable(log.first()));
}

void TestNimbrelProgram::errorPageBehindARefusedRedirect_data()
{
    QTest::addColumn<QString>("redirected"); // the file the server sends to its error page
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QStringList>("started");
    QTest::addColumn<QStringList>("left");

    const QString versionGet = QStringLiteral("GET p/version.ini");
    const QString flagGet = QStringLiteral("GET dif/product/FLAG_VERSION_FILE");
    const QString pageGet = QStringLiteral("GET 404.htm");
    const QString installerGet = QStringLiteral("GET p/Setup_9_1.exe");
    const QString runCopy = QStringLiteral("halvern_org.exe");
    const QString log = QStringLiteral("nimbrel_errorlog.txt");

    // The page's first line is no flag version: the flag counts as "0", the
    // update is optional, and declining it leads to the notice request.
    QTest::newRow("flag file: no mandatory question")
        << "FLAG_VERSION_FILE" << "7" << QStringList{QuestionCaption}
        << QStringList{versionGet, flagGet, pageGet, QStringLiteral("GET dif/product/VERSION_MSG.ini")}
        << QStringList{runCopy, QStringLiteral("zorvik_verup.exe")} << QStringList{QStringLiteral("off.ini"), runCopy, log};
    // The page is no installer: the failure box, and the hand-over without a name.
    QTest::newRow("installer: a failed download")
        << "Setup_9_1.exe" << "6" << QStringList{QuestionCaption, OwnCaption}
        << QStringList{versionGet, flagGet, installerGet, pageGet}
        << QStringList{runCopy, QStringLiteral("zorvik_verup.exe")} << QStringList{QStringLiteral("off.ini"), runCopy, log};
}

void TestNimbrelProgram::errorPageBehindARefusedRedirect()
{
    // The server sends a missing file to its error page with a redirect, and
    // answers the page itself with 200: the redirect is refused, and what the
    // refused target returns is never taken for the file.
    QFETCH(QString, redirected);
    QFETCH(QString, answers);
    installProduct(QStringLiteral("9.0"));
    m_server.serve(path("p/version.ini"), versionText(versionKeys(QStringLiteral("product"), QStringLiteral("9.1"))));
    const QByteArray page = "<!DOCTYPE html>\r\n<html><body>Not Found</body></html>\r\n";
    m_server.serve(path("404\\.htm"), page, 200, "text/html");
    const QString pageUrl = rootUrl() + QStringLiteral("404.htm");
    const bool flagRedirected = redirected == QLatin1String("FLAG_VERSION_FILE");
    if (flagRedirected) {
        m_server.redirect(path("dif/product/FLAG_VERSION_FILE"), 302, pageUrl);
    } else {
        m_server.serve(path("dif/product/FLAG_VERSION_FILE"), "9.0\r\n");
        m_server.redirect(path("p/Setup_9_1\\.exe"), 302, pageUrl);
    }

    QCOMPARE(runChecker(answers), 0);

    QTEST(boxCaptions(), "boxes");
    QTEST(requests(), "requests");
    QTEST(starts(), "started");
    QFETCH(QStringList, left);
    left.sort();
    QCOMPARE(filesLeft(), left);
    // One line for the refused file, naming the URL that was asked for.
    const QString requested = rootUrl() + (flagRedirected ? QStringLiteral("dif/product/FLAG_VERSION_FILE") : QStringLiteral("p/Setup_9_1.exe"));
    const QStringList lines = QString::fromUtf8(testsupport::readFile(m_inst->appDir() + QStringLiteral("nimbrel_errorlog.txt")))
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)
                                  .filter(QStringLiteral("-> ") + requested + QStringLiteral(" is "));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QStringLiteral(" is HTTP/1.1 302 Found")), qPrintable(lines.first()));
}

void TestNimbrelProgram::redirectWithoutAUsableLocation_data()
{
    QTest::addColumn<QByteArray>("answer"); // to the installer's request; PORT is the server's
    QTest::addColumn<QString>("logged");    // the log line's message

    const QString noLocation = QStringLiteral("HTTP/1.1 302 Found: the server named no Location");
    QTest::newRow("302 without a Location") << QByteArray("HTTP/1.1 302 Found\r\nContent-Length: 0\r\n\r\n") << noLocation;
    QTest::newRow("302 with an empty Location") << QByteArray("HTTP/1.1 302 Found\r\nLocation: \r\nContent-Length: 0\r\n\r\n")
                                                << noLocation;
    QTest::newRow("304 Not Modified") << QByteArray("HTTP/1.1 304 Not Modified\r\n\r\n")
                                      << "HTTP/1.1 304 Not Modified: the server named no Location";
    QTest::newRow("302 whose body breaks off")
        << QByteArray("HTTP/1.1 302 Found\r\nLocation: /p/Moved.exe\r\nContent-Length: 100\r\n\r\nMoved")
        << "HTTP/1.1 302 Found: Transferred a partial file: transfer closed with 95 bytes remaining to read";
    QTest::newRow("302 to another scheme")
        << QByteArray("HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1:PORT/p/Moved.exe\r\nContent-Length: 0\r\n\r\n")
        << "HTTP/1.1 302 Found: the server named the Location ftp://127.0.0.1:PORT/p/Moved.exe, not an http:// or https:// address";
    // The library would take it for http://localhost:PORT/p/Moved.exe.
    QTest::newRow("302 to an address without a scheme")
        << QByteArray("HTTP/1.1 302 Found\r\nLocation: localhost:PORT/p/Moved.exe\r\nContent-Length: 0\r\n\r\n")
        << "HTTP/1.1 302 Found: the server named the Location localhost:PORT/p/Moved.exe, not an http:// or https:// address";
}

void TestNimbrelProgram::redirectWithoutAUsableLocation()
{
    // The update is accepted and the installer's answer is a redirect that
    // gives nothing to follow: the download fails as any other, and its log
    // line says what the server answered.
    QFETCH(QByteArray, answer);
    QFETCH(QString, logged);
    installProduct(QStringLiteral("9.0"));
    QByteArray published;
    std::mutex seenLock;
    QStringList seen;
    testsupport::RawServer server([&](int socket, const QByteArray &head) {
        {
            std::lock_guard lock(seenLock);
            seen << QString::fromLatin1(head.left(head.indexOf(" HTTP/")));
        }
        return steeredUpdateServer(published, [&](int installerSocket) {
            testsupport::RawServer::sendAll(installerSocket, QByteArray(answer).replace("PORT", QByteArray::number(server.port()))
                                                                 .replace("\r\n\r\n", "\r\nConnection: close\r\n\r\n"));
            return testsupport::RawServer::End::Close;
        })(socket, head);
    });
    QVERIFY(server.isListening());
    published = serveProductFrom(server.url(QStringLiteral("/")));
    logged.replace(QStringLiteral("PORT"), QString::number(server.port()));

    QCOMPARE(runChecker(QStringLiteral("6")), 0);

    QCOMPARE(boxCaptions(), (QStringList{QuestionCaption, OwnCaption}));
    // Nothing else is asked for, neither the named target nor an empty one.
    {
        std::lock_guard lock(seenLock);
        QCOMPARE(seen, (QStringList{QStringLiteral("GET /p/version.ini"), QStringLiteral("GET /dif/product/FLAG_VERSION_FILE"),
                                    QStringLiteral("GET /p/Setup_9_1.exe")}));
    }
    QCOMPARE(logTexts(), QStringList{QStringLiteral("TDownloadForm::Download() -> ") + server.url(QStringLiteral("/p/Setup_9_1.exe"))
                                     + QStringLiteral(" is ") + logged});
    QCOMPARE(starts(), (QStringList{QStringLiteral("halvern_org.exe"), QStringLiteral("zorvik_verup.exe")}));
    QVERIFY(!m_inst->appHas(QStringLiteral("Setup.exe")));
}

void TestNimbrelProgram::versionFileWithoutARootpath_data()
{
    QTest::addColumn<QString>("rootpath"); // the published file's line; empty: none
    QTest::newRow("empty rootpath") << "rootpath=";
    QTest::newRow("no rootpath") << "";
}

void TestNimbrelProgram::versionFileWithoutARootpath()
{
    // The published file names no server: the flag's and the installer's
    // addresses are bare paths. They are refused as such, never taken for
    // hosts named "dif" and "p"; the road goes on as for failed fetches.
    QFETCH(QString, rootpath);
    installProduct(QStringLiteral("9.0"));
    QStringList keys = versionKeys(QStringLiteral("product"), QStringLiteral("9.1"));
    keys.replaceInStrings(QRegularExpression(QStringLiteral("^rootpath=.*")), rootpath);
    keys.removeAll(QString());
    m_server.serve(path("p/version.ini"), versionText(keys));

    // Whatever would go to a machine of such a name goes to this proxy instead
    // (any name outside this machine's), which answers nothing but records it.
    std::mutex seenLock;
    QStringList seen;
    testsupport::RawServer proxy([&](int socket, const QByteArray &head) {
        {
            std::lock_guard lock(seenLock);
            seen << QString::fromLatin1(head.left(head.indexOf("\r\n")));
        }
        testsupport::RawServer::sendAll(socket, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return testsupport::RawServer::End::Close;
    });
    QVERIFY(proxy.isListening());
    QProcessEnvironment env = checkerEnvironment(QStringLiteral("6"), QString());
    env.insert(QStringLiteral("http_proxy"), proxy.url(QString()));
    env.insert(QStringLiteral("no_proxy"), QStringLiteral("127.0.0.1,localhost"));

    QCOMPARE(runChecker(env, {m_inst->appDir() + QStringLiteral("nimbrel.exe"), {}}), 0);

    {
        std::lock_guard lock(seenLock);
        QCOMPARE(seen, QStringList());
    }
    const QString refused = QStringLiteral("TDownloadForm::Download() -> %1 is Not an http:// or https:// address: %1");
    QCOMPARE(logTexts(), (QStringList{refused.arg(QStringLiteral("dif/product/FLAG_VERSION_FILE")),
                                      refused.arg(QStringLiteral("p/Setup_9_1.exe"))}));
    // A flag that could not be fetched makes the update optional; the
    // accepted update's installer fails as any failed download does.
    QCOMPARE(boxCaptions(), (QStringList{QuestionCaption, OwnCaption}));
    QCOMPARE(requests(), QStringList{QStringLiteral("GET p/version.ini")});
    QCOMPARE(starts(), (QStringList{QStringLiteral("halvern_org.exe"), QStringLiteral("zorvik_verup.exe")}));
}

void TestNimbrelProgram::unicodeServerNameInAnyLocale_data()
{
    QTest::addColumn<QString>("lang");  // LANG; empty: unset
    QTest::addColumn<QString>("lcAll"); // LC_ALL; empty: unset
    QTest::newRow("LANG=C") << "C" << "";
    QTest::newRow("LC_ALL=C over a UTF-8 LANG") << "C.UTF-8" << "C";
    QTest::newRow("C.UTF-8") << "C.UTF-8" << "";
}

void TestNimbrelProgram::unicodeServerNameInAnyLocale()
{
    // The version files name the server in Unicode; only its ASCII form leads
    // to this machine, through a hosts file of the run's own. A program that a
    // service or a scheduler starts may run in the C locale, and reaches the
    // server by the same name as in a UTF-8 one.
    QFETCH(QString, lang);
    QFETCH(QString, lcAll);
    const QString skip = testsupport::privateMountSkipReason(QStringLiteral("/etc/hosts"));
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    installProduct(QStringLiteral("9.0"));
    const QString root = QStringLiteral("http://bücher.example:%1%2").arg(m_server.port()).arg(QString::fromStdString(m_folder));
    m_server.serve(path("p/version.ini"), serveProductFrom(root));
    m_server.serve(path("dif/product/FLAG_VERSION_FILE"), "9.0\r\n");
    m_server.serve(path("p/Setup_9_1\\.exe"), testsupport::readFile(testsupport::fakeProgramPath()));
    const QString hosts = m_inst->root() + QStringLiteral("hosts");
    testsupport::writeFile(hosts, "127.0.0.1 localhost\n127.0.0.1 xn--bcher-kva.example\n");

    QProcessEnvironment env = checkerEnvironment(QStringLiteral("6"), QString());
    for (const char *name : {"LANG", "LC_ALL", "LC_CTYPE", "LANGUAGE"})
        env.remove(QString::fromLatin1(name));
    if (!lang.isEmpty())
        env.insert(QStringLiteral("LANG"), lang);
    if (!lcAll.isEmpty())
        env.insert(QStringLiteral("LC_ALL"), lcAll);
    const int exitCode = runChecker(env, testsupport::withSystemFileReplaced(hosts, QStringLiteral("/etc/hosts"),
                                                                             m_inst->appDir() + QStringLiteral("nimbrel.exe"), {}));
    if (exitCode == testsupport::NoPrivateMountExit && requests().isEmpty())
        QSKIP("no mount namespace of its own here for a hosts file");
    QCOMPARE(exitCode, 0);

    QCOMPARE(logTexts(), QStringList());
    QCOMPARE(requests(), (QStringList{QStringLiteral("GET p/version.ini"), QStringLiteral("GET dif/product/FLAG_VERSION_FILE"),
                                      QStringLiteral("GET p/Setup_9_1.exe")}));
    QCOMPARE(boxCaptions(), (QStringList{QuestionCaption, DownloadedCaption}));
    QCOMPARE(starts(), (QStringList{QStringLiteral("halvern_org.exe new_version.ini"), QStringLiteral("Setup.exe"),
                                    QStringLiteral("zorvik_verup.exe")}));
}

void TestNimbrelProgram::blanksInServerFolderAndInstallerName()
{
    // Server folders and installer names are written as people write them.
    installProduct(QStringLiteral("9.0"));
    m_inst->writeApp(QStringLiteral("off.ini"), QByteArray());
    const auto withBlanks = [this](const QString &ver) {
        QStringList keys = versionKeys(QStringLiteral("product"), ver);
        keys.replaceInStrings(QStringLiteral("exepath=p/"), QStringLiteral("exepath=p 2/"));
        keys.replaceInStrings(QStringLiteral("installer_exe=Setup"), QStringLiteral("installer_exe=Set up"));
        return keys;
    };
    m_inst->writeVersionIni(QStringLiteral("version.ini"), withBlanks(QStringLiteral("9.0")));
    m_server.serve(path("p 2/version.ini"), versionText(withBlanks(QStringLiteral("9.1"))));
    m_server.serve(path("dif/product/FLAG_VERSION_FILE"), "9.0\r\n");
    m_server.serve(path("p 2/Set up_9_1\\.exe"), testsupport::readFile(testsupport::fakeProgramPath()));

    QCOMPARE(runChecker(QStringLiteral("6")), 0);

    QCOMPARE(boxCaptions(), (QStringList{QuestionCaption, DownloadedCaption}));
    QCOMPARE(requests(), (QStringList{QStringLiteral("GET p 2/version.ini"), QStringLiteral("GET dif/product/FLAG_VERSION_FILE"),
                                      QStringLiteral("GET p 2/Set up_9_1.exe")}));
    QCOMPARE(starts(), (QStringList{QStringLiteral("halvern_org.exe new_version.ini"), QStringLiteral("Set up.exe"),
                                    QStringLiteral("Pellion2.exe")}));
    QVERIFY(!m_inst->appHas(QStringLiteral("nimbrel_errorlog.txt")));
}

void TestNimbrelProgram::folderNameThatIsNoUtf8()
{
    // The installation folder's name in CP932 ("製品"), as unzipping an
    // archive made on Windows leaves it: no UTF-8, so no Qt path names it.
    installProduct(QStringLiteral("9.0"));
    m_inst->writeApp(QStringLiteral("off.ini"), QByteArray());
    m_server.serve(path("p/version.ini"), versionText(versionKeys(QStringLiteral("product"), QStringLiteral("9.1"))));
    m_server.serve(path("dif/product/FLAG_VERSION_FILE"), "9.0\r\n");
    m_server.serve(path("p/Setup_9_1\\.exe"), testsupport::readFile(testsupport::fakeProgramPath()));
    const QByteArray folderName("\x90\xbb\x95\x69");
    const QByteArray appDir = m_inst->moveInstallDirTo(folderName);
    QVERIFY(!appDir.isEmpty());

    QProcess process;
    process.setProcessEnvironment(checkerEnvironment(QStringLiteral("6"), QString()));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    testsupport::startInFolder(process, appDir, QStringLiteral("nimbrel.exe"), {});
    QVERIFY(process.waitForFinished(30000));
    QVERIFY(m_inst->waitUntilNothingRuns());
    QCOMPARE(process.exitCode(), 0);

    // The whole update road, in that folder.
    QCOMPARE(boxCaptions(), (QStringList{QuestionCaption, DownloadedCaption}));
    QCOMPARE(requests(), (QStringList{QStringLiteral("GET p/version.ini"), QStringLiteral("GET dif/product/FLAG_VERSION_FILE"),
                                      QStringLiteral("GET p/Setup_9_1.exe")}));
    QCOMPARE(starts(), (QStringList{QStringLiteral("halvern_org.exe new_version.ini"), QStringLiteral("Setup.exe"),
                                    QStringLiteral("Pellion2.exe")}));
    // Each started by its path's own bytes.
    const QList<QByteArray> started = testsupport::readFile(startFile()).split('\n');
    QCOMPARE(started.at(0).left(started.at(0).indexOf('\t')), appDir + "halvern_org.exe");
    QCOMPARE(started.at(2), appDir.chopped(4) + "bin/Pellion2.exe");
    QCOMPARE(filesLeft(), QStringList{QStringLiteral("halvern_org.exe")});
}

void TestNimbrelProgram::exceptionEndsTheProgram()
{
    installProduct(QStringLiteral("9.0"));
    // A "version.ini" that exists but cannot be opened, even by root: a socket.
    QFile::remove(m_inst->appDir() + QStringLiteral("version.ini"));
    const QByteArray socketPath = QFile::encodeName(m_inst->appDir() + QStringLiteral("version.ini"));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QVERIFY(size_t(socketPath.size()) < sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    const int bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::close(fd);
    QCOMPARE(bound, 0);

    QCOMPARE(runChecker(), 0);

    const QStringList boxes = recordLines(boxFile());
    QCOMPARE(boxes.size(), 1);
    const QStringList box = recordFields(boxes.first());
    QCOMPARE(box.at(0), QStringLiteral("nimbrel"));
    QVERIFY2(box.at(1).startsWith(QStringLiteral("Cannot open file")), qPrintable(box.at(1)));
    QCOMPARE(box.at(2), QString::number(0x10));
    QCOMPARE(starts(), QStringList());
    QCOMPARE(requests(), QStringList());
}

void TestNimbrelProgram::startsWithoutTheBrowserLibraries()
{
    // Qt WebEngine takes longer to load than the rest of the start-up; only
    // opening a notice's link loads it (with the browser module).
    // A check already running: this one ends at once after its box.
    const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_inst->root() + QStringLiteral("xdg")));
    const platform::NamedMutex running(QStringLiteral("MorvaneUpdatzIrodi"));
    qputenv("XDG_RUNTIME_DIR", runtimeDir);
    QVERIFY(running.isOwner());
    QProcess process;
    QProcessEnvironment env = checkerEnvironment(QString(), QString());
    env.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    process.setProcessEnvironment(env);
    process.start(m_inst->appDir() + QStringLiteral("nimbrel.exe"), {});
    QVERIFY(process.waitForFinished(30000));
    const QByteArray loaded = process.readAllStandardError();
    QVERIFY2(loaded.contains("libQt6Widgets.so"), "the loader reported nothing");
    QVERIFY2(!loaded.contains("WebEngine"), "Qt WebEngine is loaded at start-up");
    QVERIFY(!loaded.contains("libnimbrel_linkbrowser"));
}

void TestNimbrelProgram::noticeLinkOnADisplay()
{
    // A person declines the optional update, opens the notice's link, closes
    // the browser and answers the notice: the program as shipped loads the
    // browser module late, on a real display.
    testsupport::VirtualDisplay x;
    if (!x.start())
        QSKIP(qPrintable(x.skipReason()));
    testsupport::XTestInput input;
    if (!input.isValid())
        QSKIP(qPrintable(input.skipReason()));

    installProduct(QStringLiteral("9.0"));
    m_server.serve(path("p/version.ini"), versionText(versionKeys(QStringLiteral("product"), QStringLiteral("9.1"))));
    m_server.serve(path("dif/product/FLAG_VERSION_FILE"), "9.0\r\n");
    const QString page = rootUrl() + QStringLiteral("notice.html");
    m_server.serve(path("dif/product/VERSION_MSG.ini"),
                   "[9.1]\r\nMSG_TYPE=URL\r\nMSG_TITLE=" + NoticeTitle.toUtf8() + "\r\nMSG_TEXT=詳しくはボタンから\r\nMSG_BTN=詳細を見る\r\nMSG_URL="
                       + page.toUtf8() + "\r\n");
    m_server.serve(path("notice\\.html"), "<html><head><title>Notice page</title></head><body style=\"background:#20c040\">9.1</body></html>", 200,
                   "text/html; charset=utf-8");

    QProcessEnvironment env = checkerEnvironment(QString(), QString());
    // Real boxes and dialogs on the virtual display, answered by real input.
    env.remove(QStringLiteral("NIMBREL_BOX_RECORD"));
    env.remove(QStringLiteral("NIMBREL_BOX_ANSWERS"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), x.display());
    // Chromium refuses to run as root with its sandbox.
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    env.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(m_inst->appDir());
    testsupport::VirtualDisplay::dieWithTest(process);
    process.start(m_inst->appDir() + QStringLiteral("nimbrel.exe"), {});
    QVERIFY(process.waitForStarted());
    const qint64 pid = process.processId();
    QByteArray errors;
    const auto fail = [&](const char *step) {
        process.kill();
        process.waitForFinished();
        errors += process.readAllStandardError();
        QFAIL(qPrintable(QStringLiteral("%1 (exit status %2, code %3)\n%4")
                             .arg(QLatin1String(step))
                             .arg(process.exitStatus())
                             .arg(process.exitCode())
                             .arg(QString::fromLocal8Bit(errors))));
    };
    const auto waitForWindow = [&](const QString &title, int ms) {
        platform::WindowId window = 0;
        testsupport::waitFor([&] {
            errors += process.readAllStandardError();
            window = shownWindow(pid, title);
            return window != 0 || process.state() == QProcess::NotRunning;
        }, ms);
        return window;
    };

    // The optional question stays above other windows. A Yes/No box takes no
    // Escape; the No button's accelerator answers it.
    const platform::WindowId question = waitForWindow(QuestionCaption, 30000);
    if (!question)
        return fail("the update question did not show");
    QTest::qWait(200);
    testsupport::saveScreenshot(input.grab(input.geometry(question)), QStringLiteral("nimbrel_question.png"));
    QVERIFY2(input.windowStates(question).contains(QStringLiteral("_NET_WM_STATE_ABOVE")),
             qPrintable(input.windowStates(question).join(u' ')));
    QVERIFY(input.keyClick(input.geometry(question).center(), 0xff1b /* Escape */));
    QVERIFY(input.keyClick(input.geometry(question).center(), 'n'));

    // The notice, a fixed 399 x 266 with the link button at (80, 20) of the
    // panel under the 81 high message.
    const platform::WindowId notice = waitForWindow(NoticeTitle, 30000);
    if (!notice)
        return fail("the notice did not show");
    QTest::qWait(200);
    QRect at = input.geometry(notice);
    QVERIFY(input.click(at.topLeft() + QPoint(80 + 233 / 2, 81 + 20 + 51 / 2)));

    const platform::WindowId browser = waitForWindow(BrowserCaption, 60000);
    if (!browser)
        return fail("the link did not open the browser");
    const QString pagePath = QString::fromStdString(path("notice.html"));
    if (!testsupport::waitFor([&] { return m_server.requestCount(pagePath) > 0 || process.state() == QProcess::NotRunning; }, 60000)
        || process.state() == QProcess::NotRunning)
        return fail("the browser did not ask for the page");
    // The page shows in the browser: its green fills the view above the button panel.
    at = input.geometry(browser);
    const QRect pageArea(at.left() + at.width() / 4, at.top() + at.height() / 4, at.width() / 2, at.height() / 2);
    QImage shown;
    const bool pageShown = testsupport::waitFor([&] {
        shown = input.grab(pageArea);
        return !shown.isNull() && shown.pixel(shown.rect().center()) == qRgb(0x20, 0xc0, 0x40);
    }, 30000);
    testsupport::saveScreenshot(input.grab(at), QStringLiteral("nimbrel_linkbrowser.png"));
    if (!pageShown)
        return fail("the browser did not show the page");
    // "閉じる" keeps its distance to the right and bottom edges: 13 and 7 pixels, 75 x 37.
    QVERIFY(input.click(at.bottomRight() + QPoint(1, 1) - QPoint(13 + 75 / 2, 7 + 37 / 2)));
    if (!testsupport::waitFor([&] { return !shownWindow(pid, BrowserCaption); }, 30000))
        return fail("the browser did not close");

    // Back in the notice, which still asks: "今は更新しない" at (216, 46) of the
    // 90 high bottom panel, 165 x 35.
    QCOMPARE(shownWindow(pid, NoticeTitle), notice);
    at = input.geometry(notice);
    QVERIFY(input.click(at.topLeft() + QPoint(216 + 165 / 2, 266 - 90 + 46 + 35 / 2)));

    if (!process.waitForFinished(30000))
        return fail("the update checker did not end after the notice");
    errors += process.readAllStandardError();
    QVERIFY2(process.exitStatus() == QProcess::NormalExit, errors.constData());
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(m_inst->waitUntilNothingRuns());
    // Declined: the hand-over without argument, and the launcher's updater.
    QCOMPARE(starts(), (QStringList{QStringLiteral("halvern_org.exe"), QStringLiteral("zorvik_verup.exe")}));
    QCOMPARE(requests(), (QStringList{QStringLiteral("GET p/version.ini"), QStringLiteral("GET dif/product/FLAG_VERSION_FILE"),
                                      QStringLiteral("GET dif/product/VERSION_MSG.ini"), QStringLiteral("GET notice.html")}));
    QCOMPARE(filesLeft(), (QStringList{QStringLiteral("halvern_org.exe"), QStringLiteral("off.ini")}));
}

void TestNimbrelProgram::serveNoticeWithLink(const QString &page)
{
    installProduct(QStringLiteral("9.0"));
    m_server.serve(path("p/version.ini"), versionText(versionKeys(QStringLiteral("product"), QStringLiteral("9.1"))));
    m_server.serve(path("dif/product/FLAG_VERSION_FILE"), "9.0\r\n");
    m_server.serve(path("dif/product/VERSION_MSG.ini"),
                   "[9.1]\r\nMSG_TYPE=URL\r\nMSG_TITLE=" + NoticeTitle.toUtf8() + "\r\nMSG_TEXT=詳しくはボタンから\r\nMSG_BTN=詳細を見る\r\nMSG_URL="
                       + page.toUtf8() + "\r\n");
}

QProcessEnvironment TestNimbrelProgram::displayEnvironment(const QString &display, bool sandbox) const
{
    QProcessEnvironment env = checkerEnvironment(QString(), QString());
    env.remove(QStringLiteral("NIMBREL_BOX_RECORD"));
    env.remove(QStringLiteral("NIMBREL_BOX_ANSWERS"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
    env.remove(QStringLiteral("NIMBREL_CA_FILE"));
    if (sandbox)
        env.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    else // Chromium refuses to run as root with its sandbox.
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    return env;
}

void TestNimbrelProgram::noticeLinkAsRootKeepsTheNotice()
{
    // Run by root with the browser's sandbox on, which the browser refuses:
    // the link says so in a box, and the notice goes on asking.
    if (::geteuid() != 0)
        QSKIP("the browser refuses only a run by root");
    testsupport::VirtualDisplay x;
    if (!x.start())
        QSKIP(qPrintable(x.skipReason()));
    testsupport::XTestInput input;
    if (!input.isValid())
        QSKIP(qPrintable(input.skipReason()));
    const QString page = rootUrl() + QStringLiteral("notice.html");
    serveNoticeWithLink(page);
    m_server.serve(path("notice\\.html"), "<html><body>9.1</body></html>", 200, "text/html; charset=utf-8");

    ShownRun run(m_inst->appDir() + QStringLiteral("nimbrel.exe"), m_inst->appDir(), displayEnvironment(x.display(), true));
    const platform::WindowId question = run.waitForWindow(QuestionCaption);
    if (!question)
        QFAIL(qPrintable(run.failure("the update question did not show")));
    QTest::qWait(200);
    QVERIFY(input.keyClick(input.geometry(question).center(), 'n'));
    const platform::WindowId notice = run.waitForWindow(NoticeTitle);
    if (!notice)
        QFAIL(qPrintable(run.failure("the notice did not show")));
    QTest::qWait(200);
    QRect at = input.geometry(notice);
    QVERIFY(input.click(at.topLeft() + QPoint(80 + 233 / 2, 81 + 20 + 51 / 2)));

    // The box says why, above the notice.
    const platform::WindowId box = run.waitForWindow(QStringLiteral("お知らせのページ"));
    if (!box)
        QFAIL(qPrintable(run.failure("no box said why the page cannot open")));
    QVERIFY(input.windowStates(box).contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
    QTest::qWait(200);
    testsupport::saveScreenshot(input.grab(input.geometry(box)), QStringLiteral("nimbrel_link_as_root.png"));
    QVERIFY(input.keyClick(input.geometry(box).center(), 0xff0d /* Return */));
    if (!testsupport::waitFor([&] { return !shownWindow(run.pid, QStringLiteral("お知らせのページ")) || !run.running(); }, 10000)
        || !run.running())
        QFAIL(qPrintable(run.failure("the box did not close, or the run ended with it")));
    QCOMPARE(shownWindow(run.pid, BrowserCaption), platform::WindowId(0));

    // The notice still asks, and its answer holds: "今は更新しない".
    QCOMPARE(shownWindow(run.pid, NoticeTitle), notice);
    at = input.geometry(notice);
    QVERIFY(input.click(at.topLeft() + QPoint(216 + 165 / 2, 266 - 90 + 46 + 35 / 2)));
    if (!run.process.waitForFinished(30000))
        QFAIL(qPrintable(run.failure("the update checker did not end after the notice")));
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process.exitCode(), 0);
    QVERIFY(m_inst->waitUntilNothingRuns());
    QCOMPARE(starts(), (QStringList{QStringLiteral("halvern_org.exe"), QStringLiteral("zorvik_verup.exe")}));
    QCOMPARE(requests(), (QStringList{QStringLiteral("GET p/version.ini"), QStringLiteral("GET dif/product/FLAG_VERSION_FILE"),
                                      QStringLiteral("GET dif/product/VERSION_MSG.ini")}));
    QCOMPARE(filesLeft(), (QStringList{QStringLiteral("halvern_org.exe"), QStringLiteral("off.ini")}));
}

void TestNimbrelProgram::noticePageFromAPrivateServer_data()
{
    QTest::addColumn<TestCa::Server>("certificate"); // of the page server
    QTest::addColumn<QString>("caFile"); // in NIMBREL_CA_FILE: "ca", "intermediate", "ca refusing servers", "" for none
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("host");   // in the link; empty: the server's address. Others lead to it through a hosts file
    QTest::addColumn<QString>("locale"); // LANG and LC_ALL of the run; empty: the test's own

    const TestCa::Server standard;
    QTest::newRow("CA named: the page shows") << standard << "ca" << true << QString() << QString();
    QTest::newRow("CA not named: refused") << standard << "" << false << QString() << QString();
    QTest::newRow("CA named, certificate for another host: refused")
        << TestCa::Server{.names = QStringLiteral("DNS:update.example")} << "ca" << false << QString() << QString();
    // As downloads do.
    QTest::newRow("only the intermediate CA named: the page shows")
        << TestCa::Server{.intermediate = true} << "intermediate" << true << QString() << QString();
    QTest::newRow("address only in the common name: the page shows")
        << TestCa::Server{.names = QString()} << "ca" << true << QString() << QString();
    QTest::newRow("CA named as refused for servers: refused") << standard << "ca refusing servers" << false << QString() << QString();
    // The browser gives the name of a .de server back in Unicode; a program
    // that a service or a scheduler starts may run in the C locale.
    QTest::newRow("internationalised name, C locale: the page shows")
        << TestCa::Server{.names = QStringLiteral("DNS:xn--bcher-kva.de")} << "ca" << true << "xn--bcher-kva.de" << "C";
}

void TestNimbrelProgram::noticePageFromAPrivateServer()
{
    // The notice's page on a private HTTPS server whose CA the downloads trust
    // through NIMBREL_CA_FILE: the browser trusts it as they do.
    QFETCH(TestCa::Server, certificate);
    QFETCH(QString, caFile);
    QFETCH(bool, shown);
    QFETCH(QString, host);
    QFETCH(QString, locale);
    if (!host.isEmpty()) {
        const QString skip = testsupport::privateMountSkipReason(QStringLiteral("/etc/hosts"));
        if (!skip.isEmpty())
            QSKIP(qPrintable(skip));
    }
    testsupport::VirtualDisplay x;
    if (!x.start())
        QSKIP(qPrintable(x.skipReason()));
    testsupport::XTestInput input;
    if (!input.isValid())
        QSKIP(qPrintable(input.skipReason()));
    const TestCa ca(m_inst->root() + QStringLiteral("ca"), QStringLiteral("Private Update CA"), certificate);
    QVERIFY2(ca.isValid(), qPrintable(ca.error()));
    TestServer pages(ca);
    pages.serve("/notice.html", "<html><body style=\"background:#20c040\">9.1</body></html>", 200, "text/html; charset=utf-8");
    QVERIFY2(pages.start(), qPrintable(pages.error()));
    serveNoticeWithLink(host.isEmpty() ? pages.url(QStringLiteral("/notice.html"))
                                       : QStringLiteral("https://%1:%2/notice.html").arg(host).arg(pages.port()));
    testsupport::Command command{m_inst->appDir() + QStringLiteral("nimbrel.exe"), {}};
    if (!host.isEmpty()) {
        const QString hosts = m_inst->root() + QStringLiteral("hosts");
        testsupport::writeFile(hosts, "127.0.0.1 localhost " + QUrl::toAce(host) + '\n');
        command = testsupport::withSystemFileReplaced(hosts, QStringLiteral("/etc/hosts"), command.program, command.arguments);
    }

    QProcessEnvironment env = displayEnvironment(x.display());
    if (!locale.isEmpty()) {
        env.insert(QStringLiteral("LANG"), locale);
        env.insert(QStringLiteral("LC_ALL"), locale);
    }
    const QMap<QString, QString> caFiles{{QStringLiteral("ca"), ca.caFile()},
                                         {QStringLiteral("intermediate"), ca.intermediateFile()},
                                         {QStringLiteral("ca refusing servers"), ca.serverRefusingCaFile()}};
    if (!caFile.isEmpty())
        env.insert(QStringLiteral("NIMBREL_CA_FILE"), caFiles.value(caFile));
    ShownRun run(command.program, m_inst->appDir(), env, command.arguments);
    const platform::WindowId question = run.waitForWindow(QuestionCaption);
    if (!question)
        QFAIL(qPrintable(run.failure("the update question did not show")));
    QTest::qWait(200);
    QVERIFY(input.keyClick(input.geometry(question).center(), 'n'));
    const platform::WindowId notice = run.waitForWindow(NoticeTitle);
    if (!notice)
        QFAIL(qPrintable(run.failure("the notice did not show")));
    QTest::qWait(200);
    QVERIFY(input.click(input.geometry(notice).topLeft() + QPoint(80 + 233 / 2, 81 + 20 + 51 / 2)));
    const platform::WindowId browser = run.waitForWindow(BrowserCaption, 60000);
    if (!browser)
        QFAIL(qPrintable(run.failure("the link did not open the browser")));

    // The page's green in the middle of the view; a trusted page shows within
    // seconds, a refused one never asks for it.
    const QRect at = input.geometry(browser);
    const QRect pageArea(at.left() + at.width() / 4, at.top() + at.height() / 4, at.width() / 2, at.height() / 2);
    const bool green = testsupport::waitFor([&] {
        const QImage seen = input.grab(pageArea);
        return !run.running() || (!seen.isNull() && seen.pixel(seen.rect().center()) == qRgb(0x20, 0xc0, 0x40));
    }, shown ? 60000 : 15000) && run.running();
    testsupport::saveScreenshot(input.grab(at), QStringLiteral("nimbrel_private_server_%1.png").arg(QTest::currentDataTag()).replace(u' ', u'_').replace(u':', u'_').replace(u',', u'_'));
    if (!run.running())
        QFAIL(qPrintable(run.failure("the update checker ended while the browser was open")));
    QCOMPARE(green, shown);
    QCOMPARE(pages.requestCount(QStringLiteral("/notice.html")) > 0, shown);

    QVERIFY(input.click(at.bottomRight() + QPoint(1, 1) - QPoint(13 + 75 / 2, 7 + 37 / 2)));
    if (!testsupport::waitFor([&] { return !shownWindow(run.pid, BrowserCaption); }, 30000))
        QFAIL(qPrintable(run.failure("the browser did not close")));
    const QRect noticeAt = input.geometry(notice);
    QVERIFY(input.click(noticeAt.topLeft() + QPoint(216 + 165 / 2, 266 - 90 + 46 + 35 / 2)));
    if (!run.process.waitForFinished(30000))
        QFAIL(qPrintable(run.failure("the update checker did not end after the notice")));
    QCOMPARE(run.process.exitCode(), 0);
    QVERIFY(m_inst->waitUntilNothingRuns());
}

QByteArray TestNimbrelProgram::serveProductFrom(const QString &root)
{
    const QRegularExpression rootpath(QStringLiteral("^rootpath=.*"));
    QStringList keys = versionKeys(QStringLiteral("product"), QStringLiteral("9.0"));
    keys.replaceInStrings(rootpath, QStringLiteral("rootpath=") + root);
    m_inst->writeVersionIni(QStringLiteral("version.ini"), keys);
    keys = versionKeys(QStringLiteral("product"), QStringLiteral("9.1"));
    keys.replaceInStrings(rootpath, QStringLiteral("rootpath=") + root);
    return versionText(keys);
}

void TestNimbrelProgram::downloadDialogLivesWhileNoDataArrives_data()
{
    QTest::addColumn<qint64>("sentBefore"); // bytes of the installer the server sends before it falls silent; -1: not even a status line
    QTest::addColumn<QString>("screenshot");
    QTest::newRow("answer held back") << qint64(-1) << QString();
    QTest::newRow("stalled after 4.6 MB") << qint64(4600000) << QStringLiteral("nimbrel_download_stalled.png");
}

void TestNimbrelProgram::downloadDialogLivesWhileNoDataArrives()
{
    // The update is accepted and the installer's server falls silent: the
    // dialog stays painted, and a person's click on "キャンセル" ends the
    // download at once, not when the read time-out (60 s) runs out.
    QFETCH(qint64, sentBefore);
    QFETCH(QString, screenshot);
    testsupport::VirtualDisplay x;
    if (!x.start())
        QSKIP(qPrintable(x.skipReason()));
    testsupport::XTestInput input;
    if (!input.isValid())
        QSKIP(qPrintable(input.skipReason()));

    installProduct(QStringLiteral("9.0"));
    std::atomic<bool> silent{false};
    QByteArray published;
    testsupport::RawServer server(steeredUpdateServer(published, [&](int socket) {
        if (sentBefore >= 0)
            testsupport::RawServer::sendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 10000000\r\nConnection: close\r\n\r\n"
                                                        + QByteArray(sentBefore, 'i'));
        silent = true;
        server.waitForRelease(120000);
        return testsupport::RawServer::End::Close;
    }));
    QVERIFY(server.isListening());
    published = serveProductFrom(server.url(QStringLiteral("/")));

    // The question and the boxes after it are answered from the script; the
    // download dialog is a real window on the display.
    QProcessEnvironment env = checkerEnvironment(QStringLiteral("6"), QString());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), x.display());
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setWorkingDirectory(m_inst->appDir());
    testsupport::VirtualDisplay::dieWithTest(process);
    process.start(m_inst->appDir() + QStringLiteral("nimbrel.exe"), {});
    QVERIFY(process.waitForStarted());
    const auto fail = [&](const char *step) {
        process.kill();
        process.waitForFinished();
        QFAIL(step);
    };

    if (!testsupport::waitFor([&] { return silent.load() || process.state() == QProcess::NotRunning; }, 30000) || !silent)
        return fail("the installer was not requested");
    const QString title = QStringLiteral("ダウンロード中...");
    platform::WindowId dialog = 0;
    testsupport::waitFor([&] { return (dialog = shownWindow(process.processId(), title)) != 0; }, 5000);
    if (!dialog)
        return fail("the download dialog is not on the screen");
    // Well into the silence, the dialog shows its own face, not a black hole.
    QTest::qWait(1500);
    const QRect at = input.geometry(dialog);
    const QImage shown = input.grab(at);
    if (!screenshot.isEmpty())
        testsupport::saveScreenshot(shown, screenshot);
    QVERIFY(!shown.isNull());
    qint64 black = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x)
            black += shown.pixel(x, y) == qRgb(0, 0, 0) ? 1 : 0;
    }
    if (black * 4 > qint64(shown.width()) * shown.height())
        return fail("the dialog is not painted while no data arrives");

    // "キャンセル", 76 x 25 at (128, 108).
    QVERIFY(input.click(at.topLeft() + QPoint(128 + 76 / 2, 108 + 25 / 2)));
    // The failure box follows the click, long before any time-out could end the transfer.
    if (!testsupport::waitFor([&] { return boxCaptions().contains(OwnCaption); }, 10000))
        return fail("the click on Cancel did not end the download");
    if (!process.waitForFinished(30000))
        return fail("the update checker did not end");
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(m_inst->waitUntilNothingRuns());

    QCOMPARE(boxCaptions(), (QStringList{QuestionCaption, OwnCaption}));
    // A cancelled download hands over without a name: no installer runs.
    QCOMPARE(starts(), (QStringList{QStringLiteral("halvern_org.exe"), QStringLiteral("zorvik_verup.exe")}));
    QVERIFY(!m_inst->appHas(QStringLiteral("Setup.exe")));
    const QString log = QString::fromUtf8(testsupport::readFile(m_inst->appDir() + QStringLiteral("nimbrel_errorlog.txt")));
    QVERIFY2(log.contains(QStringLiteral("TDownloadForm::Download() -> ") + server.url(QStringLiteral("/p/Setup_9_1.exe"))
                          + QStringLiteral(" is Request cancelled")),
             qPrintable(log));
}

void TestNimbrelProgram::downloadDialogUnderAWindowManager_data()
{
    // The installer's first answer: "installer", half of it; "redirect", a 302
    // to the installer elsewhere, half of its body.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("action"); // what the person does while the installer's server is silent
    QTest::addColumn<bool>("cancels");
    QTest::newRow("Escape: nothing, the download goes on to its end") << "installer" << "Escape" << false;
    QTest::newRow("Alt+F4: as キャンセル") << "installer" << "Alt+F4" << true;
    QTest::newRow("the window manager's close: as キャンセル") << "installer" << "close request" << true;
    QTest::newRow("redirect answer, Escape: its target fetched once the answer is whole") << "redirect" << "Escape" << false;
    QTest::newRow("redirect answer, キャンセル: its target never fetched") << "redirect" << "キャンセル" << true;
    QTest::newRow("redirect answer, Alt+F4: as キャンセル") << "redirect" << "Alt+F4" << true;
    QTest::newRow("redirect answer, the window manager's close: as キャンセル") << "redirect" << "close request" << true;
}

void TestNimbrelProgram::downloadDialogUnderAWindowManager()
{
    // The update is accepted and the installer's server falls silent halfway
    // through its first answer: the installer, or a redirect to it. Under a
    // real window manager, with real keys and clicks, the download dialog
    // keeps its download: Escape leaves it on screen and downloading; closing
    // the window ends the download as "キャンセル" does, the redirect's retry
    // included, so the installer the person tried to stop is never fetched
    // and never runs.
    QFETCH(QString, answer);
    QFETCH(QString, action);
    QFETCH(bool, cancels);
    testsupport::VirtualDisplay x;
    if (!x.start())
        QSKIP(qPrintable(x.skipReason()));
    testsupport::WindowManager wm;
    if (!wm.start())
        QSKIP(qPrintable(wm.skipReason()));
    testsupport::XTestInput input;
    if (!input.isValid())
        QSKIP(qPrintable(input.skipReason()));

    installProduct(QStringLiteral("9.0"));
    const QByteArray installer = testsupport::readFile(testsupport::fakeProgramPath());
    QVERIFY(installer.size() > 2);
    const QByteArray movedPath = "/moved/Setup_9_1.exe";
    std::atomic<bool> silent{false};
    std::atomic<bool> goOn{false};
    std::atomic<int> movedRequests{0};
    QByteArray published;
    testsupport::RawServer server([&](int socket, const QByteArray &head) {
        if (head.startsWith("GET " + movedPath + ' ')) {
            ++movedRequests;
            testsupport::RawServer::sendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(installer.size())
                                                        + "\r\nConnection: close\r\n\r\n" + installer);
            return testsupport::RawServer::End::Close;
        }
        return steeredUpdateServer(published, [&](int installerSocket) {
            const QByteArray page = "<html><body>Moved</body></html>\r\n" + QByteArray(8000, ' ');
            const bool redirect = answer == QLatin1String("redirect");
            const QByteArray body = redirect ? page : installer;
            const QByteArray status = redirect ? "HTTP/1.1 302 Found\r\nLocation: " + server.url(QString::fromLatin1(movedPath)).toLatin1() + "\r\n"
                                               : QByteArray("HTTP/1.1 200 OK\r\n");
            const qsizetype half = body.size() / 2;
            testsupport::RawServer::sendAll(installerSocket, status + "Content-Length: " + QByteArray::number(body.size())
                                                                 + "\r\nConnection: close\r\n\r\n" + body.left(half));
            silent = true;
            // Silent until the test lets it go on, or the test ends.
            while (!goOn) {
                if (server.waitForRelease(20))
                    return testsupport::RawServer::End::Close;
            }
            testsupport::RawServer::sendAll(installerSocket, body.mid(half));
            return testsupport::RawServer::End::Close;
        })(socket, head);
    });
    QVERIFY(server.isListening());
    published = serveProductFrom(server.url(QStringLiteral("/")));

    // Every box and dialog is a real window, answered by real keys.
    ShownRun run(m_inst->appDir() + QStringLiteral("nimbrel.exe"), m_inst->appDir(), displayEnvironment(x.display()));
    const auto focused = [&](platform::WindowId window) {
        return testsupport::waitFor([&] { return input.hasFocus(window) || !run.running(); }, 30000) && run.running();
    };
    const platform::WindowId question = run.waitForWindow(QuestionCaption);
    if (!question)
        QFAIL(qPrintable(run.failure("the update question did not show")));
    if (!focused(question))
        QFAIL(qPrintable(run.failure("the update question did not get the keyboard")));
    QVERIFY(input.keyClick(input.geometry(question).center(), 'y'));

    const QString title = QStringLiteral("ダウンロード中...");
    const platform::WindowId dialog = run.waitForWindow(title);
    if (!dialog)
        QFAIL(qPrintable(run.failure("the download dialog did not show")));
    if (!testsupport::waitFor([&] { return silent.load() || !run.running(); }, 30000) || !silent)
        QFAIL(qPrintable(run.failure("the installer was not requested")));
    if (!focused(dialog))
        QFAIL(qPrintable(run.failure("the download dialog did not get the keyboard")));

    const QRect at = input.geometry(dialog);
    if (action == QLatin1String("Escape")) {
        QVERIFY(input.keyClick(at.center(), 0xff1b /* Escape */));
        goOn = true;
    } else if (action == QLatin1String("Alt+F4")) {
        QVERIFY(input.keyClick(at.center(), 0xffc1 /* F4 */, 0xffe9 /* Alt_L */));
    } else if (action == QLatin1String("キャンセル")) {
        // 76 x 25 at (128, 108).
        QVERIFY(input.click(at.topLeft() + QPoint(128 + 76 / 2, 108 + 25 / 2)));
    } else {
        QVERIFY(input.requestClose(dialog));
    }

    // The box of the outcome comes while the dialog is still on screen: hidden
    // once, it would never show again. A cancel ends the silent download at
    // once, long before the read time-out (60 s).
    const QString boxCaption = cancels ? OwnCaption : DownloadedCaption;
    const platform::WindowId box = run.waitForWindow(boxCaption, 20000);
    if (!box)
        QFAIL(qPrintable(run.failure(cancels ? "the cancel did not end the download" : "the download did not end")));
    QCOMPARE(shownWindow(run.pid, title), dialog);
    if (!focused(box))
        QFAIL(qPrintable(run.failure("the box did not get the keyboard")));
    if (!cancels && answer == QLatin1String("installer")) {
        // The dialog with the box above it, in the window manager's frames.
        const QRect both = input.geometry(dialog).united(input.geometry(box)).adjusted(-40, -40, 40, 40).intersected(QRect(0, 0, 800, 600));
        testsupport::saveScreenshot(input.grab(both), QStringLiteral("nimbrel_download_window_manager.png"));
    }
    QVERIFY(input.keyClick(input.geometry(box).center(), 0xff0d /* Return */));

    if (!run.process.waitForFinished(30000))
        QFAIL(qPrintable(run.failure("the update checker did not end")));
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process.exitCode(), 0);
    QVERIFY(m_inst->waitUntilNothingRuns());
    const QString log = QString::fromUtf8(testsupport::readFile(m_inst->appDir() + QStringLiteral("nimbrel_errorlog.txt")));
    if (cancels) {
        // A cancelled download hands over without a name: no installer runs.
        QCOMPARE(starts(), (QStringList{QStringLiteral("halvern_org.exe"), QStringLiteral("zorvik_verup.exe")}));
        QVERIFY(!m_inst->appHas(QStringLiteral("Setup.exe")));
        const QStringList lines = log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().mid(21).startsWith(QStringLiteral(" TDownloadForm::Download() -> ") + server.url(QStringLiteral("/p/Setup_9_1.exe"))
                                                  + QStringLiteral(" is Request cancelled")),
                 qPrintable(log));
    } else {
        QCOMPARE(starts(), (QStringList{QStringLiteral("halvern_org.exe new_version.ini"), QStringLiteral("Setup.exe"),
                                        QStringLiteral("zorvik_verup.exe")}));
        QVERIFY2(!log.contains(QStringLiteral("TDownloadForm::Download()")), qPrintable(log));
    }
    // The redirect's target is fetched only by a download that went on.
    QCOMPARE(movedRequests.load(), answer == QLatin1String("redirect") && !cancels ? 1 : 0);
}

void TestNimbrelProgram::fullDiskKeepsTheLogAndTheRunCopy()
{
    // appDir on a small file system that the run finds full: neither the line
    // of the failed request nor the launcher run copy can be written, and
    // both earlier files stay whole.
    testsupport::FullDisk disk(m_inst->appDir(), 24 * 1024 * 1024);
    if (!disk.isMounted())
        QSKIP(qPrintable(disk.skipReason()));
    for (const QString &program : {QStringLiteral("nimbrel.exe"), QStringLiteral("halvern.exe")})
        QVERIFY(QFile::copy(testsupport::binDir() + program, m_inst->appDir() + program));
    installProduct(QStringLiteral("9.0"));
    const QString logName = QStringLiteral("nimbrel_errorlog.txt");
    const QByteArray twoLines = "[2020/02/02 02:02:02] TDownloadForm::Download() -> http://127.0.0.1/a is first\r\n"
                                "[2020/02/02 02:02:03] TDownloadForm::Download() -> http://127.0.0.1/b is second\r\n";
    const QByteArray earlierCopy = "the run copy of an earlier hand-over";
    m_inst->writeApp(logName, twoLines);
    m_inst->writeApp(QStringLiteral("halvern_org.exe"), earlierCopy);
    QVERIFY(disk.fill());

    // The latest version file is not served: that request fails and is logged.
    QCOMPARE(runChecker(), 0);

    QCOMPARE(requests(), QStringList{QStringLiteral("GET p/version.ini")});
    QCOMPARE(testsupport::readFile(m_inst->appDir() + logName), twoLines);
    QCOMPARE(testsupport::readFile(m_inst->appDir() + QStringLiteral("halvern_org.exe")), earlierCopy);
    const QStringList boxes = recordLines(boxFile());
    QCOMPARE(boxes.size(), 2);
    const QString noSpace = QString::fromLocal8Bit(strerror(ENOSPC));
    QCOMPARE(recordFields(boxes.at(0)),
             (QStringList{QStringLiteral("nimbrel"),
                          QStringLiteral("Cannot write file \"%1\". %2").arg(m_inst->appDir() + logName, noSpace),
                          QString::number(0x10)}));
    QCOMPARE(recordFields(boxes.at(1)).first(), OwnCaption);
    QVERIFY(recordFields(boxes.at(1)).at(1).startsWith(QStringLiteral("【halvernのコピーに失敗】")));
    // The run copy failed, so the updater starts in its place.
    QCOMPARE(starts(), QStringList{QStringLiteral("zorvik_verup.exe")});
    QStringList left = filesLeft();
    left.removeIf([](const QString &name) { return name.startsWith(QLatin1String(".full-disk")); });
    QCOMPARE(left, (QStringList{QStringLiteral("Setup.exe"), QStringLiteral("halvern_org.exe"), logName}));
}

void TestNimbrelProgram::specialFileAsTheLog_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // the box's text after the log's path

    const QString notAFile = QStringLiteral("Not a regular file");
    QTest::newRow("named pipe") << QStringLiteral("pipe") << QStringLiteral("Cannot open file \"%1\". ") + notAFile;
    QTest::newRow("link to /dev/zero") << QStringLiteral("link to /dev/zero") << QStringLiteral("Cannot open file \"%1\". ") + notAFile;
    QTest::newRow("socket") << QStringLiteral("socket") << QStringLiteral("Cannot open file \"%1\". ") + notAFile;
    QTest::newRow("folder") << QStringLiteral("folder")
                            << QStringLiteral("Cannot create file \"%1\". ") + QString::fromLocal8Bit(strerror(EISDIR));
}

// The log's name taken by a named pipe, a socket, a device or a folder: the
// failed installer download cannot be logged, which the box of the log says,
// and the road goes on as for any failed download: the failure box, the
// hand-over without a name. The entry stays what it was.
void TestNimbrelProgram::specialFileAsTheLog()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    installProduct(QStringLiteral("9.0"));
    m_server.serve(path("p/version.ini"), versionText(versionKeys(QStringLiteral("product"), QStringLiteral("9.1"))));
    m_server.serve(path("dif/product/FLAG_VERSION_FILE"), "9.1\r\n");
    // The installer is not served: its download fails.
    const QString log = m_inst->appDir() + QStringLiteral("nimbrel_errorlog.txt");
    QVERIFY(testsupport::makeSpecialFile(log, kind));
    const QString before = testsupport::entryKind(log);

    QCOMPARE(runChecker(QStringLiteral("6")), 0);

    const QStringList boxes = recordLines(boxFile());
    QCOMPARE(boxes.size(), 3);
    QCOMPARE(recordFields(boxes.at(0)).first(), QuestionCaption);
    QCOMPARE(recordFields(boxes.at(1)), (QStringList{QStringLiteral("nimbrel"), reason.arg(log), QString::number(0x10)}));
    QCOMPARE(recordFields(boxes.at(2)),
             (QStringList{OwnCaption,
                          QStringLiteral("インストーラのダウンロードに失敗しました。\r\nインターネットに接続されているか確認し、\r\n再度実行してください。"),
                          QStringLiteral("0")}));
    QCOMPARE(requests(), (QStringList{QStringLiteral("GET p/version.ini"), QStringLiteral("GET dif/product/FLAG_VERSION_FILE"),
                                      QStringLiteral("GET p/Setup_9_1.exe")}));
    QCOMPARE(starts(), (QStringList{QStringLiteral("halvern_org.exe"), QStringLiteral("Pellion2.exe")}));
    QCOMPARE(testsupport::entryKind(log), before);
}

void TestNimbrelProgram::specialFileAsTheInstalledVersionFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << QStringLiteral("pipe");
    QTest::newRow("link to /dev/zero") << QStringLiteral("link to /dev/zero");
    QTest::newRow("socket") << QStringLiteral("socket");
    QTest::newRow("folder") << QStringLiteral("folder");
}

// "version.ini" taken by a named pipe, a socket or a device cannot be read:
// the box says so at once and the run ends, nothing fetched or started. A
// folder of that name is no version file: the run goes as without one. The
// entry stays what it was.
void TestNimbrelProgram::specialFileAsTheInstalledVersionFile()
{
    QFETCH(QString, kind);
    installProduct(QStringLiteral("9.0"));
    const QString versionIni = m_inst->appDir() + QStringLiteral("version.ini");
    QVERIFY(QFile::remove(versionIni));
    QVERIFY(testsupport::makeSpecialFile(versionIni, kind));
    const QString before = testsupport::entryKind(versionIni);

    QCOMPARE(runChecker(), 0);

    QCOMPARE(requests(), QStringList());
    if (kind == QLatin1String("folder")) {
        QCOMPARE(recordLines(boxFile()), QStringList());
        QCOMPARE(starts(), QStringList{QStringLiteral("halvern_org.exe")});
    } else {
        const QStringList boxes = recordLines(boxFile());
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(recordFields(boxes.first()),
                 (QStringList{QStringLiteral("nimbrel"), QStringLiteral("Cannot open file \"%1\". Not a regular file").arg(versionIni),
                              QString::number(0x10)}));
        QCOMPARE(starts(), QStringList());
    }
    QCOMPARE(testsupport::entryKind(versionIni), before);
}

void TestNimbrelProgram::specialFileAsTheLauncherOrItsRunCopy_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind");
    for (const QString &kind : {QStringLiteral("pipe"), QStringLiteral("link to /dev/zero"), QStringLiteral("socket")})
        QTest::addRow("halvern.exe is a %s", qPrintable(kind)) << QStringLiteral("halvern.exe") << kind;
    for (const QString &kind : {QStringLiteral("pipe"), QStringLiteral("socket")})
        QTest::addRow("halvern_org.exe is a %s", qPrintable(kind)) << QStringLiteral("halvern_org.exe") << kind;
}

// The launcher or its run copy taken by a named pipe, a socket or a device:
// the hand-over cannot copy it, at once, and goes as a failed copy does (its
// box, the updater started instead). The entry stays what it was.
void TestNimbrelProgram::specialFileAsTheLauncherOrItsRunCopy()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    installProduct(QStringLiteral("9.0"));
    m_server.serve(path("p/version.ini"), versionText(versionKeys(QStringLiteral("product"), QStringLiteral("9.0"))));
    m_server.serve(path("dif/product/FLAG_VERSION_FILE"), "9.0\r\n");
    const QString special = m_inst->appDir() + file;
    QFile::remove(special);
    QVERIFY(testsupport::makeSpecialFile(special, kind));
    const QString before = testsupport::entryKind(special);

    QCOMPARE(runChecker(), 0);

    const QStringList boxes = recordLines(boxFile());
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(recordFields(boxes.first()),
             (QStringList{OwnCaption, CopyFailedText,
                          QString::number(0x40000)}));
    QCOMPARE(starts(), QStringList{QStringLiteral("zorvik_verup.exe")});
    QCOMPARE(testsupport::entryKind(special), before);
}

QTEST_GUILESS_MAIN(TestNimbrelProgram)
#include "tst_nimbrel.moc"
