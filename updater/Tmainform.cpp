#include "Tmainform.h"

#include "CCommonLog.h"
#include "CNextProductInfo.h"
#include "Linkbutton_frm.h"
#include "Tdownloadform.h"
#include "Twaitfindlg.h"

#include <common/Processmodule.h>
#include <common/SharedFileNames.h>
#include <platform/Application.h>
#include <platform/Exception.h>
#include <platform/FileOps.h>
#include <platform/IniFile.h>
#include <platform/MessageBox.h>
#include <platform/Processes.h>
#include <platform/TextFile.h>
#include <platform/Windows.h>

#include <QLabel>
#include <QThread>

#include <algorithm>

namespace Nimbrel {

namespace SFN = SharedFileNames;
using platform::Application;

namespace {
const QString ErrorLogName = QStringLiteral("nimbrel_errorlog.txt");
const QString NoticeViewerExe = QStringLiteral("Dududododire.exe");

void sleepMs(unsigned long ms)
{
    QThread::msleep(ms);
}

// Caption of the update checker's own boxes: its executable's file name.
QString ownExeName()
{
    return platform::extractFileName(Application::instance()->exeName());
}
} // namespace

TMainForm::TMainForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MainForm"));

    const QString exeFolder = platform::extractFilePath(Application::instance()->exeName());
    appDir = platform::includeTrailingPathDelimiter(platform::expandFileName(exeFolder));

    // TLS 1.2 only and peer verification are the client's own settings.
    IdHTTPHeader.setAccept(HttpAccept);
    IdHTTPHeader.setUserAgent(HttpUserAgent);
    // The successor check waits as long as a download does.
    IdHTTPHeader.setConnectTimeout(platform::HttpClient::DefaultTimeoutMs);
    IdHTTPHeader.setReadTimeout(platform::HttpClient::DefaultTimeoutMs);
    IdHTTPHeader.setRedirectHandler([this](const QString &target, int count) {
        QString dest = target;
        QString method = QStringLiteral("HEAD");
        bool handled = true;
        IdHTTPHeaderRedirect(this, dest, count, handled, method);
        return handled;
    });

    CCommonLog::getInstance()->setFileName(ErrorLogName);
    CCommonLog::getInstance()->setDir(exeFolder);

    // A latest version file from an earlier run must not pass for this run's.
    platform::deleteFile(appDir + SFN::NewVersionIni);
}

void TMainForm::showEvent(QShowEvent *event)
{
    if (!formSettingsMade) {
        formSettingsMade = true;
        setWindowTitle(QStringLiteral("MainForm"));
        resize(406, 89);
        setFont(QFont(QStringLiteral("Tahoma")));
    }
    QWidget::showEvent(event);
}

TMainForm::~TMainForm()
{
    latest.reset();
    current.reset();
    platform::deleteFile(appDir + SFN::VersionMsgIni);
    msgIni.reset();
}

TMainForm *MainForm = nullptr;

std::unique_ptr<TMainForm> TMainForm::CreateForm()
{
    auto form = std::make_unique<TMainForm>();
    try {
        form->FormCreate(form.get());
    } catch (...) {
        Application::instance()->showException(std::current_exception());
    }
    return form;
}

void TMainForm::FormCreate(QObject *)
{
    Application *app = Application::instance();
    if (!platform::fileExists(appDir + SFN::VersionIni)) {
        HandOver(nullptr, QString());
        app->terminate();
        return;
    }
    current = std::make_unique<CVersionIniManager>(appDir + SFN::VersionIni);
    if (IsProductTarget())
        DetectProductEdition();

    bool mandatory = false;
    int answer = 0;
    if (DownloadTo(appDir + SFN::NewVersionIni, current->getVersionIniUrl())) {
        latest = std::make_unique<CVersionIniManager>(appDir + SFN::NewVersionIni);
        mandatory = CheckFlagVersion();
        // The installer an earlier run left behind. A name from the server that
        // the safe-name rule refuses (a path, or one of our own programs) is
        // never deleted.
        const QString leftOver = latest->getInstallerFileName();
        if (IsSafeFileName(leftOver))
            platform::deleteFile(appDir + leftOver);
        if (platform::fileExists(appDir + SFN::NextOffIni))
            platform::deleteFile(appDir + SFN::NextOffIni); // skips the successor check this once
        else
            CheckNextProduct(latest->getNextProduct());

        // After a successor hand-over nothing more is asked.
        if (!app->terminated()) {
            if (CompareVersions(latest->getVer(), current->getVer()) <= 0) {
                // Nothing newer. No termination is requested yet: the tail
                // below ends every road, and a request made here would only
                // stay pending over the hand-over and its boxes.
                platform::deleteFile(appDir + SFN::NewVersionIni);
            } else if (IsProductTarget()) {
                answer = ConfirmAndUpdate(mandatory);
            } else {
                answer = AskOptionalUpdate();
                if (answer == platform::mb::IDYES)
                    RunUpdate();
            }
        }
    }

    const bool handOverDue = !IsProductTarget() || answer == platform::mb::IDYES || (!mandatory && !GetEdition().isEmpty());
    if (handOverDue) {
        // A hand-over already made in this run has ended it.
        if (!app->terminated())
            HandOver(current.get(), QString());
    } else {
        // Nothing is started: no later launcher run may take these files for
        // this run's.
        platform::deleteFile(appDir + SFN::NewVersionIni);
        platform::deleteFile(appDir + SFN::FlagVersionFile);
    }
    app->terminate();
}

