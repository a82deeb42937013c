// Throughput of a visible download dialog against the curl command line,
// both fetching the same 200 MB file from one local server in this run, over
// HTTP and over HTTPS (TLS 1.2 with a test CA, as the dialog talks). curl's
// time is its own transfer time (-w %{time_total}: from its start of the
// transfer to the last byte, without starting the process); the dialog's is
// Download() from call to return. Both include the connection and the TLS
// handshake. The two alternate which goes first; medians of the rounds.
#include <updater/Tdownloadform.h>

#include <platform/Application.h>
#include <tests/support/TestCa.h>
#include <tests/support/TestServer.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr qint64 Size = 200LL * 1024 * 1024;
constexpr int Rounds = 5;
constexpr double Goal = 1.0;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Seconds curl spent on the transfer, or a negative value when it failed.
double curlOnce(const QString &url, const QString &file, const QString &caFile)
{
    QStringList args{QStringLiteral("-s"), QStringLiteral("-o"), file, QStringLiteral("-w"), QStringLiteral("%{time_total}")};
    if (!caFile.isEmpty())
        args << QStringLiteral("--tlsv1.2") << QStringLiteral("--tls-max") << QStringLiteral("1.2") << QStringLiteral("--cacert")
             << caFile;
    QProcess curl;
    curl.start(QStringLiteral("curl"), args << url);
    if (!curl.waitForStarted()) {
        std::fprintf(stderr, "the curl command-line tool is missing (apt-get install curl)\n");
        return -1;
    }
    curl.waitForFinished(-1);
    bool ok = false;
    const double seconds = curl.readAllStandardOutput().trimmed().toDouble(&ok);
    if (curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0 || !ok || QFileInfo(file).size() != Size) {
        std::fprintf(stderr, "curl failed (exit %d)\n", curl.exitCode());
        return -1;
    }
    return seconds;
}

// Seconds a visible download dialog took, or a negative value when it failed.
double dialogOnce(QApplication &app, const QString &url, const QString &file, bool report)
{
    Nimbrel::TDownloadForm form(nullptr);
    form.SetDownloadSaveFile(file);
    form.SetVisible(true);
    form.show();
    app.processEvents();
    int events = 0;
    QObject::connect(&form, &Nimbrel::TDownloadForm::worked, [&] { ++events; });
    QElapsedTimer timer;
    timer.start();
    const bool ok = form.Download(url);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (!ok || QFileInfo(file).size() != Size) {
        std::fprintf(stderr, "dialog download failed (reason %d)\n", form.GetFailureReason());
        return -1;
    }
    if (report)
        std::printf("  progress events per download: %d\n", events);
    return seconds;
}

struct Figures {
    double curl = 0;
    double dialog = 0;
};

bool measure(QApplication &app, const char *what, const QString &url, const QString &caFile, const QTemporaryDir &dir,
             Figures &figures)
{
    const QString dialogFile = dir.filePath(QStringLiteral("dialog.bin"));
    const QString curlFile = dir.filePath(QStringLiteral("curl.bin"));
    std::vector<double> curl, dialog;
    for (int round = 0; round < Rounds; ++round) {
        double c = 0, d = 0;
        if (round % 2) {
            d = dialogOnce(app, url, dialogFile, false);
            c = curlOnce(url, curlFile, caFile);
        } else {
            c = curlOnce(url, curlFile, caFile);
            d = dialogOnce(app, url, dialogFile, round == 0);
        }
        QFile::remove(curlFile);
        QFile::remove(dialogFile);
        if (c < 0 || d < 0)
            return false;
        curl.push_back(c);
        dialog.push_back(d);
    }
    figures = {median(curl), median(dialog)};
    const double mb = double(Size) / (1024.0 * 1024.0);
    std::printf("download of %.0f MB over %s, medians of %d rounds\n", mb, what, Rounds);
    std::printf("  curl command line:         %.3f s  %.0f MB/s\n", figures.curl, mb / figures.curl);
    std::printf("  download dialog (visible): %.3f s  %.0f MB/s\n", figures.dialog, mb / figures.dialog);
    return true;
}

void row(const char *name, const Figures &figures)
{
    const double mb = double(Size) / (1024.0 * 1024.0);
    const double ratio = figures.curl / figures.dialog;
    std::printf("BENCH %s | %.0f MB/s vs %.0f MB/s | goal >=%.2f | ratio %.2f | %s\n", name, mb / figures.dialog,
                mb / figures.curl, Goal, ratio, ratio >= Goal ? "met" : "MISSED");
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir caDir;
    testsupport::TestCa ca(caDir.path());
    // The dialog's client trusts the test CA from this variable, read when it is made.
    qputenv("NIMBREL_CA_FILE", QFile::encodeName(ca.caFile()));
    QApplication app(argc, argv);
    QTemporaryDir dir;
    testsupport::TestServer http;
    testsupport::TestServer https(ca);
    for (testsupport::TestServer *server : {&http, &https}) {
        server->serveLarge("/big.bin", Size);
        // Sent as produced, as a real server does.
        server->server().set_tcp_nodelay(true);
    }
    if (!dir.isValid() || !ca.isValid() || !http.start() || !https.start()) {
        std::fprintf(stderr, "set-up failed: %s%s%s\n", qPrintable(ca.error()), qPrintable(http.error()), qPrintable(https.error()));
        return 1;
    }

    Figures plain, secure;
    if (!measure(app, "HTTP", http.url(QStringLiteral("/big.bin")), QString(), dir, plain)
        || !measure(app, "HTTPS", https.url(QStringLiteral("/big.bin")), ca.caFile(), dir, secure))
        return 1;
    row("download dialog vs curl HTTP", plain);
    row("download dialog vs curl HTTPS", secure);
    return 0;
}
