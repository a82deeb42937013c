/*
 * Drives TDownloadForm against local HTTP and HTTPS servers and a hand-scripted raw server, then
 * checks for each scenario the return of Download, GetFailureReason, whether the save file holds
 * the body or is gone, the single error-log line, and the progress signals and labels.
 * initTestCase builds the certificate authorities, every server with its routes, and the raw
 * server's handler once for all tests. init deletes the log and clears the scripted message boxes
 * before each test, so each test reads only its own output. The raw handler records every
 * requested path under a mutex, so tests can count requests, including retries.
 */
#include <updater/CCommonLog.h>
#include <updater/Tdownloadform.h>

#include <platform/Application.h>
#include <platform/ScriptedMessageBox.h>
#include <tests/support/RawServer.h>
#include <tests/support/TestCa.h>
#include <tests/support/TestServer.h>
#include <tests/support/TestSupport.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <openssl/ssl.h>

#include <mutex>

using Nimbrel::TDownloadForm;
using testsupport::RawServer;
using testsupport::TestCa;
using testsupport::TestServer;

namespace {
// 3000 bytes: the size progressIsShown expects to see in workBegan, worked and both labels.
const QByteArray OkBody = QByteArray(3000, 'o');
// Written to the save path before downloads that should fail, so a missing file afterwards proves
// the failure deleted an existing one.
const QByteArray OlderCopy = QByteArray("an older copy");
}

class TestTDownloadForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void dialogBeforeAnyDownload();
    void outcomes_data();
    void outcomes();
    void logLineIsExact();
    void refusedErrorPageIsRequestedOnceByTheRetry();
    void retryAfterARedirectStatus_data();
    void retryAfterARedirectStatus();
    void progressIsShown();
    void progressEventsAreSpacedAndEndWithTheWholeCount();
    void cancelClickDuringTransfer();
    void cancelClickWhileNoDataArrives_data();
    void cancelClickWhileNoDataArrives();
    void completionReason_data();
    void completionReason();
    void redirectRule_data();
    void redirectRule();

private:
    // The directory given to CCommonLog::setDir in initTestCase plus the file name set there; init
    // deletes this file before each test.
    QString logPath() const { return m_dir.filePath(QStringLiteral("log/")) + QStringLiteral("nimbrel_errorlog.txt"); }
    QStringList logLines() const;
    QString savePath() const { return m_dir.filePath(QStringLiteral("save/target.bin")); }
    QString url(const QString &server, const QString &path) const;
    int rawRequestCount(const QByteArray &path);

    // Root for the save, log and CA directories; all of them go when it is destroyed.
    QTemporaryDir m_dir;
    // Installed as the message-box service, so any box the dialog raises is recorded; outcomes
    // expects none.
    platform::ScriptedMessageBox m_boxes;
    std::unique_ptr<TestCa> m_ca;
    std::unique_ptr<TestCa> m_strangerCa;
    std::unique_ptr<TestServer> m_http;
    std::unique_ptr<TestServer> m_https;
    std::unique_ptr<TestServer> m_tls13Only;
    std::unique_ptr<TestServer> m_stranger;
    std::unique_ptr<RawServer> m_raw;
    // The raw server's handler appends to m_rawRequests while test methods count them, so every
    // access holds this lock.
    std::mutex m_rawMutex;
    QList<QByteArray> m_rawRequests; // paths the raw server was asked for
};

