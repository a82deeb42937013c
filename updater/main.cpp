// Nimbrel, the update checker. Its command line is not read.
#include "Tadvancedmessagebox.h"
#include "Tmainform.h"
#include "Twaitfindlg.h"

#include <platform/Application.h>
#include <platform/FileOps.h>
#include <platform/MessageBox.h>
#include <platform/NamedMutex.h>

#include <QApplication>

namespace {
const QString MutexName = QStringLiteral("MorvaneUpdatzIrodi");
const QString AlreadyRunning = QStringLiteral("本体バージョンアップ自動更新通知\r\n") + QStringLiteral("もしくは\r\n")
    + QStringLiteral("データ更新キット自動更新通知\r\n") + QStringLiteral("に関するプログラムが起動中です。\r\n")
    + QStringLiteral("先にそれらのプログラムを終了してください。");
} // namespace

int main(int argc, char *argv[])
{
    platform::Application::prepare(argc, argv);
    // Held until the forms are gone: the main form's destructor still deletes
    // a file of this run, which a following run must not lose.
    const platform::NamedMutex mutex(MutexName);
    if (mutex.state() == platform::NamedMutex::State::CannotCreate)
        return 0;

    QApplication qtApp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    platform::Application *app = platform::Application::instance();
    if (mutex.state() == platform::NamedMutex::State::AlreadyExists) {
        app->messageBox(AlreadyRunning, platform::extractFileName(app->exeName()),
                        platform::mb::MB_OK | platform::mb::MB_ICONWARNING | platform::mb::MB_TOPMOST);
        return 0;
    }

    try {
        app->setMainFormOnTaskBar(true);
        // Creating the main form runs the whole update check.
        const std::unique_ptr<Nimbrel::TMainForm> mainForm = Nimbrel::TMainForm::CreateForm();
        Nimbrel::MainForm = mainForm.get();
        Nimbrel::TAdvancedMessageBox advancedMessageBox;
        Nimbrel::AdvancedMessageBox = &advancedMessageBox;
        Nimbrel::TWaitFinDlg waitFinDlg;
        Nimbrel::WaitFinDlg = &waitFinDlg;

        mainForm->setVisible(false);
        app->setShowMainForm(false);
        // Every road of the check ends with a termination request; after an
        // exception display none was made, and a program without a window must
        // not linger.
        if (!app->terminateRequested())
            app->terminate();
        app->run();
    } catch (...) {
        app->showException(std::current_exception());
    }
    Nimbrel::WaitFinDlg = nullptr;
    Nimbrel::AdvancedMessageBox = nullptr;
    Nimbrel::MainForm = nullptr;
    return 0;
}
