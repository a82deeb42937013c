#include "Tdownloadform.h"

#include "CCommonLog.h"

#include <platform/Application.h>
#include <platform/Exception.h>
#include <platform/FileOps.h>

#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Nimbrel {

void TDownloadForm::Progress::setMaximum(std::int64_t value)
{
    maximum = std::max<std::int64_t>(value, 0);
    position = std::min(position, maximum);
}

void TDownloadForm::Progress::setPosition(std::int64_t value)
{
    position = std::clamp<std::int64_t>(value, 0, maximum);
}

bool RedirectAllowed(const QString &target)
{
    return !target.contains(QStringLiteral("404.htm"), Qt::CaseSensitive);
}

int TDownloadForm::CompletionReason(int status, bool truncated, const Progress &bar)
{
    // A cut file is never a finished one, announced size or not.
    if (truncated)
        return Incomplete;
    if (status == 200)
        return Done;
    return bar.position == bar.maximum ? Done : Incomplete;
}

TDownloadForm::TDownloadForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DownloadForm"));
    setWindowTitle(QStringLiteral("ダウンロード中..."));
    setFixedSize(332, 156);
    // Modeless: the update checker shows it while its own code blocks.
    setModal(false);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    Panel1->setGeometry(0, 0, 332, 156);

    Label1 = new QLabel(QStringLiteral("ダウンロード中..."), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont tahoma(QStringLiteral("Tahoma"));
    Label1->setFont(tahoma);
    Label1->setGeometry(24, 16, 284, 21);

    ProgressBar = new QProgressBar(Panel1);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    ProgressBar->setGeometry(24, 44, 284, 17);

    // The progress line: total 中 so far 完了.
    LabelCompleted = new QLabel(Panel1);
    LabelCompleted->setObjectName(QStringLiteral("LabelCompleted"));
    LabelCompleted->setAlignment(Qt::AlignCenter);
    LabelCompleted->setGeometry(24, 72, 110, 16);
    Label3 = new QLabel(QStringLiteral("中"), Panel1);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(138, 72, 16, 16);
    LabelTotal = new QLabel(Panel1);
    LabelTotal->setObjectName(QStringLiteral("LabelTotal"));
    LabelTotal->setAlignment(Qt::AlignCenter);
    LabelTotal->setGeometry(158, 72, 110, 16);
    Label5 = new QLabel(QStringLiteral("完了"), Panel1);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setGeometry(272, 72, 36, 16);

    ButtonCancel = new QPushButton(QStringLiteral("キャンセル"), Panel1);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->setGeometry(128, 108, 76, 25);
    connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(ButtonCancel); });

    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    IdHTTPDownload.setAccept(HttpAccept);
    IdHTTPDownload.setUserAgent(HttpUserAgent);
    IdHTTPDownload.setMaxRedirects(platform::HttpClient::DefaultMaxRedirects);
    IdHTTPDownload.setWorkBeginHandler([this](std::int64_t size) { IdHTTPDownloadWorkBegin(this, 0, size); });
    IdHTTPDownload.setWorkHandler([this](std::int64_t count) { IdHTTPDownloadWork(this, 0, count); });
    // A transfer may wait long for its first byte or sit in a stall: the shown
    // dialog paints and takes its Cancel click meanwhile too. A hidden one has
    // nothing to paint or click.
    IdHTTPDownload.setIdleHandler([this] {
        if (isVisible())
            platform::Application::instance()->processMessages();
    });
    IdHTTPDownload.setRedirectHandler([this](const QString &target, int count) {
        QString dest = target;
        QString method = QStringLiteral("GET");
        bool handled = true;
        IdHTTPDownloadRedirect(this, dest, count, handled, method);
        return handled;
    });
}

TDownloadForm::~TDownloadForm() = default;

void TDownloadForm::SetTimeouts(int connectMs, int readMs)
{
    connectTimeoutMs = connectMs;
    readTimeoutMs = readMs;
}

