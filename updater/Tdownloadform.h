#pragma once

#include <platform/HttpClient.h>

#include <QDialog>
#include <QString>

#include <cstdint>

class QCloseEvent;
class QFrame;
class QKeyEvent;
class QLabel;
class QProgressBar;
class QPushButton;

namespace Nimbrel {

// Request headers of the update checker's HTTP clients; some update servers
// answer browsers and this client's agent only.
inline const QString HttpAccept = QStringLiteral("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
inline const QString HttpUserAgent = QStringLiteral("Mozilla/3.0 (compatible; Indy Library)");

// The redirect rule of both HTTP clients: the server sends missing files to
// an error page, and a target whose name holds "404.htm" is not followed.
bool RedirectAllowed(const QString &target);

// Fetches one URL into one file, blocking the GUI thread but pumping its
// messages on every progress event, and while no data arrives when shown, so
// that the dialog paints and its Cancel button works. Shown for the installer,
// hidden for the small server files.
class TDownloadForm : public QDialog
{
    Q_OBJECT
public:
    // Outcome of the last Download.
    enum Reason { Done = 0, Incomplete = 1, Failed = 2 };

    // The progress bar's numbers with the old bar's rules: a position is clamped
    // into [0, maximum]. Kept apart from the widget because the completion check
    // reads them.
    struct Progress {
        std::int64_t maximum = 100;
        std::int64_t position = 0;
        void setMaximum(std::int64_t value);
        void setPosition(std::int64_t value);
    };

    // Reason for a GET that ended without an error: a body the client saw cut
    // short is incomplete whatever the status; otherwise a 200 is done and any
    // other status is judged by the bar. (A 200 cut short never gets here: its
    // GET failed.)
    static int CompletionReason(int status, bool truncated, const Progress &bar);

    explicit TDownloadForm(QWidget *parent);
    ~TDownloadForm() override;

    void SetDownloadSaveFile(const QString &path) { DownloadSaveFile = path; }
    void SetVisible(bool visible) { setVisible(visible); }
    bool Download(const QString &url);
    int GetFailureReason() const { return FailureReason; }
    // One GET into DownloadSaveFile; errors pass to the caller as exceptions.
    void download_file(const QString &url);

    void IdHTTPDownloadWorkBegin(QObject *sender, int workMode, std::int64_t workCountMax);
    void IdHTTPDownloadWork(QObject *sender, int workMode, std::int64_t workCount);
    void IdHTTPDownloadRedirect(QObject *sender, QString &dest, int &numRedirect, bool &handled, QString &method);
    void ButtonCancelClick(QObject *sender);

    // 60 000 ms each unless changed (tests shorten them).
    void SetTimeouts(int connectMs, int readMs);

    platform::HttpClient &httpClient() { return IdHTTPDownload; }
    const Progress &progress() const { return bar; }

    QFrame *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QLabel *LabelTotal = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *LabelCompleted = nullptr;
    QLabel *Label5 = nullptr;
    QPushButton *ButtonCancel = nullptr;

Q_SIGNALS:
    // Emitted from the progress handlers, before messages are pumped.
    void workBegan(qint64 size);
    void worked(qint64 count);

protected:
    // The dialog lives as long as its download: hidden, it would leave the
    // transfer running unseen and the update going ahead. Escape does nothing
    // (the form has no cancel key); closing the window is the user's
    // "キャンセル", and the dialog stays shown until its caller frees it.
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void showProgress();
    void logFailure(const QString &url, const std::exception &error);

    platform::HttpClient IdHTTPDownload;
    int FailureReason = Done;
    QString DownloadSaveFile;
    Progress bar;
    bool truncated = false; // the last GET's body was cut short
    bool cancelled = false; // the user cancelled the download in progress
    // Of the current GET: its announced size (0: none) and the bytes so far,
    // unclamped, for the message of a body cut short.
    std::int64_t announcedSize = 0;
    std::int64_t receivedSize = 0;
    int connectTimeoutMs = platform::HttpClient::DefaultTimeoutMs;
    int readTimeoutMs = platform::HttpClient::DefaultTimeoutMs;
};

} // namespace Nimbrel
