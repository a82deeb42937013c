/*
 * Runs the launcher's whole job when the form is created. FormCreate picks a version file, loads
 * it into manager, then hands over to product mode or tool mode depending on whether that file's
 * target is a product executable. The version file is the one named by a single bare-name argument
 * that exists beside the launcher, and in that case the installer it names is run and waited for
 * first; otherwise it is VersionIni. Every normal return from FormCreate asks the application to
 * terminate, and the destructor removes NewVersionIni and FlagVersionFile.
 */
#include "Tmainform.h"

#include <common/Processmodule.h>
#include <common/SharedFileNames.h>
#include <platform/Application.h>
#include <platform/Exception.h>
#include <platform/FileOps.h>
#include <platform/MessageBox.h>
#include <platform/Processes.h>
#include <platform/TextFile.h>

namespace Halvern {

namespace SFN = SharedFileNames;
using platform::Application;

bool IsExeRunning(const QString &exeName)
{
    // The match is case-sensitive, so "Tool.exe" and "tool.exe" count as different processes.
    return platform::isProcessRunning(exeName, Qt::CaseSensitive);
}

TMainForm::TMainForm(QWidget *parent)
    : QWidget(parent)
    , appDir(platform::extractFilePath(Application::instance()->exeName()))
{
    setObjectName(QStringLiteral("MainForm"));
    // The form's creation event: an exception in it goes to the exception display
    // and the form is still created, as a form's OnCreate does.
    try {
        FormCreate(this);
    } catch (...) {
        Application::instance()->showException(std::current_exception());
    }
}

TMainForm::~TMainForm()
{
    manager.reset();
    // Both files are removed on every destruction, whichever mode ran.
    platform::deleteFile(appDir + SFN::NewVersionIni);
    platform::deleteFile(appDir + SFN::FlagVersionFile);
}

void TMainForm::FormCreate(QObject *)
{
    Application *app = Application::instance();
    // Without VersionIni beside the launcher nothing is launched; terminate only posts the
    // request, and main's run loop honours it.
    if (!platform::fileExists(appDir + SFN::VersionIni)) {
        app->terminate();
        return;
    }

    bool afterSuccessor = false;
    const QString argument = app->paramStr(1);
    // Only a bare name counts: the version file must lie in our own folder.
    if (app->paramCount() == 1 && platform::isBareFileName(argument) && platform::fileExists(appDir + argument)) {
        // Only NextVersionIni as the argument sends tool mode into its after-successor branch; any
        // other existing file still gets its installer run.
        afterSuccessor = argument == SFN::NextVersionIni;
        manager = std::make_unique<CVersionIniManager>(appDir + argument);
        if (IsProductTarget(manager.get()))
            DetectProductEdition();
        // RunInstaller reads the installer name from manager, so manager must be loaded before
        // this call.
        RunInstaller();
    } else {
        manager = std::make_unique<CVersionIniManager>(appDir + SFN::VersionIni);
        if (IsProductTarget(manager.get()))
            DetectProductEdition();
    }

    // An installer name from a version file must not remove one of our own programs.
    const QString installer = manager->getInstallerFileName();
    // This runs in both branches, so the installer file is deleted whether or not it was just run.
    if (IsSafeFileName(installer))
        platform::deleteFile(appDir + installer);

    if (IsProductTarget(manager.get()))
        LaunchProductMode();
    else
        LaunchToolMode(afterSuccessor);

    app->terminate();
}

void TMainForm::RunInstaller()
{
    // A name that is not a plain file name, or that names one of our own
    // programs, is never run as an installer.
    const QString installer = manager->getInstallerFileName();
    if (!IsSafeFileName(installer))
        return;
    platform::ChildProcess process;
    // A downloaded installer arrives without its exec bit; running it is the job.
    if (process.start(appDir + installer, {}, {platform::ShowMode::Normal, true}))
        process.wait();
}

bool TMainForm::IsProductTarget(const CVersionIniManager *file) const
{
    return IsProductExecutable(file->getTargetExe());
}

void TMainForm::DetectProductEdition()
{
    edition = DetectEdition(platform::extractFilePath(platform::extractFileDir(appDir)) + SFN::BinFolder, true);
}

QString TMainForm::InstallDir() const
{
    // appDir ends with a delimiter, so appending ".." names its parent; for example
    // "/opt/p/launcher/" gives "/opt/p/".
    return platform::includeTrailingPathDelimiter(platform::expandFileName(appDir + QStringLiteral("..")));
}

void TMainForm::Start(const QString &program)
{
    platform::startProgram(program);
}

void TMainForm::LaunchProductMode()
{
    // OffIni alternates between launches: if present, it is consumed and the product starts; if
    // absent, it is created below so that the next launch starts the product directly.
    if (platform::fileExists(appDir + SFN::OffIni)) {
        platform::deleteFile(appDir + SFN::OffIni);
        StartProduct();
        return;
    }

    const CVersionIniManager current(appDir + SFN::VersionIni);
    const QString installed = current.getVer();
    QString flag = installed;
    const QString flagPath = appDir + SFN::FlagVersionFile;
    if (platform::fileExists(flagPath)) {
        const QStringList lines = platform::readTextLines(flagPath);
        // An empty flag file is an error rather than a fallback to the installed version.
        if (lines.isEmpty())
            throw platform::EStringListError(QStringLiteral("List index out of bounds (0)"));
        flag = lines.first();
    }

    platform::createEmptyFile(appDir + SFN::OffIni);
    // With no flag file, flag equals installed. The updater runs when CompareVersions gives zero
    // or less, and the product runs otherwise.
    if (CompareVersions(flag, installed) <= 0)
        Start(appDir + SFN::DataKitUpdaterExe);
    else
        StartProduct();
}

void TMainForm::StartProduct()
{
    QString name = SFN::ProductExeV2;
    // The process looked for depends on the edition, while the program started is always manager's
    // target exe in the bin folder.
    if (GetEdition() == SFN::EditionV2Tarn)
        name = SFN::ProductExeV2Tarn;
    else if (GetEdition() == SFN::EditionV2Vesk)
        name = SFN::ProductExeV2Vesk;
    if (IsExeRunning(name))
        return;
    Start(InstallDir() + SFN::BinFolder + manager->getTargetExe());
}

void TMainForm::LaunchToolMode(bool afterSuccessor)
{
    const QString installDir = InstallDir();
    // current always reads VersionIni, whereas manager may hold the file named by the argument;
    // the messages below name the successor from manager and the installed tool from current.
    const CVersionIniManager current(platform::extractFilePath(Application::instance()->exeName()) + SFN::VersionIni);
    const QString installedTool = current.getTargetExe();
    // A tool name from a version file must stay inside its folder.
    const bool toolNameSafe = platform::isBareFileName(installedTool);

    if (afterSuccessor) {
        QString program;
        // On success the successor starts. Otherwise the installed tool starts if its name is a
        // bare file name, and NextOffIni is created.
        if (IsSuccessorInstalled()) {
            Application::instance()->messageBox(QStringLiteral("インストールが完了しました。\r\n") + manager->getName()
                                                    + QStringLiteral("\r\nを起動します。"),
                                                QStringLiteral("インストール完了"),
                                                platform::mb::MB_OK | platform::mb::MB_ICONINFORMATION | platform::mb::MB_TOPMOST);
            program = SuccessorToolPath();
        } else {
            Application::instance()->messageBox(QStringLiteral("インストールが中断されました。\r\n") + current.getName()
                                                    + QStringLiteral("\r\nを起動します。"),
                                                QStringLiteral("インストール中断"),
                                                platform::mb::MB_OK | platform::mb::MB_ICONINFORMATION | platform::mb::MB_TOPMOST);
            if (toolNameSafe)
                program = installDir + installedTool;
            CreateNextOffFlag();
        }
        if (!program.isEmpty())
            Start(program);
        return;
    }

    const QString exe = platform::changeFileExt(installedTool, QStringLiteral(".exe"));
    if (IsExeRunning(exe))
        return;
    // The tool starts only when no file in the install folder contains the workbook name part.
    if (FindFileContaining(installDir, current.getWorkbookNamePart()).isEmpty() && toolNameSafe)
        Start(installDir + installedTool);
}

QString TMainForm::SuccessorToolPath() const
{
    QString folder = platform::extractFilePath(Application::instance()->exeName());
    // This climbs two levels above the exe folder: "/a/b/c/launcher/" gives "/a/b/".
    for (int i = 0; i < 2; ++i)
        folder = platform::includeTrailingPathDelimiter(platform::expandFileName(folder + QStringLiteral("..")));
    // Both names come from a downloaded file; the update checker builds the
    // path by the same rule, so both name one file.
    return SuccessorToolPathIn(folder, manager->getToolCode(),
                               platform::changeFileExt(manager->getTargetExe(), QStringLiteral(".exe")));
}

bool TMainForm::IsSuccessorInstalled() const
{
    const QString path = SuccessorToolPath();
    // An empty path counts as not installed.
    return !path.isEmpty() && platform::fileExists(path);
}

void TMainForm::CreateNextOffFlag()
{
    platform::createEmptyFile(platform::extractFilePath(Application::instance()->exeName()) + SFN::NextOffIni);
}

} // namespace Halvern
