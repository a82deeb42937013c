#pragma once

#include <platform/HttpClient.h>

#include <QString>
#include <QWidget>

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

    // The update check.
    void FormCreate(QObject *sender);

    // A hidden download of `url` into `savePath`; true when the file was written.
    bool DownloadTo(const QString &savePath, const QString &url);

    // Redirects of the header client: every one except to an error page.
    void IdHTTPHeaderRedirect(QObject *sender, QString &dest, int &numRedirect, bool &handled, QString &method);

    QString GetAppDir() const { return appDir; }
    platform::HttpClient &headerClient() { return IdHTTPHeader; }

    // Download time-outs, 60 000 ms unless changed (tests shorten them).
    void SetDownloadTimeouts(int connectMs, int readMs);

protected:
    // HEAD requests of the successor check.
    platform::HttpClient IdHTTPHeader;

    std::unique_ptr<CVersionIniManager> latest;
    std::unique_ptr<CVersionIniManager> current;
    QString appDir;
    std::unique_ptr<platform::IniFile> msgIni;
    QString edition;

    int downloadConnectTimeoutMs = platform::HttpClient::DefaultTimeoutMs;
    int downloadReadTimeoutMs = platform::HttpClient::DefaultTimeoutMs;
};

} // namespace Nimbrel