void TestTDownloadForm::initTestCase()
{
    // Every later path lives under m_dir, so an invalid directory would make all tests
    // meaningless.
    QVERIFY(m_dir.isValid());
    QDir().mkpath(m_dir.filePath(QStringLiteral("save")));
    platform::setMessageBoxService(&m_boxes);
    auto log = CCommonLog::getInstance();
    log->setFileName(QStringLiteral("nimbrel_errorlog.txt"));
    QVERIFY(log->setDir(m_dir.filePath(QStringLiteral("log/"))));

    // Two separate authorities: only m_ca's file is exported to the client, so m_stranger's
    // certificate comes from a CA the client does not know.
    m_ca = std::make_unique<TestCa>(m_dir.filePath(QStringLiteral("ca")));
    m_strangerCa = std::make_unique<TestCa>(m_dir.filePath(QStringLiteral("stranger")), QStringLiteral("Unknown CA"));
    QVERIFY2(m_ca->isValid() && m_strangerCa->isValid(), qPrintable(m_ca->error() + m_strangerCa->error()));
    // The dialog's client takes the extra CA from the environment.
    qputenv("NIMBREL_CA_FILE", m_ca->caFile().toLocal8Bit());

    m_http = std::make_unique<TestServer>();
    // Same CA for both TLS servers; they differ only in the protocol-version arguments, which the
    // tls13 outcome row expects the client to refuse.
    m_https = std::make_unique<TestServer>(*m_ca, 0, TLS1_2_VERSION);
    m_tls13Only = std::make_unique<TestServer>(*m_ca, TLS1_3_VERSION, 0);
    m_stranger = std::make_unique<TestServer>(*m_strangerCa);
    // Every server gets the same routes, so each scenario can run over plain HTTP, TLS 1.2, TLS
    // 1.3 only or an unknown CA by changing only the server name.
    for (TestServer *server : {m_http.get(), m_https.get(), m_tls13Only.get(), m_stranger.get()}) {
        server->serve("/ok.bin", OkBody);
        server->serve("/nonauthoritative.bin", OkBody, 203);
        server->serve("/missing.bin", QByteArray("<html>gone</html>"), 404, "text/html");
        server->serve("/broken.bin", QByteArray("oops"), 500, "text/plain");
        server->redirect("/chain3", 302, QStringLiteral("/chain2"));
        server->redirect("/chain2", 301, QStringLiteral("/chain1"));
        server->redirect("/chain1", 307, QStringLiteral("/ok.bin"));
        // Leads to a page whose name the redirect rule refuses; /to-error-page-200 below does the
        // same, but its page answers 200.
        server->redirect("/to-error-page", 302, QStringLiteral("/404.htm"));
        server->serve("/404.htm", QByteArray("<html>error page</html>"), 404, "text/html");
        server->redirect("/to-error-page-200", 302, QStringLiteral("/page-404.htm"));
        server->serve("/page-404.htm", QByteArray("error page served as 200"));
        // 512 MiB is large enough that a cancel click lands long before the end; 64 MiB gives the
        // spacing test many progress events.
        server->serveLarge("/large.bin", 512LL * 1024 * 1024);
        server->serveLarge("/sixty-four.bin", 64LL * 1024 * 1024);
        QVERIFY2(server->start(), qPrintable(server->error()));
    }

    // The handler gets the socket and the request head, writes bytes by hand, and returns how the
    // connection ends: a clean close or a reset.
    m_raw = std::make_unique<RawServer>([this](int socket, const QByteArray &head) {
        const QByteArray half(50000, 'h');
        // Skips the four characters of "GET " and keeps everything up to the next space, so "GET
        // /reset HTTP/1.1" yields "/reset", query included.
        const QByteArray path = head.mid(4, head.indexOf(' ', 4) - 4);
        {
            const std::lock_guard<std::mutex> lock(m_rawMutex);
            m_rawRequests << path;
        }
        if (path.startsWith("/status/")) {
            // "/status/NNN": that status with a Location the redirect rule refuses;
            // a 2xx is cut by a reset, the only way it fails.
            const QByteArray status = path.mid(8);
            // Content-Length is 100 for every status, so the body length decides whether the
            // answer is complete.
            const QByteArray answer = "HTTP/1.1 " + status + " Status " + status + "\r\nLocation: /404.htm?from=" + status
                                      + "\r\nContent-Length: 100\r\nConnection: close\r\n\r\n";
            // A 2xx gets only 50 of its 100 announced bytes and then a reset, so it fails on the
            // transfer, not on the status; the 100 ms pause lets those bytes arrive first.
            if (status.startsWith('2')) {
                RawServer::sendAll(socket, answer + half.left(50));
                QThread::msleep(100);
                return RawServer::End::Reset;
            }
            // Any other status gets its whole body and a clean close, so the status alone is what
            // fails the download.
            RawServer::sendAll(socket, answer + QByteArray(100, 'r'));
            return RawServer::End::Close;
        }
        // The target of every /status Location; answering 404 with an empty body makes each retry
        // end with the status line the test expects in the log.
        if (path.startsWith("/404.htm")) {
            RawServer::sendAll(socket, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return RawServer::End::Close;
        }
        if (path.startsWith("/chunked")) {
            const QByteArray chunk(50000, 'c');
            QByteArray answer = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
            // c350 is 50000 in hex, the chunk's length, followed by the zero-size last chunk, so
            // only this case ends the body properly.
            if (path == "/chunked-whole")
                answer += "c350\r\n" + chunk + "\r\n0\r\n\r\n";
            else if (path == "/chunked-mid-chunk")
                answer += "186a0\r\n" + chunk; // 100000 announced, half sent
            else
                answer += "c350\r\n" + chunk + "\r\n"; // no zero-size last chunk
            RawServer::sendAll(socket, answer);
            return RawServer::End::Close;
        }
        // Both announce 100000 bytes and send 50000 before a clean close; only the status differs,
        // which is what separates reason 1 from reason 2 in outcomes.
        if (path == "/short206" || path == "/short200") {
            const QByteArray status = path == "/short206" ? "206 Partial Content" : "200 OK";
            RawServer::sendAll(socket, "HTTP/1.1 " + status + "\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n" + half);
            return RawServer::End::Close;
        }
        if (path == "/hold") {
            // Sends nothing at all, so only the client's time-out or a cancel can end the request.
            m_raw->waitForRelease(10000); // not even a status line
            return RawServer::End::Close;
        }
        // /reset, /stall and any other path share this start: a 200 announcing 100000 bytes with
        // only half of them sent.
        RawServer::sendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + half);
        if (path == "/reset") {
            // Waiting until the client has the first half makes the failure a reset during the
            // body, not a refused request.
            RawServer::waitUntilReceived(socket); // the client has the part before the reset
            return RawServer::End::Reset;
        }
        // Keeps the connection open and silent after the half body, which the read time-out or a
        // cancel click has to end.
        m_raw->waitForRelease(10000); // "/stall"
        return RawServer::End::Close;
    });
    QVERIFY(m_raw->isListening());
}

