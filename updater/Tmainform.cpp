#include "Tmainform.h"

#include "CCommonLog.h"
#include "Tdownloadform.h"

#include <common/Processmodule.h>
#include <common/SharedFileNames.h>
#include <platform/Application.h>
#include <platform/FileOps.h>
#include <platform/IniFile.h>

namespace Nimbrel {

namespace SFN = SharedFileNames;
using platform::Application;

namespace {
const QString ErrorLogName = QStringLiteral("nimbrel_errorlog.txt");
}

TMainForm::TMainForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("MainForm"));
    resize(406, 89);
    setFont(QFont(QStringLiteral("Tahoma")));

    const QString exeFolder = platform::extractFilePath(Application::instance()->exeName());
    appDir = platform::includeTrailingPathDelimiter(platform::expandFileName(exeFolder));

    // TLS 1.2 only and peer verification are the client's own settings.
    IdHTTPHeader.setAccept(HttpAccept);
    IdHTTPHeader.setUserAgent(HttpUserAgent);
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

TMainForm::~TMainForm()
{
    latest.reset();
    current.reset();
    platform::deleteFile(appDir + SFN::VersionMsgIni);
    msgIni.reset();
}

void TMainForm::FormCreate(QObject *)
{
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
    handled = !dest.contains(QStringLiteral("404.htm"), Qt::CaseSensitive);
}

void TMainForm::SetDownloadTimeouts(int connectMs, int readMs)
{
    downloadConnectTimeoutMs = connectMs;
    downloadReadTimeoutMs = readMs;
}

} // namespace Nimbrel
