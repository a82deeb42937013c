#pragma once

#include <platform/HttpClient.h>

#include <QString>
#include <QWidget>

#include <exception>
#include <memory>

class CVersionIniManager;

namespace platform {
class IniFile;
}

namespace Nimbrel {

// The update checker's hidden main form. It holds the state of the one update
// check a run makes; creating it prepares the folder and the error log.
class TMainForm : public QWidget
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    // Creates the form and fires its creation handler, as the application's
    // form creation does: an exception escaping FormCreate goes to the
    // exception display, and the form is still created.
    static std::unique_ptr<TMainForm> CreateForm();

    // The whole update check: fetch and compare the version files, ask, then
    // hand over to the launcher run copy or start nothing. Every road ends with
    // a termination request.
    void FormCreate(QObject *sender);

    // A hidden download of `url` into `savePath`; true when the file was written.
    bool DownloadTo(const QString &savePath, const QString &url);

    // Mode, edition and the server's flag version.
    bool IsProductTarget() const;
    void DetectProductEdition();
    QString GetEdition() const { return edition; }
    QString ServerFolder() const;
    bool CheckFlagVersion();

    // Sends a close request to the program's visible main window, or to the
    // dialog it shows; false when the program runs no such window.
    bool CloseProgramWindow(const QString &name);

    // Installer download and hand-over to the launcher run copy.
    bool PrepareAndDownloadInstaller(const CVersionIniManager *manager);
    void RunUpdate();
    void HandOver(const CVersionIniManager *manager, const QString &name);

    // Update questions and version notices. Answers are 6 (Yes) and 7 (No);
    // a Yes runs RunUpdate.
    int ConfirmAndUpdate(bool mandatory);
    int AskMandatoryUpdate();
    int AskOptionalUpdate();
    int AskUpdateAgain();
    // Fetches the notice file and returns the MSG_TYPE of `version`'s notice, or "".
    QString ReadVersionMsg(const QString &version);
    void OpenVersionMsg(const QString &path);
    QString ReadVersionMsgValue(const QString &section, const QString &key) const;
    int ShowTextNotice(const QString &version);
    int ShowLinkNotice(const QString &version);

    // The installed and the latest version file (the run loads them; tests too).
    void SetCurrent(std::unique_ptr<CVersionIniManager> file);
    void SetLatest(std::unique_ptr<CVersionIniManager> file);
    const CVersionIniManager *GetCurrent() const { return current.get(); }
    const CVersionIniManager *GetLatest() const { return latest.get(); }

    // Redirects of the header client: every one except to an error page.
    void IdHTTPHeaderRedirect(QObject *sender, QString &dest, int &numRedirect, bool &handled, QString &method);

    // Successor tool: when the latest version file names one that is published
    // and not installed, offers it; on Yes downloads its installer and hands
    // over with "next_version.ini" (the run has then ended). Any failure only
    // ends the check, and the run goes on.
    void CheckNextProduct(const QString &nextproduct);
    void OfferSuccessor(const QString &url);

    QString GetAppDir() const { return appDir; }
    platform::HttpClient &headerClient() { return IdHTTPHeader; }

    // Download time-outs, 60 000 ms unless changed (tests shorten them).
    void SetDownloadTimeouts(int connectMs, int readMs);

protected:
    // The form's settings are made when it is first shown: the run never
    // shows it, and a font set earlier would have Qt load the font database.
    void showEvent(QShowEvent *event) override;

    // One log line for a successor check that failed.
    void logCheckFailure(const QString &url, const QString &message);

    // Shows the notice dialog modally; 6 only for its update button.
    int ShowNotice(const QString &title, const QString &text, const QString &link, const QString &buttonText);

    // HEAD requests of the successor check.
    platform::HttpClient IdHTTPHeader;

    std::unique_ptr<CVersionIniManager> latest;
    std::unique_ptr<CVersionIniManager> current;
    QString appDir;
    std::unique_ptr<platform::IniFile> msgIni;
    QString edition;

    bool formSettingsMade = false;
    int downloadConnectTimeoutMs = platform::HttpClient::DefaultTimeoutMs;
    int downloadReadTimeoutMs = platform::HttpClient::DefaultTimeoutMs;
};

// The main form the program's entry point created; null before and after.
extern TMainForm *MainForm;

// Ends the first process whose executable name equals `name` exactly; one per call.
void KillProcessByName(const QString &name);
// Whether a process whose executable name equals `name`, ignoring case, runs.
bool IsProcessRunning(const QString &name);
// Shows the wait dialog until the notice viewer has ended (true) or the user
// cancels (false).
bool WaitDududododireEnd(QWidget *owner);

// Close requests sent to a program's windows before the installer download give
// up after this many passes: a program that keeps a window open is left running
// and the download goes on.
inline constexpr int MaxWindowClosePasses = 100;

} // namespace Nimbrel