void TestTDownloadForm::cleanupTestCase()
{
    // The handler captures this and m_raw, so the raw server is destroyed while the test object is
    // still whole.
    m_raw.reset();
    platform::setMessageBoxService(nullptr);
}

void TestTDownloadForm::init()
{
    // Tests that expect no log line depend on the file being absent, since logLines returns an
    // empty list when it cannot open the file.
    QFile::remove(logPath());
    m_boxes.clear();
}

QStringList TestTDownloadForm::logLines() const
{
    QFile file(logPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The log ends each line with CRLF; the final CRLF leaves an empty last element, which is
    // dropped so a single entry gives size 1.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Maps a row's server name to its base URL; any unknown name falls back to the plain HTTP server.
QString TestTDownloadForm::url(const QString &server, const QString &path) const
{
    if (server == QLatin1String("raw"))
        return m_raw->url(path);
    if (server == QLatin1String("https"))
        return m_https->url(path);
    if (server == QLatin1String("tls13"))
        return m_tls13Only->url(path);
    if (server == QLatin1String("stranger"))
        return m_stranger->url(path);
    return m_http->url(path);
}

void TestTDownloadForm::dialogBeforeAnyDownload()
{
    TDownloadForm form(nullptr);
    QCOMPARE(form.GetFailureReason(), 0);
    QCOMPARE(form.windowTitle(), QStringLiteral("ダウンロード中..."));
    QCOMPARE(form.Label1->text(), QStringLiteral("ダウンロード中..."));
    QCOMPARE(form.ButtonCancel->text(), QStringLiteral("キャンセル"));
    // The test checks the dialog's exact size, and checks that it stays hidden until SetVisible.
    QCOMPARE(form.size(), QSize(332, 156));
    QVERIFY(!form.isVisible());
    QCOMPARE(form.ProgressBar->maximum(), 100);
    // The progress line reads: total 中 so far 完了.
    QCOMPARE(form.Label3->text(), QStringLiteral("中"));
    QCOMPARE(form.Label5->text(), QStringLiteral("完了"));
    // Checks left-to-right order only: LabelCompleted, Label3, LabelTotal, Label5.
    QVERIFY(form.LabelCompleted->x() < form.Label3->x());
    QVERIFY(form.Label3->x() < form.LabelTotal->x());
    QVERIFY(form.LabelTotal->x() < form.Label5->x());
}

void TestTDownloadForm::outcomes_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("reason");
    // Empty means the log file must be absent or hold no lines; otherwise exactly one line that
    // contains this text, in any case.
    QTest::addColumn<QString>("logPart"); // empty: no log line
    QTest::addColumn<QByteArray>("body"); // empty: no file

    QTest::newRow("200 written") << "http" << "/ok.bin" << true << 0 << "" << OkBody;
    QTest::newRow("203 with its full body written") << "http" << "/nonauthoritative.bin" << true << 0 << "" << OkBody;
    // A 200 cut short by a clean close is a failed GET, logged with what came.
    const QString cutOfSize = QStringLiteral("is Transfer cut short: the server closed the connection after 50000 of 100000 bytes");
    const QString cut = QStringLiteral("is Transfer cut short: the server closed the connection after 50000 bytes");
    // A 206 cut short gives reason 1 and no log line, where the same cut on a 200 gives reason 2
    // with a log line.
    QTest::newRow("206 cut short by a clean close: incomplete, not logged") << "raw" << "/short206" << false << 1 << "" << QByteArray();
    QTest::newRow("200 cut short by a clean close fails") << "raw" << "/short200" << false << 2 << cutOfSize << QByteArray();
    QTest::newRow("chunked 200 with its last chunk written") << "raw" << "/chunked-whole" << true << 0 << "" << QByteArray(50000, 'c');
    QTest::newRow("chunked 200 cut inside a chunk fails") << "raw" << "/chunked-mid-chunk" << false << 2 << cut << QByteArray();
    QTest::newRow("chunked 200 cut before its last chunk fails") << "raw" << "/chunked-no-last-chunk" << false << 2 << cut << QByteArray();
    QTest::newRow("404 fails with the status line logged") << "http" << "/missing.bin" << false << 2 << "is HTTP/1.1 404 Not Found" << QByteArray();
    QTest::newRow("500 fails") << "http" << "/broken.bin" << false << 2 << "is HTTP/1.1 500 Internal Server Error" << QByteArray();
    QTest::newRow("302, 301, 307 chain followed") << "http" << "/chain3" << true << 0 << "" << OkBody;
    QTest::newRow("refused error page, retry gets its 404") << "http" << "/to-error-page" << false << 2 << "is HTTP/1.1 404 Not Found" << QByteArray();
    // The page behind the refused redirect answers 200, yet the download still fails; the test
    // expects the logged status to be that of the 302.
    QTest::newRow("refused error page, retry gets a 200 page: still an error page") << "http" << "/to-error-page-200" << false << 2
                                                                                    << "is HTTP/1.1 302 Found" << QByteArray();
    QTest::newRow("reset mid-transfer") << "raw" << "/reset" << false << 2 << "Recv failure" << QByteArray();
    // Ended by the read time-out (1000 ms), not the connect one (2000 ms).
    QTest::newRow("stall past the read time-out") << "raw" << "/stall" << false << 2 << "Read timed out: no data for 1000 ms" << QByteArray();
    QTest::newRow("https 200 through TLS 1.2") << "https" << "/ok.bin" << true << 0 << "" << OkBody;
    QTest::newRow("https redirect chain") << "https" << "/chain3" << true << 0 << "" << OkBody;
    QTest::newRow("https TLS 1.3-only server refused") << "tls13" << "/ok.bin" << false << 2 << "SSL" << QByteArray();
    QTest::newRow("https certificate of an unknown CA refused") << "stranger" << "/ok.bin" << false << 2 << "certificate" << QByteArray();
}

void TestTDownloadForm::outcomes()
{
    QFETCH(QString, server);
    QFETCH(QString, path);
    QFETCH(bool, result);
    QFETCH(int, reason);
    QFETCH(QString, logPart);
    QFETCH(QByteArray, body);

    // Every row starts with the older copy in place, so both the "no file" check and the "body
    // written" check prove that the dialog replaced or removed it.
    testsupport::writeFile(savePath(), OlderCopy);
    const QString requested = url(server, path);
    TDownloadForm form(nullptr);
    form.SetTimeouts(2000, 1000);
    form.SetDownloadSaveFile(savePath());
    form.SetVisible(false);

    // The dialog stays hidden, so these rows exercise the download logic without waiting for a
    // window.
    QCOMPARE(form.Download(requested), result);
    QCOMPARE(form.GetFailureReason(), reason);
    // An empty expected body stands for "no file", so a success that wrote nothing could not be
    // checked with this table.
    if (body.isEmpty()) {
        QVERIFY2(!QFile::exists(savePath()), "a failed download leaves no file, not even an older one");
    } else {
        QCOMPARE(testsupport::readFile(savePath()), body);
    }

    const QStringList lines = logLines();
    if (logPart.isEmpty()) {
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(u'\n')));
    } else {
        QCOMPARE(lines.size(), 1);
        const QString expectedStart = QStringLiteral("] TDownloadForm::Download() -> ") + requested + QStringLiteral(" is ");
        // Skips the twenty characters "[yyyy/MM/dd HH:mm:ss" so the check starts at the closing
        // bracket that follows the timestamp.
        QVERIFY2(lines.first().mid(20).startsWith(expectedStart), qPrintable(lines.first()));
        QVERIFY2(lines.first().contains(logPart, Qt::CaseInsensitive), qPrintable(lines.first()));
    }
    // No outcome, failed or not, may raise a message box.
    QCOMPARE(m_boxes.count(), 0);
}