bool TMainForm::DownloadTo(const QString &savePath, const QString &url)
{
    TDownloadForm form(this);
    form.SetTimeouts(downloadConnectTimeoutMs, downloadReadTimeoutMs);
    form.SetDownloadSaveFile(savePath);
    return form.Download(url);
}

void TMainForm::IdHTTPHeaderRedirect(QObject *, QString &dest, int &, bool &handled, QString &)
{
    handled = RedirectAllowed(dest);
}

void TMainForm::CheckNextProduct(const QString &nextproduct)
{
    if (nextproduct.isEmpty() || !latest)
        return;
    std::unique_ptr<CNextProductInfo> info;
    try {
        info = std::make_unique<CNextProductInfo>(latest->getNextProduct(), latest->getExePath());
    } catch (const platform::EStringListError &error) {
        // A URL too short to name a tool kind and codes: no successor to offer.
        logCheckFailure(CNextProductInfo::versionIniUrl(latest->getNextProduct(), latest->getExePath()), platform::messageOf(error));
        return;
    }
    const QString installed = info->getSuccessorToolPath();
    if (installed.isEmpty()) {
        // Whether such a successor is installed cannot be told: offering it
        // would ask again on every run.
        const QString reason = QStringLiteral("refused: the tool code \"%1\" or the tool name \"%2\" is not a safe file name")
                                   .arg(info->getToolCode(), info->getToolExeName());
        logCheckFailure(info->getVersionIniUrl(), reason);
        return;
    }
    if (platform::fileExists(installed))
        return;

    const QString url = info->getVersionIniUrl();
    try {
        IdHTTPHeader.head(url);
    } catch (const std::exception &error) {
        logCheckFailure(url, platform::messageOf(error));
        return;
    }
    // The reason phrase counts too: only "200 OK" means published.
    if (!IdHTTPHeader.responseText().contains(QStringLiteral("200 OK")))
        return;
    OfferSuccessor(url);
}

void TMainForm::logCheckFailure(const QString &url, const QString &message)
{
    CCommonLog::getInstance()->write(QStringLiteral("TMainForm::CheckNextProduct() -> ") + url + QStringLiteral(" is ") + message);
}

void TMainForm::OfferSuccessor(const QString &url)
{
    if (!DownloadTo(appDir + SFN::NextVersionIni, url))
        return;
    const auto next = std::make_unique<CVersionIniManager>(appDir + SFN::NextVersionIni);
    const QString currentName = current ? current->getName() : QString();
    const QString question = QStringLiteral("【情報】\r\n") + QStringLiteral("　　単価更新版\r\n　　") + next->getName()
        + QStringLiteral("\r\n　　がリリースされました。\r\n\r\n") + QStringLiteral("　　現在使用中のツール\r\n　　") + currentName
        + QStringLiteral("\r\n\r\n【注意】\r\n") + QStringLiteral("　　単価更新版を使用するには、\r\n　　") + currentName
        + QStringLiteral("\r\n") + QStringLiteral("　　を終了し、インストールに必要な\r\n") + QStringLiteral("　　プログラムをダウンロード、\r\n")
        + QStringLiteral("　　実行する必要があります。\r\n\r\n　　") + currentName + QStringLiteral("\r\n　　を終了し、単価更新版の\r\n")
        + QStringLiteral("　　インストールを行いますか？");
    const int answer = Application::instance()->messageBox(
        question, QStringLiteral("単価更新版確認"),
        platform::mb::MB_YESNO | platform::mb::MB_ICONINFORMATION | platform::mb::MB_TASKMODAL | platform::mb::MB_TOPMOST);
    if (answer == platform::mb::IDYES && PrepareAndDownloadInstaller(next.get())) {
        // No wait for the notice viewer on this road. The hand-over ends the
        // run whether or not the launcher could be copied: a failed copy has
        // shown its box and started the fallback program already.
        HandOver(current.get(), SFN::NextVersionIni);
        Application::instance()->terminate();
        Application::instance()->processMessages();
    }
}