void TDownloadForm::download_file(const QString &url)
{
    QFile file; // closed on every way out of here
    // Opened by the path's own bytes: appDir may hold a folder name that is no UTF-8.
    const int fd = ::open(platform::encodePath(DownloadSaveFile).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0 || !file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        const QString reason = fd < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : file.errorString();
        if (fd >= 0)
            ::close(fd);
        throw platform::Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(DownloadSaveFile, reason));
    }
    IdHTTPDownload.setConnectTimeout(connectTimeoutMs);
    IdHTTPDownload.setReadTimeout(readTimeoutMs);
    announcedSize = 0;
    receivedSize = 0;
    truncated = false; // stays so when the GET throws
    truncated = IdHTTPDownload.get(url, file) == platform::HttpClient::Body::Truncated;
    // A 200 whose body a clean close cut short is a failed GET like a reset
    // one: the file is not whole, and the user who asked for it must hear so.
    // Other statuses cut short stay incomplete.
    if (truncated && IdHTTPDownload.responseCode() == 200) {
        const QString received = announcedSize > 0 ? QStringLiteral("%1 of %2 bytes").arg(receivedSize).arg(announcedSize)
                                                   : QStringLiteral("%1 bytes").arg(receivedSize);
        throw platform::EHttpError(QStringLiteral("Transfer cut short: the server closed the connection after ") + received);
    }
    if (!file.flush())
        throw platform::Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(DownloadSaveFile, file.errorString()));
    file.close();
}

bool TDownloadForm::Download(const QString &url)
{
    // No earlier copy may survive a failed download.
    platform::deleteFile(DownloadSaveFile);
    cancelled = false;
    try {
        download_file(url);
    } catch (const std::exception &error) {
        const int status = IdHTTPDownload.responseCode();
        const QString target = IdHTTPDownload.location();
        // A cancel ends the download wherever it came, also in the middle of
        // a redirect's answer: its target is not fetched. A redirect that named
        // nothing to go to fails with its own status.
        if (!cancelled && status >= 300 && status <= 308 && !target.isEmpty()) {
            try {
                download_file(target);
                // The server sends a missing file to its error page; whatever
                // that page answers, even 200, is not the file that was asked for.
                if (!RedirectAllowed(target))
                    throw platform::EHttpError(platform::messageOf(error) + QStringLiteral(" (redirected to the error page ")
                                               + target + u')');
            } catch (const std::exception &retryError) {
                logFailure(url, retryError);
                FailureReason = Failed;
                platform::deleteFile(DownloadSaveFile);
                return false;
            }
        } else {
            logFailure(url, error);
            FailureReason = Failed;
            platform::deleteFile(DownloadSaveFile);
            return false;
        }
    }

    FailureReason = CompletionReason(IdHTTPDownload.responseCode(), truncated, bar);
    if (FailureReason != Done) {
        platform::deleteFile(DownloadSaveFile);
        return false;
    }
    return true;
}

void TDownloadForm::logFailure(const QString &url, const std::exception &error)
{
    CCommonLog::getInstance()->write(QStringLiteral("TDownloadForm::Download() -> ") + url + QStringLiteral(" is ")
                                     + platform::messageOf(error));
}

void TDownloadForm::IdHTTPDownloadWorkBegin(QObject *, int, std::int64_t workCountMax)
{
    announcedSize = workCountMax;
    bar.setMaximum(workCountMax);
    LabelCompleted->setText(QString::number(qlonglong(workCountMax)));
    showProgress();
    Q_EMIT workBegan(workCountMax);
}

void TDownloadForm::IdHTTPDownloadWork(QObject *, int, std::int64_t workCount)
{
    // Twice the count first, then the count, as the dialog always did; the
    // bar clamps the first to its maximum.
    receivedSize = workCount;
    bar.setPosition(workCount * 2);
    bar.setPosition(workCount);
    showProgress();
    LabelTotal->setText(QString::number(qlonglong(workCount)));
    Q_EMIT worked(workCount);
    platform::Application::instance()->processMessages();
}

void TDownloadForm::IdHTTPDownloadRedirect(QObject *, QString &dest, int &, bool &handled, QString &)
{
    handled = RedirectAllowed(dest);
}

void TDownloadForm::ButtonCancelClick(QObject *)
{
    cancelled = true;
    IdHTTPDownload.disconnect();
}

void TDownloadForm::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cancel))
        return event->accept();
    QDialog::keyPressEvent(event);
}

void TDownloadForm::closeEvent(QCloseEvent *event)
{
    event->ignore();
    ButtonCancelClick(this);
}

void TDownloadForm::showProgress()
{
    // The widget takes int; large files are shown scaled.
    int shift = 0;
    while ((bar.maximum >> shift) > INT_MAX)
        ++shift;
    ProgressBar->setRange(0, int(bar.maximum >> shift));
    ProgressBar->setValue(int(bar.position >> shift));
}

} // namespace Nimbrel