void TestTDownloadForm::logLineIsExact()
{
    const QString requested = m_http->url(QStringLiteral("/missing.bin"));
    // The timestamp is taken at some moment between these two readings, which may fall on either
    // side of a second boundary, so both renderings are accepted.
    const QDateTime before = QDateTime::currentDateTime();
    TDownloadForm form(nullptr);
    form.SetDownloadSaveFile(savePath());
    QVERIFY(!form.Download(requested));
    const QDateTime after = QDateTime::currentDateTime();

    const QString tail = QStringLiteral(" TDownloadForm::Download() -> ") + requested + QStringLiteral(" is HTTP/1.1 404 Not Found\r\n");
    const QByteArray bytes = testsupport::readFile(logPath());
    QStringList expected;
    for (const QDateTime &at : {before, after})
        expected << at.toString(QStringLiteral("[yyyy/MM/dd HH:mm:ss]")) + tail;
    // The whole file must equal one line exactly: timestamp, URL, status line and CRLF, with
    // nothing before or after.
    QVERIFY2(expected.contains(QString::fromUtf8(bytes)), bytes.constData());
}

void TestTDownloadForm::refusedErrorPageIsRequestedOnceByTheRetry()
{
    // Server request counts add up across tests, so the test compares against counts read before
    // its download.
    const int pageRequests = m_http->requestCount(QStringLiteral("/404.htm"));
    const int redirectRequests = m_http->requestCount(QStringLiteral("/to-error-page"));
    TDownloadForm form(nullptr);
    form.SetDownloadSaveFile(savePath());
    QVERIFY(!form.Download(m_http->url(QStringLiteral("/to-error-page"))));
    QCOMPARE(m_http->requestCount(QStringLiteral("/to-error-page")), redirectRequests + 1);
    // The refused error page is still requested exactly once, by the single retry.
    QCOMPARE(m_http->requestCount(QStringLiteral("/404.htm")), pageRequests + 1);
    // The log names the URL given to Download, not the page the retry asked for.
    QCOMPARE(logLines().size(), 1);
    QVERIFY(logLines().first().contains(QStringLiteral("-> ") + m_http->url(QStringLiteral("/to-error-page")) + QStringLiteral(" is ")));
}