bool TMainForm::IsProductTarget() const
{
    return current && IsProductExecutable(current->getTargetExe());
}

void TMainForm::DetectProductEdition()
{
    const QString installDir = platform::extractFilePath(platform::excludeTrailingPathDelimiter(appDir));
    edition = DetectEdition(installDir + SFN::BinFolder, true);
}

QString TMainForm::ServerFolder() const
{
    const bool test = platform::fileExists(appDir + SFN::TestMode);
    if (GetEdition() == SFN::EditionV2Tarn)
        return test ? SFN::ServerTestV2Tarn : SFN::ServerProductV2Tarn;
    if (GetEdition() == SFN::EditionV2Vesk)
        return test ? SFN::ServerTestV2Vesk : SFN::ServerProductV2Vesk;
    return test ? SFN::ServerTestV2 : SFN::ServerProductV2;
}

bool TMainForm::CheckFlagVersion()
{
    if (!IsProductTarget())
        return false;
    TDownloadForm form(this);
    form.SetTimeouts(downloadConnectTimeoutMs, downloadReadTimeoutMs);
    form.SetDownloadSaveFile(appDir + SFN::FlagVersionFile);
    form.SetVisible(false);
    const QString url = (latest ? latest->getRootPath() : QString()) + ServerFolder() + SFN::FlagVersionFile;

    QString flag = QStringLiteral("0");
    if (form.Download(url)) {
        const QStringList lines = platform::readTextLines(appDir + SFN::FlagVersionFile);
        if (lines.isEmpty())
            return true;
        flag = lines.first();
        flag.remove(u' ');
        flag.remove(QChar(0x3000));
    }
    return CompareVersions(current->getVer(), flag) < 0;
}

bool TMainForm::CloseProgramWindow(const QString &name)
{
    const qint64 pid = platform::findProcess(name, Qt::CaseInsensitive);
    if (pid == 0)
        return false;
    const QList<platform::WindowInfo> windows = platform::topLevelWindows(pid);
    const auto main = std::find_if(windows.begin(), windows.end(),
                                   [](const platform::WindowInfo &w) { return w.owner == 0 && w.visible; });
    if (main == windows.end())
        return false;
    platform::WindowId target = main->id;
    // A program showing a dialog only listens to it.
    if (const platform::WindowId popup = platform::enabledPopup(target))
        target = popup;
    platform::bringToFront(target);
    platform::closeWindowPolitely(target);
    sleepMs(300);
    return true;
}

