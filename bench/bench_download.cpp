// Throughput of a visible download dialog against the curl command line,
// both fetching the same 200 MB file from one local server in this run.
#include <updater/Tdownloadform.h>

#include <platform/Application.h>
#include <tests/support/TestServer.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {
constexpr qint64 Size = 200LL * 1024 * 1024;
constexpr int Rounds = 3;

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    testsupport::TestServer server;
    server.serveLarge("/big.bin", Size);
    if (!dir.isValid() || !server.start()) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(server.error()));
        return 1;
    }
    const QString url = server.url(QStringLiteral("/big.bin"));
    const QString dialogFile = dir.filePath(QStringLiteral("dialog.bin"));
    const QString curlFile = dir.filePath(QStringLiteral("curl.bin"));

    double bestDialog = 1e9;
    double bestCurl = 1e9;
    for (int round = 0; round < Rounds; ++round) {
        {
            QElapsedTimer timer;
            timer.start();
            const int rc = QProcess::execute(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), curlFile, url});
            const double t = seconds(timer);
            if (rc != 0 || QFileInfo(curlFile).size() != Size) {
                if (rc == -2)
                    std::fprintf(stderr, "the curl command-line tool is missing (apt-get install curl)\n");
                else
                    std::fprintf(stderr, "curl failed (%d)\n", rc);
                return 1;
            }
            bestCurl = std::min(bestCurl, t);
        }
        {
            Nimbrel::TDownloadForm form(nullptr);
            form.SetDownloadSaveFile(dialogFile);
            form.SetVisible(true);
            form.show();
            app.processEvents();
            int events = 0;
            QObject::connect(&form, &Nimbrel::TDownloadForm::worked, [&] { ++events; });
            QElapsedTimer timer;
            timer.start();
            const bool ok = form.Download(url);
            if (round == 0)
                std::printf("  progress events per download: %d\n", events);
            const double t = seconds(timer);
            if (!ok || QFileInfo(dialogFile).size() != Size) {
                std::fprintf(stderr, "dialog download failed (reason %d)\n", form.GetFailureReason());
                return 1;
            }
            bestDialog = std::min(bestDialog, t);
        }
        QFile::remove(curlFile);
        QFile::remove(dialogFile);
    }

    const double mb = double(Size) / (1024.0 * 1024.0);
    std::printf("download of %.0f MB, best of %d rounds\n", mb, Rounds);
    std::printf("  curl command line:         %.3f s  %.0f MB/s\n", bestCurl, mb / bestCurl);
    std::printf("  download dialog (visible): %.3f s  %.0f MB/s\n", bestDialog, mb / bestDialog);
    const double ratio = bestCurl / bestDialog;
    std::printf("BENCH download dialog vs curl | %.0f MB/s vs %.0f MB/s | goal >=0.90 | ratio %.2f | %s\n", mb / bestDialog,
                mb / bestCurl, ratio, ratio >= 0.90 ? "met" : "MISSED");
    return 0;
}