int TestTDownloadForm::rawRequestCount(const QByteArray &path)
{
    const std::lock_guard<std::mutex> lock(m_rawMutex);
    // The count matches the whole stored path, query included, such as "/404.htm?from=301".
    return int(m_rawRequests.count(path));
}

void TestTDownloadForm::retryAfterARedirectStatus_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("retried");
    QTest::addColumn<QString>("logged"); // the message of the error that ends the download
    const QString retryError = QStringLiteral("HTTP/1.1 404 Not Found");
    QTest::newRow("299 cut by a reset: no retry") << 299 << false << QStringLiteral("Recv failure");
    // Every status from 300 to 308 is expected to trigger one retry with its Location, which then
    // ends with the 404 retryError.
    for (int status = 300; status <= 308; ++status)
        QTest::addRow("%d: one retry with its Location", status) << status << true << retryError;
    // 309 is outside the retried range, so its own status line is what gets logged.
    QTest::newRow("309: no retry") << 309 << false << QStringLiteral("HTTP/1.1 309 Status 309");
}

void TestTDownloadForm::retryAfterARedirectStatus()
{
    // A GET that fails on a status from 300 to 308 gets one more GET, of that
    // answer's Location; any other failure ends the download at once.
    QFETCH(int, status);
    QFETCH(bool, retried);
    QFETCH(QString, logged);
    const QByteArray path = "/status/" + QByteArray::number(status);
    const QByteArray location = "/404.htm?from=" + QByteArray::number(status);
    // Read before the download because m_rawRequests keeps every request since the server started.
    const int asked = rawRequestCount(path);
    const int retries = rawRequestCount(location);
    testsupport::writeFile(savePath(), OlderCopy);
    TDownloadForm form(nullptr);
    form.SetDownloadSaveFile(savePath());

    // Each status fails: a 2xx by the reset, the others by the status itself or by the 404 of the
    // retry.
    QVERIFY(!form.Download(m_raw->url(QString::fromLatin1(path))));
    QCOMPARE(form.GetFailureReason(), 2);
    QVERIFY(!QFile::exists(savePath()));
    QCOMPARE(rawRequestCount(path), asked + 1);
    QCOMPARE(rawRequestCount(location), retries + (retried ? 1 : 0));
    // One line, naming the URL given to Download and the last error.
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QStringLiteral("-> ") + m_raw->url(QString::fromLatin1(path)) + QStringLiteral(" is ")),
             qPrintable(lines.first()));
    QVERIFY2(lines.first().contains(logged), qPrintable(lines.first()));
}