bool TMainForm::PrepareAndDownloadInstaller(const CVersionIniManager *manager)
{
    KillProcessByName(SFN::LauncherRunCopyExe);
    sleepMs(200);
    // An installer may run as two processes of one name: stop each name twice.
    KillProcessByName(manager->getInstallerTmpName());
    sleepMs(200);
    KillProcessByName(manager->getInstallerTmpName());
    sleepMs(200);
    KillProcessByName(manager->getVersionedTmpName());
    sleepMs(200);
    KillProcessByName(manager->getVersionedTmpName());

    const QString target = current ? current->getTargetExe() : QString();
    if (target == SFN::ProductExeV2 || target == SFN::ProductExeV2Tarn || target == SFN::ProductExeV2Vesk) {
        KillProcessByName(target);
    } else {
        const QString installDir = platform::expandFileName(appDir + QStringLiteral(".."));
        const QString workbookPart = current ? current->getWorkbookNamePart() : QStringLiteral(".x");
        if (!FindFileContaining(installDir, workbookPart).isEmpty()) {
            // The tool's workbook may be open in the spreadsheet program: close it politely.
            for (int pass = 0; pass < MaxWindowClosePasses && CloseProgramWindow(SFN::ExcelExe); ++pass) {
            }
        } else {
            sleepMs(300);
            KillProcessByName(platform::changeFileExt(target, QStringLiteral(".exe")));
        }
    }

    const QString installerName = manager->getInstallerFileName();
    TDownloadForm form(this);
    form.SetTimeouts(downloadConnectTimeoutMs, downloadReadTimeoutMs);
    form.SetDownloadSaveFile(appDir + installerName);
    form.SetVisible(true);
    // A name from the server that the safe-name rule refuses is never written:
    // a failed download, logged with its reason as a failed request is.
    const bool nameSafe = IsSafeFileName(installerName);
    if (!nameSafe) {
        const QString why = !installerName.isValidUtf16()             ? QStringLiteral("holds a lone surrogate")
                            : platform::isBareFileName(installerName) ? QStringLiteral("is one of this system's own programs")
                                                                      : QStringLiteral("is not a plain file name");
        CCommonLog::getInstance()->write(QStringLiteral("TDownloadForm::Download() -> ") + manager->getInstallerUrl()
                                         + QStringLiteral(" is refused: the installer name \"%1\" %2").arg(installerName, why));
    }
    const bool downloaded = nameSafe && form.Download(manager->getInstallerUrl());
    if (downloaded) {
        Application::instance()->messageBox(
            QStringLiteral("ダウンロードが完了しました。\r\n続けてインストールを開始します。"), QStringLiteral("ダウンロード完了"),
            platform::mb::MB_OK | platform::mb::MB_ICONINFORMATION | platform::mb::MB_TOPMOST);
        return true;
    }
    if (!nameSafe || form.GetFailureReason() == TDownloadForm::Failed) {
        Application::instance()->messageBox(QStringLiteral("インストーラのダウンロードに失敗しました。\r\n"
                                                           "インターネットに接続されているか確認し、\r\n再度実行してください。"),
                                            ownExeName(), platform::mb::MB_OK);
    }
    return false;
}

void TMainForm::RunUpdate()
{
    if (!PrepareAndDownloadInstaller(latest.get()))
        return;
    if (!WaitDududododireEnd(this))
        return;
    HandOver(current.get(), SFN::NewVersionIni);
    Application::instance()->terminate();
    Application::instance()->processMessages();
}

void TMainForm::HandOver(const CVersionIniManager *manager, const QString &name)
{
    Application *app = Application::instance();
    const QString runCopy = appDir + SFN::LauncherRunCopyExe;
    const QString launcher = appDir + SFN::LauncherExe;
    // At most product starts the copy of the last hand-over is still the
    // launcher's, byte for byte: replacing it would write and free 5 MB again.
    // A new copy is made afresh by every hand-over and started at once: whole
    // by the rename, it need not wait for the disk (tens of milliseconds); one
    // that a crash emptied is no longer the launcher's and is made again.
    if (platform::isSameCopy(launcher, runCopy)
        || platform::copyFileReplacing(launcher, runCopy, nullptr, platform::Flush::Later)) {
        // The launcher run copy is started directly, with the version file's bare
        // name as its one argument; no command interpreter takes part.
        platform::StartOptions hidden;
        hidden.show = platform::ShowMode::Hidden;
        if (platform::startProgram(runCopy, name.isEmpty() ? QStringList() : QStringList{name}, hidden) != 0) {
            app->terminate();
            app->processMessages();
            return;
        }
        // A copy that cannot be started (a launcher without its exec bit) is
        // a failed hand-over: told, and the next program started here.
    }

    app->messageBox(QStringLiteral("【halvernのコピーに失敗】\r\n\r\nバージョンアップに失敗しました。\r\n再度やり直してください。"),
                    ownExeName(), platform::mb::MB_OK | platform::mb::MB_TOPMOST);
    if (IsProductTarget()) {
        platform::startProgram(appDir + SFN::DataKitUpdaterExe);
    } else if (manager && platform::isBareFileName(manager->getTargetExe())) {
        const QString installDir = platform::includeTrailingPathDelimiter(platform::expandFileName(appDir + QStringLiteral("..")));
        platform::startProgram(installDir + manager->getTargetExe());
    }
    app->terminate();
}

// ---- Update questions and version notices ----

namespace {
const QString QuestionCaption = QStringLiteral("バージョンアップ確認");
const QString SecondRequestCaption = QStringLiteral("バージョンアップのお願い");
const QString NoticeTypeKey = QStringLiteral("MSG_TYPE");
const QString NoticeTitleKey = QStringLiteral("MSG_TITLE");
const QString NoticeTextKey = QStringLiteral("MSG_TEXT");
const QString NoticeButtonKey = QStringLiteral("MSG_BTN");
const QString NoticeUrlKey = QStringLiteral("MSG_URL");
const QString TextNotice = QStringLiteral("TEXT");
const QString LinkNotice = QStringLiteral("URL");

constexpr unsigned WarningQuestion =
    platform::mb::MB_YESNO | platform::mb::MB_ICONWARNING | platform::mb::MB_TASKMODAL | platform::mb::MB_TOPMOST;
constexpr unsigned InformationQuestion =
    platform::mb::MB_YESNO | platform::mb::MB_ICONINFORMATION | platform::mb::MB_TASKMODAL | platform::mb::MB_TOPMOST;

QString nameOf(const CVersionIniManager *file)
{
    return file ? file->getName() : QString();
}

QString versionOf(const CVersionIniManager *file)
{
    return file ? file->getVer() : QString();
}
} // namespace

int TMainForm::ConfirmAndUpdate(bool mandatory)
{
    int answer = mandatory ? AskMandatoryUpdate() : AskOptionalUpdate();
    if (answer == platform::mb::IDYES) {
        RunUpdate();
        return platform::mb::IDYES;
    }
    if (mandatory) {
        // A mandatory update asks once more and never shows a notice.
        answer = AskUpdateAgain();
        if (answer == platform::mb::IDYES)
            RunUpdate();
        return answer;
    }
    const QString published = versionOf(latest.get());
    const QString type = ReadVersionMsg(published);
    if (type == TextNotice)
        answer = ShowTextNotice(published);
    else if (type == LinkNotice)
        answer = ShowLinkNotice(published);
    if (answer == platform::mb::IDYES)
        RunUpdate();
    return answer;
}

int TMainForm::AskMandatoryUpdate()
{
    const QString name = nameOf(current.get());
    const QString installed = versionOf(current.get());
    const QString published = versionOf(latest.get());
    const QString text = QStringLiteral("【重要】\r\n　　") + name + QStringLiteral("\r\n　　がバージョンアップされました。\r\n\r\n　　現在のバージョン：") +
                         installed + QStringLiteral("\r\n　　最新のバージョン：") + published +
                         QStringLiteral("\r\n\r\n　　今後の配信データ形式変更に伴い、\r\n　　必ず ") + name +
                         QStringLiteral(" 本体の更新をお願いします。\r\n") +
                         QStringLiteral("　　本体の更新をされない場合、データ更新を行えなくなります。") +
                         QStringLiteral("\r\n\r\n【注意】\r\n　　バージョンアップを実行するには、\r\n　　") + name +
                         QStringLiteral("\r\n　　を終了し、バージョンアップに必要な\r\n　　プログラムをダウンロード、\r\n　　実行する必要があります。\r\n\r\n　　") +
                         name + QStringLiteral("\r\n　　を終了し、バージョンアップを行いますか？");
    return Application::instance()->messageBox(text, QuestionCaption, WarningQuestion);
}

int TMainForm::AskOptionalUpdate()
{
    const QString name = nameOf(current.get());
    const QString installed = versionOf(current.get());
    const QString published = versionOf(latest.get());
    const QString text = QStringLiteral("【情報】\r\n　　") + name + QStringLiteral("\r\n　　がバージョンアップされました。\r\n\r\n　　現在のバージョン：") +
                         installed + QStringLiteral("\r\n　　最新のバージョン：") + published +
                         QStringLiteral("\r\n\r\n【注意】\r\n　　バージョンアップを実行するには、\r\n　　") + name +
                         QStringLiteral("\r\n　　を終了し、バージョンアップに必要な\r\n　　プログラムをダウンロード、\r\n　　実行する必要があります。\r\n\r\n　　") +
                         name + QStringLiteral("\r\n　　を終了し、バージョンアップを行いますか？");
    return Application::instance()->messageBox(text, QuestionCaption, InformationQuestion);
}

int TMainForm::AskUpdateAgain()
{
    const QString name = nameOf(current.get());
    const QString text = QStringLiteral("【重要】\r\n\r\n　　") + name + QStringLiteral(" 本体を更新しないと") +
                         QStringLiteral("\r\n　　最新の更新データがあっても通知されません！") +
                         QStringLiteral("\r\n　　必ずバージョンアップを適用して下さい。") +
                         QStringLiteral("\r\n\r\n　　今すぐバージョンアップを行いますか？");
    return Application::instance()->messageBox(text, SecondRequestCaption, WarningQuestion);
}