void TestTDownloadForm::progressIsShown()
{
    TDownloadForm form(nullptr);
    QSignalSpy began(&form, &TDownloadForm::workBegan);
    QSignalSpy worked(&form, &TDownloadForm::worked);
    form.SetDownloadSaveFile(savePath());
    form.SetVisible(true);
    // Progress is checked on a shown window, so the labels and bar are the ones a user would see.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.Download(m_http->url(QStringLiteral("/ok.bin"))));
    QCOMPARE(began.size(), 1);
    // workBegan carries the announced size, which equals OkBody's 3000 bytes; the last worked
    // carries the same count once the body is whole.
    QCOMPARE(began.first().first().toLongLong(), 3000);
    QVERIFY(worked.size() >= 1);
    QCOMPARE(worked.last().first().toLongLong(), 3000);
    QCOMPARE(form.LabelCompleted->text(), QStringLiteral("3000"));
    QCOMPARE(form.LabelTotal->text(), QStringLiteral("3000"));
    QCOMPARE(form.ProgressBar->maximum(), 3000);
    QCOMPARE(form.ProgressBar->value(), 3000);
}

void TestTDownloadForm::progressEventsAreSpacedAndEndWithTheWholeCount()
{
    // Every progress event pumps the GUI's messages: one per block of a fast
    // transfer would make that, not the network, the limit. Events come at
    // most every few milliseconds, and the last one has the whole count.
    const qint64 size = 64LL * 1024 * 1024;
    // Each gap between consecutive events, except the one before the final event, must be at least
    // this many milliseconds.
    constexpr qint64 MinimumGapMs = 10;
    TDownloadForm form(nullptr);
    QList<qint64> counts;
    QList<qint64> times;
    QElapsedTimer clock;
    clock.start();
    // Records every event's count with its time in nanoseconds since the clock started.
    connect(&form, &TDownloadForm::worked, this, [&](qint64 count) {
        counts << count;
        times << clock.nsecsElapsed();
    });
    form.SetDownloadSaveFile(savePath());
    QVERIFY(form.Download(m_http->url(QStringLiteral("/sixty-four.bin"))));
    QCOMPARE(QFileInfo(savePath()).size(), size);

    QVERIFY(!counts.isEmpty());
    QCOMPARE(counts.last(), size);
    QCOMPARE(form.LabelTotal->text(), QString::number(size));
    // Counts must rise strictly, so no event repeats a count already reported.
    for (qsizetype i = 1; i < counts.size(); ++i)
        QVERIFY(counts.at(i) > counts.at(i - 1));
    // The last event comes when the body ends, whenever that is; the others are spaced.
    for (qsizetype i = 1; i + 1 < times.size(); ++i) {
        // Nanoseconds to whole milliseconds, rounded down: a gap of 9,999,999 ns counts as 9 ms
        // and fails.
        const qint64 gapMs = (times.at(i) - times.at(i - 1)) / 1000000;
        QVERIFY2(gapMs >= MinimumGapMs, qPrintable(QStringLiteral("event %1 of %2 came %3 ms after the one before")
                                                       .arg(i + 1).arg(times.size()).arg(gapMs)));
    }
}