QString TMainForm::ReadVersionMsg(const QString &version)
{
    const QString target = appDir + SFN::VersionMsgIni;
    TDownloadForm form(this);
    form.SetTimeouts(downloadConnectTimeoutMs, downloadReadTimeoutMs);
    form.SetDownloadSaveFile(target);
    form.SetVisible(false);
    // Notices live under the installed file's server, read afresh; the flag
    // version comes from the latest file's.
    const CVersionIniManager installed(appDir + SFN::VersionIni);
    const QString url = installed.getRootPath() + ServerFolder() + SFN::VersionMsgIni;

    QString type;
    if (form.Download(url)) {
        OpenVersionMsg(target);
        type = ReadVersionMsgValue(version, NoticeTypeKey);
    }
    return type;
}

void TMainForm::OpenVersionMsg(const QString &path)
{
    msgIni = std::make_unique<platform::IniFile>(path);
}

QString TMainForm::ReadVersionMsgValue(const QString &section, const QString &key) const
{
    return msgIni ? msgIni->readString(section, key, QString()) : QString();
}

int TMainForm::ShowTextNotice(const QString &version)
{
    const QString title = ReadVersionMsgValue(version, NoticeTitleKey);
    const QString text = ReadVersionMsgValue(version, NoticeTextKey);
    return ShowNotice(title, text, QString(), QString());
}

int TMainForm::ShowLinkNotice(const QString &version)
{
    const QString title = ReadVersionMsgValue(version, NoticeTitleKey);
    const QString text = ReadVersionMsgValue(version, NoticeTextKey);
    const QString buttonText = ReadVersionMsgValue(version, NoticeButtonKey);
    const QString link = ReadVersionMsgValue(version, NoticeUrlKey);
    return ShowNotice(title, text, link, buttonText);
}

int TMainForm::ShowNotice(const QString &title, const QString &text, const QString &link, const QString &buttonText)
{
    // Nobody could answer the dialog in an unattended run or one without a
    // screen: the notice asks through the run's boxes instead of waiting for ever.
    platform::MessageBoxService &boxes = platform::messageBoxService();
    if (boxes.answersForPerson()) {
        QString message = TLinkButton_Form::ExpandLineBreaks(text);
        if (!link.isEmpty())
            message += QStringLiteral("\r\n\r\n") + link;
        message += QStringLiteral("\r\n\r\n") + TLinkButton_Form::Question;
        const int answer = boxes.show(nullptr, message, title, platform::mb::MB_YESNO | platform::mb::MB_TOPMOST);
        return answer == platform::mb::IDYES ? platform::mb::IDYES : platform::mb::IDNO;
    }
    // The notice is a window of its own, owned by no window: the main form
    // stays unseen, and the notice gets its own task bar entry.
    TLinkButton_Form notice(nullptr);
    notice.SetURL(link);
    notice.SetTitle(title);
    notice.SetMessage(text);
    notice.SetButtonText(buttonText);
    const int result = notice.exec();
    setVisible(false);
    return result == TLinkButton_Form::ResultUpdate ? platform::mb::IDYES : platform::mb::IDNO;
}

void TMainForm::SetCurrent(std::unique_ptr<CVersionIniManager> file)
{
    current = std::move(file);
}

void TMainForm::SetLatest(std::unique_ptr<CVersionIniManager> file)
{
    latest = std::move(file);
}

void KillProcessByName(const QString &name)
{
    const qint64 pid = platform::findProcess(name, Qt::CaseSensitive);
    if (pid != 0)
        platform::terminateProcess(pid);
}

bool IsProcessRunning(const QString &name)
{
    return platform::isProcessRunning(name, Qt::CaseInsensitive);
}

bool WaitDududododireEnd(QWidget *owner)
{
    TWaitFinDlg dialog(owner);
    dialog.CancelFlag = false;
    dialog.Label1->setText(QStringLiteral("お知らせの確認の終了をまっています。"));
    dialog.show();
    for (;;) {
        Application::instance()->processMessages();
        if (dialog.CancelFlag)
            return false;
        if (!IsProcessRunning(NoticeViewerExe))
            break;
        sleepMs(200);
    }
    return true;
}

void TMainForm::SetDownloadTimeouts(int connectMs, int readMs)
{
    downloadConnectTimeoutMs = connectMs;
    downloadReadTimeoutMs = readMs;
}

} // namespace Nimbrel