void TestTDownloadForm::cancelClickDuringTransfer()
{
    testsupport::writeFile(savePath(), OlderCopy);
    TDownloadForm form(nullptr);
    QSignalSpy clicked(form.ButtonCancel, &QPushButton::clicked);
    QSignalSpy worked(&form, &TDownloadForm::worked);
    bool clickQueued = false;
    // The click arrives as a user's would: queued, and delivered while the
    // progress handler pumps the messages.
    connect(&form, &TDownloadForm::worked, this, [&] {
        if (!clickQueued) {
            clickQueued = true;
            // A zero-delay timer delivers the click only when the event loop runs, which happens
            // while the dialog handles progress.
            QTimer::singleShot(0, &form, [&] { QTest::mouseClick(form.ButtonCancel, Qt::LeftButton); });
        }
    });
    form.SetDownloadSaveFile(savePath());
    form.SetVisible(true);
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // 512 MiB cannot finish before the queued click, so the cancel ends the download.
    QVERIFY(!form.Download(m_http->url(QStringLiteral("/large.bin"))));
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(form.GetFailureReason(), 2);
    // The last count stays below the full size, showing the transfer stopped early rather than
    // finishing.
    QVERIFY(worked.last().first().toLongLong() < 512LL * 1024 * 1024);
    QVERIFY(!QFile::exists(savePath()));
    QCOMPARE(logLines().size(), 1);
    QVERIFY2(logLines().first().contains(QStringLiteral("cancelled")), qPrintable(logLines().first()));
}

void TestTDownloadForm::cancelClickWhileNoDataArrives_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("shown"); // the bytes so far, as the dialog shows them at the click
    QTest::addColumn<QString>("how");   // "click"; "Escape, then click": Escape changes nothing; "close": the window's close
    QTest::newRow("before the status line") << "/hold" << "" << "click";
    QTest::newRow("stalled mid-body") << "/stall" << "50000" << "click";
    QTest::newRow("Escape leaves it shown, then the click") << "/stall" << "50000" << "Escape, then click";
    QTest::newRow("closing the window cancels like the click") << "/hold" << "" << "close";
}

void TestTDownloadForm::cancelClickWhileNoDataArrives()
{
    // The click comes while the server is silent: it must end the download
    // then, not wait for data or for the read time-out.
    QFETCH(QString, path);
    QFETCH(QString, shown);
    QFETCH(QString, how);
    testsupport::writeFile(savePath(), OlderCopy);
    TDownloadForm form(nullptr);
    // A 5000 ms read time-out, well past the 500 ms click, so only the cancel can end the download
    // when the test expects.
    form.SetTimeouts(2000, 5000);
    QSignalSpy clicked(form.ButtonCancel, &QPushButton::clicked);
    form.SetDownloadSaveFile(savePath());
    form.SetVisible(true);
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Queued like a user's click; only a dialog that pumps its messages gets it.
    QString shownAtClick = QStringLiteral("no click");
    bool shownAfterEscape = false;
    // Fires 500 ms into the download; reaching this callback at all requires Download to run the
    // event loop while it waits.
    QTimer::singleShot(500, &form, [&] {
        // LabelTotal holds the bytes received so far: empty before any status line, "50000" once
        // the stalled half body has come.
        shownAtClick = form.LabelTotal->text();
        if (how == QLatin1String("close")) {
            // As the window manager's close arrives: through the window.
            form.windowHandle()->close();
            return;
        }
        if (how.startsWith(QLatin1String("Escape"))) {
            QTest::keyClick(&form, Qt::Key_Escape);
            // Read straight after Escape, before the click, to show that Escape alone did not hide
            // the dialog.
            shownAfterEscape = form.isVisible();
        }
        QTest::mouseClick(form.ButtonCancel, Qt::LeftButton);
    });

    QVERIFY(!form.Download(m_raw->url(path)));
    // A close never touches the button, so no click is recorded for that row.
    QCOMPARE(clicked.size(), how == QLatin1String("close") ? 0 : 1);
    QCOMPARE(shownAtClick, shown);
    if (how.startsWith(QLatin1String("Escape")))
        QVERIFY2(shownAfterEscape, "Escape hid the dialog");
    // Cancelled, the dialog stays on screen until its caller frees it.
    QVERIFY(form.isVisible());
    QCOMPARE(form.GetFailureReason(), 2);
    QVERIFY(!QFile::exists(savePath()));
    QCOMPARE(logLines().size(), 1);
    QVERIFY2(logLines().first().contains(QStringLiteral(" is Request cancelled")), qPrintable(logLines().first()));
}

void TestTDownloadForm::completionReason_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("truncated");
    QTest::addColumn<qint64>("announced");
    QTest::addColumn<qint64>("received");
    QTest::addColumn<int>("reason");

    QTest::newRow("200 complete") << 200 << false << qint64(3000) << qint64(3000) << 0;
    QTest::newRow("200 without an announced size") << 200 << false << qint64(0) << qint64(10) << 0;
    QTest::newRow("200 cut short of its size") << 200 << true << qint64(3000) << qint64(2999) << 1;
    QTest::newRow("200 cut short without an announced size") << 200 << true << qint64(0) << qint64(10) << 1;
    QTest::newRow("203 complete") << 203 << false << qint64(3000) << qint64(3000) << 0;
    QTest::newRow("203 short of its size by the bar") << 203 << false << qint64(3000) << qint64(1) << 1;
    QTest::newRow("203 cut short, bar full") << 203 << true << qint64(0) << qint64(10) << 1;
    QTest::newRow("204 with nothing announced") << 204 << false << qint64(0) << qint64(0) << 0;
    QTest::newRow("206 without an announced size") << 206 << false << qint64(0) << qint64(500) << 0;
    QTest::newRow("beyond 2 GiB, complete") << 203 << false << qint64(5) * 1024 * 1024 * 1024 << qint64(5) * 1024 * 1024 * 1024 << 0;
}

void TestTDownloadForm::completionReason()
{
    QFETCH(int, status);
    QFETCH(bool, truncated);
    QFETCH(qint64, announced);
    QFETCH(qint64, received);
    QFETCH(int, reason);

    // The bar as the progress handlers leave it.
    TDownloadForm::Progress bar;
    bar.setMaximum(announced);
    // The position first goes past received and then back, so the value CompletionReason sees is
    // the last one set, received.
    bar.setPosition(received * 2);
    bar.setPosition(received);
    // Rows with a truncated transfer or with fewer bytes than announced expect reason 1; complete
    // rows, including one beyond 2 GiB, expect 0.
    QCOMPARE(TDownloadForm::CompletionReason(status, truncated, bar), reason);
}

void TestTDownloadForm::redirectRule_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("followed");
    QTest::newRow("ordinary target") << "http://127.0.0.1/dif/product/setup.exe" << true;
    QTest::newRow("error page") << "http://127.0.0.1/404.htm" << false;
    QTest::newRow("error page with a query") << "http://127.0.0.1/err/404.html?from=x" << false;
    QTest::newRow("upper-case name is no match") << "http://127.0.0.1/404.HTM" << true;
}

void TestTDownloadForm::redirectRule()
{
    QFETCH(QString, target);
    QFETCH(bool, followed);
    TDownloadForm form(nullptr);
    QString dest = target;
    QString method = QStringLiteral("GET");
    int count = 1;
    // Starts at the opposite of the expected result, so the comparison below shows that the call
    // itself wrote handled.
    bool handled = !followed;
    // The handler may set handled but must leave the destination as it was; the rows show that a
    // refused name matches only in lower case and may carry a query.
    form.IdHTTPDownloadRedirect(&form, dest, count, handled, method);
    QCOMPARE(handled, followed);
    QCOMPARE(dest, target);
    // The main form's header client asks the same rule.
    QCOMPARE(Nimbrel::RedirectAllowed(target), followed);
}

// Generates the main function that creates the application object and runs every private slot in
// this class as a test.
QTEST_MAIN(TestTDownloadForm)
#include "tst_tdownloadform.moc"
