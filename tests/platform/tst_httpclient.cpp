/*
 * Tests platform::HttpClient against servers on this machine. A library-based TestServer gives
 * ordinary HTTP and HTTPS answers, and a RawServer handler writes hand-made bytes straight to the
 * socket to produce broken transfers. initTestCase builds two CAs and both shared servers once;
 * each test then makes its own client, points it at a shared server or one of its own, and checks
 * response codes, EHttpError messages, the bytes written to a QBuffer and the requests the server
 * recorded. Tests that need another /etc/hosts, locale or system CA folder run one test function
 * of this same program again in a mount namespace of its own, steered by environment variables
 * that the inner run checks first.
 */
#include <platform/HttpClient.h>
#include <tests/support/RawServer.h>
#include <tests/support/TestCa.h>
#include <tests/support/TestServer.h>
#include <tests/support/TestSupport.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <mutex>

using platform::EHttpError;
using platform::HttpClient;
using testsupport::RawServer;
using testsupport::TestCa;
using testsupport::TestServer;

// Lets TestCa::Server serve as a column type in QTest data tables, as
// serverTrustedAsRequestsTrustIt_data uses it.
Q_DECLARE_METATYPE(TestCa::Server)

class TestHttpClient : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Run once before the first and after the last test. The shared servers live across all tests,
    // so their recorded requests pile up, and tests compare counts taken before and after.
    void initTestCase();
    void cleanupTestCase();

    void sendsAcceptUserAgentAndCookiesAcrossRedirects();
    void redirects_data();
    void redirects();
    void errorStatusThrowsWithStatusLineAndWritesNoBody();
    void headReportsStatusLine_data();
    void headReportsStatusLine();
    void tls_data();
    void tls();
    void caFileFromEnvironment();
    void systemCasTrusted();
    void certificateForAnotherHostRefused();
    void serverTrustedAsRequestsTrustIt_data();
    void serverTrustedAsRequestsTrustIt();
    void cancelFromProgressHandler();
    void cancelFromIdleHandler_data();
    void cancelFromIdleHandler();
    void brokenTransfers_data();
    void brokenTransfers();
    void slowConnectLeavesTheReadTimeOutWhole();
    void connectionRefusedSaysSo();
    void addressWithoutHttpSchemeIsRefused_data();
    void addressWithoutHttpSchemeIsRefused();
    void encodeUrl_data();
    void encodeUrl();
    void requestsWithBlanks_data();
    void requestsWithBlanks();
    void lastCountIsReportedAfterTheInterval();

private:
    // Holds the CA files and the copied system CA folder; it is removed with the test object.
    QTemporaryDir m_dir;
    // The CA that clients are told to trust, so servers whose certificates it signed are expected
    // to be accepted.
    std::unique_ptr<TestCa> m_ca;
    // A CA that no client is given; it signs the certificates of the unknown-CA cases and serves
    // as the wrong CA file.
    std::unique_ptr<TestCa> m_strangerCa;
    // Shared plain-HTTP server with fixed files, redirect chains and a cookie-setting login; it
    // records every request it receives.
    std::unique_ptr<TestServer> m_http;
    // Shared raw server whose answer depends only on the request line it receives.
    std::unique_ptr<RawServer> m_raw;
};

void TestHttpClient::initTestCase()
{
    // The CAs write their files into this folder, so it has to exist first.
    QVERIFY(m_dir.isValid());
    m_ca = std::make_unique<TestCa>(m_dir.filePath(QStringLiteral("ca")));
    QVERIFY2(m_ca->isValid(), qPrintable(m_ca->error()));
    // A second CA with its own name, so its certificates can never chain to m_ca.
    m_strangerCa = std::make_unique<TestCa>(m_dir.filePath(QStringLiteral("stranger")), QStringLiteral("Unknown CA"));
    QVERIFY2(m_strangerCa->isValid(), qPrintable(m_strangerCa->error()));

    m_http = std::make_unique<TestServer>();
    // 100000 bytes: the redirect, cookie and cancel tests all compare against this size.
    m_http->serve("/file.bin", QByteArray(100000, 'x'));
    m_http->serve("/missing.bin", QByteArray("<html>not here</html>"), 404, "text/html");
    m_http->serve("/404.htm", QByteArray("<html>error page</html>"), 404, "text/html");
    // Builds a chain in which /hopN redirects to /hop(N-1) and /hop1 redirects to /file.bin. For
    // example, /hop3 goes to /hop2, then /hop1, then /file.bin, which is three redirects, so /hopN
    // always takes N redirects.
    for (int hop = 1; hop <= 20; ++hop) {
        const QString next = hop == 1 ? QStringLiteral("/file.bin") : QStringLiteral("/hop%1").arg(hop - 1);
        m_http->redirect(QStringLiteral("/hop%1").arg(hop).toStdString(), 302, next);
    }
    m_http->redirect("/moved", 301, QStringLiteral("/file.bin"));
    m_http->redirect("/to-error-page", 302, QStringLiteral("/404.htm"));
    // The path holds literal blanks; requestsWithBlanks checks that blank, escaped and redirected
    // requests all reach this one path.
    m_http->serve("/p 2/Set up_9_1.exe", QByteArray(1000, 'b'));
    m_http->redirect("/to-blank", 302, QStringLiteral("/p 2/Set up_9_1.exe"));
    // The Location value is already percent-encoded, so the client must not encode it a second
    // time.
    m_http->redirect("/to-escaped", 302, QStringLiteral("/p%202/Set%20up_9_1.exe"));
    // A handler of its own, because the redirect must also set a cookie; the cookie test then
    // looks for it on the follow-up request.
    m_http->server().Get("/login", [](const httplib::Request &, httplib::Response &res) {
        res.status = 302;
        res.set_header("Set-Cookie", "session=abc123; Path=/");
        res.set_header("Location", "/file.bin");
    });
    QVERIFY2(m_http->start(), qPrintable(m_http->error()));

    // The handler receives the socket and the request head, picks its answer by the request line,
    // and tells the server whether to close or reset. The trailing blank in each prefix makes the
    // match an exact path, so /chunked-whole cannot match a longer path.
    m_raw = std::make_unique<RawServer>([this](int socket, const QByteArray &head) {
        // Every raw answer carries this same 50000-byte body, which is why brokenTransfers expects
        // exactly 50000 bytes written and a last count of 50000 in every row.
        const QByteArray body(50000, 'r');
        if (head.startsWith("GET /short ")) {
            // Announces 100000 bytes but sends 50000 and then closes normally, so the body is
            // short without any socket error.
            RawServer::sendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n" + body);
            return RawServer::End::Close;
        }
        // Chunked answers: whole, cut in the middle of a chunk, and cut after a
        // whole chunk but before the last (zero-size) one.
        const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        // A chunk-size line, the body, the chunk's CRLF and then the zero-size last chunk: a
        // complete chunked body.
        if (head.startsWith("GET /chunked-whole ")) {
            RawServer::sendAll(socket, chunked + "c350\r\n" + body + "\r\n0\r\n\r\n");
            return RawServer::End::Close;
        }
        if (head.startsWith("GET /chunked-mid-chunk ")) {
            // After the chunk-size line come the body bytes alone, with no chunk-ending CRLF and
            // no last chunk, before the close.
            RawServer::sendAll(socket, chunked + "186a0\r\n" + body);
            return RawServer::End::Close;
        }
        if (head.startsWith("GET /chunked-no-last-chunk ")) {
            // The chunk ends properly, but the zero-size chunk that marks the end of the body
            // never comes.
            RawServer::sendAll(socket, chunked + "c350\r\n" + body + "\r\n");
            return RawServer::End::Close;
        }
        if (head.startsWith("GET /reset ")) {
            // There is no Connection: close here; the server waits until the client has the bytes,
            // so the client holds 50000 bytes when the reset arrives.
            RawServer::sendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + body);
            RawServer::waitUntilReceived(socket); // the client has the part before the reset
            return RawServer::End::Reset;
        }
        // /stall: a part of the body, then silence.
        RawServer::sendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + body);
        // Keeps the socket open and silent for up to 10 s; brokenTransfers sets a 1 s read
        // time-out, so the client must give up well before this ends.
        m_raw->waitForRelease(10000);
        return RawServer::End::Close;
    });
    QVERIFY(m_raw->isListening());
}

void TestHttpClient::cleanupTestCase()
{
    // The raw server is stopped before the HTTP server, and both are stopped here rather than when
    // the test object is destroyed.
    m_raw.reset();
    m_http.reset();
}

void TestHttpClient::sendsAcceptUserAgentAndCookiesAcrossRedirects()
{
    HttpClient client;
    // Both values are set once on the client; the request checked below is the last hop, so they
    // must survive the redirect.
    client.setAccept(QStringLiteral("text/html,*/*;q=0.8"));
    client.setUserAgent(QStringLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    // /login answers 302 with Set-Cookie and a Location of /file.bin, so the whole body arrives
    // only if the redirect was followed.
    client.get(m_http->url(QStringLiteral("/login")), out);
    QCOMPARE(out.data().size(), 100000);

    const QList<TestServer::Request> requests = m_http->requests();
    // The shared server's record also holds requests from earlier tests, so only a lower bound is
    // checked here and only the last request is examined.
    QVERIFY(requests.size() >= 2);
    const TestServer::Request &last = requests.last();
    QCOMPARE(last.path, QStringLiteral("/file.bin"));
    QCOMPARE(last.headers.value(QStringLiteral("accept")), QStringLiteral("text/html,*/*;q=0.8"));
    QCOMPARE(last.headers.value(QStringLiteral("user-agent")), QStringLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    // Only the cookie's name=value reaches the request header; the Path attribute from Set-Cookie
    // does not.
    QCOMPARE(last.headers.value(QStringLiteral("cookie")), QStringLiteral("session=abc123"));
}

void TestHttpClient::redirects_data()
{
    // refuseErrorPage makes the handler refuse any target naming 404.htm. redirectsAsked counts
    // the handler calls, and lastStatus and lastLocation give the client's state once get returns
    // or throws.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("refuseErrorPage");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<int>("redirectsAsked");
    QTest::addColumn<int>("lastStatus");
    QTest::addColumn<QString>("lastLocation");

    QTest::newRow("relative 301 followed, location made absolute by the hop") << "/moved" << true << true << 1 << 200 << "";
    QTest::newRow("chain of 15 followed") << "/hop15" << true << true << 15 << 200 << "";
    // /hop16 needs 16 redirects. The handler is asked 15 times, and after the 15th hop the client
    // stands at /hop1, whose 302 points at /file.bin. The 16th redirect is not followed, so the
    // status stays 302 with that location.
    QTest::newRow("chain of 16 is one too many") << "/hop16" << true << false << 15 << 302 << "/file.bin";
    // The handler returns false for /404.htm, so get throws while the 302 and its absolute
    // Location stay on the client.
    QTest::newRow("error page refused, status and location kept") << "/to-error-page" << true << false << 1 << 302 << "/404.htm";
    // The redirect is followed and the 404 it reaches throws; after a 404 there is no location.
    QTest::newRow("error page accepted ends with its 404") << "/to-error-page" << false << false << 1 << 404 << "";
}

void TestHttpClient::redirects()
{
    QFETCH(QString, path);
    QFETCH(bool, refuseErrorPage);
    QFETCH(bool, succeeds);
    QFETCH(int, redirectsAsked);
    QFETCH(int, lastStatus);
    QFETCH(QString, lastLocation);

    HttpClient client;
    int asked = 0;
    // The count passed in must equal the number of calls so far, so counts start at 1 and go up by
    // one for each redirect.
    client.setRedirectHandler([&](const QString &target, int count) {
        ++asked;
        // QCOMPARE ends its function with a plain return on failure, which would not compile in
        // this bool-returning handler; the void lambda gives it a function of its own.
        [&] { QCOMPARE(count, asked); }();
        // A target is refused only when the row asks for it and the target names the error page.
        return !(refuseErrorPage && target.contains(QStringLiteral("404.htm")));
    });
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    bool threw = false;
    try {
        client.get(m_http->url(path), out);
    } catch (const EHttpError &) {
        threw = true;
    }
    QCOMPARE(!threw, succeeds);
    QCOMPARE(asked, redirectsAsked);
    QCOMPARE(client.responseCode(), lastStatus);
    // An empty column means no location at all; otherwise the expected location is the absolute
    // URL built on the server's address.
    QCOMPARE(client.location(), lastLocation.isEmpty() ? QString() : m_http->url(lastLocation));
    // On failure no bytes at all reach the output, not even the body of an error page.
    QCOMPARE(out.data().size(), succeeds ? 100000 : 0);
}

void TestHttpClient::errorStatusThrowsWithStatusLineAndWritesNoBody()
{
    HttpClient client;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    try {
        client.get(m_http->url(QStringLiteral("/missing.bin")), out);
        QFAIL("a 404 must throw");
    } catch (const EHttpError &error) {
        // The message is exactly the server's status line, with nothing added.
        QCOMPARE(error.message(), QStringLiteral("HTTP/1.1 404 Not Found"));
    }
    QCOMPARE(client.responseCode(), 404);
    // The 404 body that the server sends is never written to the output.
    QVERIFY(out.data().isEmpty());
}

void TestHttpClient::headReportsStatusLine_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("throws");
    QTest::addColumn<QString>("statusLine");

    QTest::newRow("found") << "/file.bin" << false << "HTTP/1.1 200 OK";
    QTest::newRow("followed redirect") << "/moved" << false << "HTTP/1.1 200 OK";
    QTest::newRow("missing") << "/missing.bin" << true << "HTTP/1.1 404 Not Found";
    // The handler refuses the redirect, so the status line of the 302 is the one kept.
    QTest::newRow("refused error page") << "/to-error-page" << true << "HTTP/1.1 302 Found";
}

void TestHttpClient::headReportsStatusLine()
{
    QFETCH(QString, path);
    QFETCH(bool, throws);
    QFETCH(QString, statusLine);

    HttpClient client;
    // Refuses only redirects to the error page, which turns the last row into a refusal.
    client.setRedirectHandler([](const QString &target, int) { return !target.contains(QStringLiteral("404.htm")); });
    // Counted before the request, because the shared server keeps counts from earlier tests.
    const int before = m_http->requestCount(path);
    bool threw = false;
    try {
        client.head(m_http->url(path));
    } catch (const EHttpError &) {
        threw = true;
    }
    QCOMPARE(threw, throws);
    QCOMPARE(client.responseText(), statusLine);
    // The last recorded request is a HEAD even for the followed redirect, so HEAD is kept across
    // hops.
    QCOMPARE(m_http->requests().last().method, QStringLiteral("HEAD"));
    // Exactly one request reaches the path asked for; for /moved, the follow-up to /file.bin is
    // counted under that other path.
    QCOMPARE(m_http->requestCount(path), before + 1);
}

void TestHttpClient::tls_data()
{
    // TLS version bounds handed to the server, as OpenSSL protocol version constants; the rows
    // pass 0 where no bound is named.
    QTest::addColumn<int>("minTls");
    QTest::addColumn<int>("maxTls");
    QTest::addColumn<bool>("serverCaTrusted");
    QTest::addColumn<bool>("succeeds");

    QTest::newRow("TLS 1.2 server, trusted CA") << 0 << int(TLS1_2_VERSION) << true << true;
    QTest::newRow("any-version server, trusted CA") << 0 << 0 << true << true;
    // The server here requires TLS 1.3 at least, and the row expects the download to fail.
    QTest::newRow("TLS 1.3-only server refused") << int(TLS1_3_VERSION) << 0 << true << false;
    QTest::newRow("certificate from an unknown CA refused") << 0 << 0 << false << false;
}

void TestHttpClient::tls()
{
    QFETCH(int, minTls);
    QFETCH(int, maxTls);
    QFETCH(bool, serverCaTrusted);
    QFETCH(bool, succeeds);

    // The server's certificate comes from m_ca or from the stranger CA, as the row says, while the
    // client below always trusts m_ca alone.
    TestServer server(serverCaTrusted ? *m_ca : *m_strangerCa, minTls, maxTls);
    server.serve("/file.bin", QByteArray(5000, 's'));
    QVERIFY2(server.start(), qPrintable(server.error()));

    HttpClient client;
    client.setCaFile(m_ca->caFile());
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString message;
    try {
        client.get(server.url(QStringLiteral("/file.bin")), out);
    } catch (const EHttpError &error) {
        message = error.message();
    }
    // The message is empty exactly when the download succeeded, and it is printed when the check
    // fails.
    QVERIFY2(message.isEmpty() == succeeds, qPrintable(message));
    QCOMPARE(out.data().size(), succeeds ? 5000 : 0);
    // A refusal of the stranger's certificate must say it is about the certificate, not some other
    // failure.
    if (!serverCaTrusted)
        QVERIFY2(message.contains(QStringLiteral("certificate"), Qt::CaseInsensitive), qPrintable(message));
}

void TestHttpClient::caFileFromEnvironment()
{
    TestServer server(*m_ca);
    server.serve("/file.bin", QByteArray(10, 'e'));
    QVERIFY2(server.start(), qPrintable(server.error()));
    QBuffer out;
    out.open(QIODevice::WriteOnly);

    {
        // Limited to this block, so this client is built before the environment variable is set.
        HttpClient untrusting; // without the extra CA only the system's are trusted
        QVERIFY_THROWS_EXCEPTION(EHttpError, untrusting.get(server.url(QStringLiteral("/file.bin")), out));
    }
    // The variable is read when the client is built: it is set, a client is made, and it is unset
    // at once. The client keeps the file name, as caFile() shows.
    qputenv("NIMBREL_CA_FILE", m_ca->caFile().toLocal8Bit());
    HttpClient client;
    qunsetenv("NIMBREL_CA_FILE");
    QCOMPARE(client.caFile(), m_ca->caFile());
    client.get(server.url(QStringLiteral("/file.bin")), out);
    QCOMPARE(out.data(), QByteArray(10, 'e'));
}

namespace {
// Debian keeps the system's CAs in one folder: the bundle file and a link per
// CA named by its subject hash.
const QString SystemCaFolder = QStringLiteral("/etc/ssl/certs");
// Carries the test server's URL into the inner run; when it is set, systemCasTrusted knows it runs
// inside the mount namespace.
const char *const SystemStoreUrlVariable = "TST_HTTPCLIENT_SYSTEM_STORE_URL";
// Set in a run whose /etc/hosts leads the row's name to 127.0.0.1, in the row's locale.
const char *const OwnHostsVariable = "TST_HTTPCLIENT_OWN_HOSTS";

// A system CA folder that holds only `caFile`, laid out as Debian lays it.
bool writeSystemCaFolder(const QString &caFile, const QString &folder)
{
    const QByteArray pem = testsupport::readFile(caFile);
    // Reads only the first certificate of the PEM; a failed BIO or parse leaves cert null.
    BIO *bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    X509 *cert = bio ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
    // The subject-name hash names the link file: 8 zero-padded hex digits and ".0". For example, a
    // hash of 0x1a2b3c gives "001a2b3c.0".
    const unsigned long hash = cert ? X509_subject_name_hash(cert) : 0;
    // Freed before the check below, which only compares the pointer with null and never uses it.
    X509_free(cert);
    BIO_free(bio);
    if (!cert)
        return false;
    // The bundle file and the hashed file get the same PEM bytes.
    testsupport::writeFile(folder + QStringLiteral("/ca-certificates.crt"), pem);
    testsupport::writeFile(folder + QStringLiteral("/%1.0").arg(hash, 8, 16, QLatin1Char('0')), pem);
    return true;
}

// This test program again, running `test` ("function" or "function:data tag")
// alone, in a mount namespace of its own where `ours` lies over the system's
// `system`. `skip` says why when no such namespace can be made here.
struct InnerRun {
    // Standard output and standard error of the inner run, merged.
    QByteArray output;
    // True only if the inner run exited normally with code 0.
    bool passed = false;
    // When not empty, the caller skips instead of failing.
    QString skip;
};
InnerRun runWithSystemFileReplaced(const QString &ours, const QString &system, const QString &test, const QProcessEnvironment &env)
{
    InnerRun run;
    // Asks first whether a private mount over `system` can be had here; if not, no process is
    // started.
    run.skip = testsupport::privateMountSkipReason(system);
    if (!run.skip.isEmpty())
        return run;
    // The support library wraps this program's own path and the single test argument in a command
    // that mounts `ours` over `system`.
    const testsupport::Command command = testsupport::withSystemFileReplaced(ours, system, QCoreApplication::applicationFilePath(), {test});
    QProcess inner;
    // The environment is the only channel into the inner run: URLs, the hosts marker and the
    // locale all travel here.
    inner.setProcessEnvironment(env);
    inner.setProcessChannelMode(QProcess::MergedChannels);
    inner.start(command.program, command.arguments);
    // After 60 s the inner run is killed and its output explained; passed stays false and skip
    // stays empty, so the caller fails.
    if (!inner.waitForFinished(60000)) {
        inner.kill();
        inner.waitForFinished();
        run.output = "the run in its own mount namespace did not end\n" + inner.readAll();
        return run;
    }
    run.output = inner.readAll();
    // A failed start, an unshare error message or the support library's own exit code all mean no
    // namespace, so the test is skipped rather than failed.
    const bool noNamespace = inner.error() == QProcess::FailedToStart || run.output.startsWith("unshare:")
        || (inner.exitStatus() == QProcess::NormalExit && inner.exitCode() == testsupport::NoPrivateMountExit);
    if (noNamespace)
        run.skip = QStringLiteral("no mount namespace of its own here: ") + QString::fromLocal8Bit(run.output.trimmed());
    // QtTest exits with a non-zero code when any test function fails, so code 0 means the inner
    // test passed or was skipped.
    run.passed = inner.exitStatus() == QProcess::NormalExit && inner.exitCode() == 0;
    return run;
}
} // namespace

void TestHttpClient::systemCasTrusted()
{
    // Inside the run below: the system folder holds the test CA, and no
    // extra CA is named.
    const QString innerUrl = qEnvironmentVariable(SystemStoreUrlVariable);
    // The outer run sets this variable, so this branch runs only inside the namespace.
    if (!innerUrl.isEmpty()) {
        HttpClient client;
        // No extra CA is named, so any trust can only come from the system folder, which the mount
        // has replaced with the test CA.
        QVERIFY(client.caFile().isEmpty());
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        try {
            client.get(innerUrl, out);
        } catch (const EHttpError &error) {
            QFAIL(qPrintable(error.message()));
        }
        // The 10 'y' bytes match what the outer run's server serves.
        QCOMPARE(out.data(), QByteArray(10, 'y'));
        return;
    }

    // From here on, the outer run.
    const QString folder = m_dir.filePath(QStringLiteral("system-cas"));
    QVERIFY(writeSystemCaFolder(m_ca->caFile(), folder));
    TestServer server(*m_ca);
    server.serve("/file.bin", QByteArray(10, 'y'));
    QVERIFY2(server.start(), qPrintable(server.error()));

    // This test again, alone, in a mount namespace where the system folder is ours.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed so that a CA file named in the outer environment cannot give the inner client its
    // trust.
    env.remove(QStringLiteral("NIMBREL_CA_FILE"));
    env.insert(QString::fromLatin1(SystemStoreUrlVariable), server.url(QStringLiteral("/file.bin")));
    // The inner run executes this one function only, so this branch is taken once there.
    const InnerRun run = runWithSystemFileReplaced(folder, SystemCaFolder, QStringLiteral("systemCasTrusted"), env);
    // With no namespace to be had, the test is skipped instead of failed.
    if (!run.skip.isEmpty())
        QSKIP(qPrintable(run.skip));
    QVERIFY2(run.passed, run.output.constData());
    // An inner QSKIP also exits with 0; only the PASS line shows that the download was actually
    // tested.
    QVERIFY2(run.output.contains("PASS   : TestHttpClient::systemCasTrusted()"), run.output.constData());
}

void TestHttpClient::certificateForAnotherHostRefused()
{
    // Signed by a trusted CA, but issued to a different name than the one asked for.
    TestCa other(m_dir.filePath(QStringLiteral("otherhost")), QStringLiteral("Other host CA"), QStringLiteral("DNS:update.example"));
    QVERIFY2(other.isValid(), qPrintable(other.error()));
    TestServer server(other);
    server.serve("/file.bin", QByteArray(10, 'h'));
    QVERIFY2(server.start(), qPrintable(server.error()));

    HttpClient client;
    // The signing CA is trusted, so only the mismatched name can cause the refusal.
    client.setCaFile(other.caFile());
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    try {
        client.get(server.url(QStringLiteral("/file.bin")), out);
        QFAIL("a certificate for another host must be refused");
    } catch (const EHttpError &error) {
        // The refusal must name the host that was asked for.
        QVERIFY2(error.message().contains(QStringLiteral("127.0.0.1")), qPrintable(error.message()));
    }
    QVERIFY(out.data().isEmpty());
}

namespace {
// Whether the library itself leads `host` to this machine: an address, or
// localhost and the names under it.
bool resolvedByTheLibrary(const QString &host)
{
    // Large enough for an address of either family.
    unsigned char address[sizeof(in6_addr)];
    const QByteArray written = host.toUtf8();
    // An IPv4 or IPv6 literal needs no name lookup.
    if (inet_pton(AF_INET, written.constData(), address) == 1 || inet_pton(AF_INET6, written.constData(), address) == 1)
        return true;
    // ASCII form, in lower case, so that "LocalHost" and Unicode names under localhost count too.
    // For example, "bücher.localhost" turns into an xn-- label ending in ".localhost" and returns
    // true, while "update.example" returns false.
    const QString ace = QString::fromLatin1(QUrl::toAce(host)).toLower();
    return ace == QLatin1String("localhost") || ace.endsWith(QLatin1String(".localhost"));
}

// RSA key sizes just below and at the least that the system's security level
// takes for a server's key (level 1: 80 bits of security, 2: 112, 3: 128);
// -1 for a level without such sizes.
struct RsaSizes {
    // -1 makes serverTrustedAsRequestsTrustIt skip the row.
    int below = -1;
    int atLevel = -1;
};
RsaSizes rsaSizesForSecurityLevel()
{
    // A fresh client context takes the system's default security level; a failed context counts as
    // level 0.
    SSL_CTX *tls = SSL_CTX_new(TLS_client_method());
    const int level = tls ? SSL_CTX_get_security_level(tls) : 0;
    SSL_CTX_free(tls);
    // Levels 0, 4, 5 and any failure return both sizes as -1. For example, level 2 gives 1024 bits
    // below the level and 2048 at it.
    switch (level) {
    case 1:
        return {512, 1024};
    case 2:
        return {1024, 2048};
    case 3:
        return {2048, 3072};
    default:
        return {};
    }
}

// The certificates of a PEM file, as DER.
QList<QByteArray> derCertificates(const QString &pemFile)
{
    QList<QByteArray> chain;
    const QByteArray pem = testsupport::readFile(pemFile);
    // A null BIO makes the loop below end at once, giving an empty list.
    BIO *bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    // Reads certificates one after another until none is left, keeping their order in the file.
    while (X509 *cert = bio ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr) {
        unsigned char *der = nullptr;
        // i2d_X509 allocates the DER buffer itself; it is copied into the QByteArray and then
        // freed.
        const int size = i2d_X509(cert, &der);
        // A certificate that fails to encode is left out of the chain.
        if (size > 0)
            chain << QByteArray(reinterpret_cast<const char *>(der), size);
        OPENSSL_free(der);
        X509_free(cert);
    }
    BIO_free(bio);
    return chain;
}
} // namespace

void TestHttpClient::serverTrustedAsRequestsTrustIt_data()
{
    QTest::addColumn<TestCa::Server>("certificate"); // the server's, and how it was issued
    QTest::addColumn<QString>("shown");  // what the server sends: "chain", "leaf" (without the intermediate), "ca" (the CA's own)
    QTest::addColumn<QString>("caFile"); // named as the extra CA file: "ca", "intermediate", "ca refusing servers", "stranger", "missing", "" for none
    QTest::addColumn<QString>("host");   // *.localhost names lead to 127.0.0.1 as well, other names through a hosts file
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("locale"); // of the run, as LANG and LC_ALL give it; empty: the test's own

    // The default certificate description; the rows below change one field each.
    const TestCa::Server standard;
    QTest::newRow("address") << standard << "chain" << "ca" << "127.0.0.1" << true << QString();
    QTest::newRow("name") << standard << "chain" << "ca" << "localhost" << true << QString();
    QTest::newRow("name in capitals") << standard << "chain" << "ca" << "LocalHost" << true << QString();
    // The empty key is not in caFiles, so the lookup gives an empty name, and no extra CA is set.
    QTest::newRow("no CA file") << standard << "chain" << "" << "127.0.0.1" << false << QString();
    QTest::newRow("another CA's file") << standard << "chain" << "stranger" << "127.0.0.1" << false << QString();
    // Maps to a path in the row's folder that is never written.
    QTest::newRow("CA file missing") << standard << "chain" << "missing" << "127.0.0.1" << false << QString();
    QTest::newRow("name not in the certificate") << standard << "chain" << "ca" << "elsewhere.localhost" << false << QString();
    QTest::newRow("address not in the certificate")
        << TestCa::Server{.names = QStringLiteral("IP:127.0.0.2,DNS:localhost")} << "chain" << "ca" << "127.0.0.1" << false << QString();
    QTest::newRow("certificate for another name, asked by address")
        << TestCa::Server{.names = QStringLiteral("DNS:update.localhost")} << "chain" << "ca" << "127.0.0.1" << false << QString();
    QTest::newRow("certificate for another name, asked by that name")
        << TestCa::Server{.names = QStringLiteral("DNS:update.localhost")} << "chain" << "ca" << "update.localhost" << true << QString();
    // The server presents the CA's own certificate and key as its certificate.
    QTest::newRow("the CA's own certificate shown") << standard << "ca" << "ca" << "127.0.0.1" << false << QString();
    QTest::newRow("expired") << TestCa::Server{.expired = true} << "chain" << "ca" << "127.0.0.1" << false << QString();
    QTest::newRow("for client authentication only")
        << TestCa::Server{.usage = QStringLiteral("clientAuth")} << "chain" << "ca" << "127.0.0.1" << false << QString();
    // The server's certificate is its own CA, and that same certificate is the trusted file.
    QTest::newRow("self-signed, itself the CA file") << TestCa::Server{.selfSigned = true} << "chain" << "ca" << "127.0.0.1" << true << QString();
    QTest::newRow("intermediate sent") << TestCa::Server{.intermediate = true} << "chain" << "ca" << "127.0.0.1" << true << QString();
    // The server sends only its leaf and the CA file holds only the root, so nothing links the
    // two.
    QTest::newRow("intermediate not sent") << TestCa::Server{.intermediate = true} << "leaf" << "ca" << "127.0.0.1" << false << QString();
    QTest::newRow("wildcard") << TestCa::Server{.names = QStringLiteral("DNS:*.nimbrel.localhost")} << "chain" << "ca"
                              << "update.nimbrel.localhost" << true << QString();
    // A wildcard covers one label only, so a name two labels down is refused.
    QTest::newRow("wildcard, two labels down") << TestCa::Server{.names = QStringLiteral("DNS:*.nimbrel.localhost")}
                                               << "chain" << "ca" << "a.update.nimbrel.localhost" << false << QString();
    // A wildcard that is only part of a label is refused.
    QTest::newRow("wildcard inside a label") << TestCa::Server{.names = QStringLiteral("DNS:up*.nimbrel.localhost")}
                                             << "chain" << "ca" << "update.nimbrel.localhost" << false << QString();
    // Without alternative names, the common name is matched.
    QTest::newRow("name only in the common name")
        << TestCa::Server{.names = QString(), .commonName = QStringLiteral("localhost")} << "chain" << "ca" << "localhost" << true << QString();
    // Once any alternative name is present, the common name is no longer used, even though the
    // only one is an address.
    QTest::newRow("name in the common name, an address among the alternative names")
        << TestCa::Server{.names = QStringLiteral("IP:127.0.0.1"), .commonName = QStringLiteral("localhost")} << "chain" << "ca"
        << "localhost" << false << QString();
    // Where the browser's own check and a download's used to differ.
    QTest::newRow("CA file refusing TLS servers") << standard << "chain" << "ca refusing servers" << "127.0.0.1" << false << QString();
    QTest::newRow("only the intermediate in the CA file, intermediate sent")
        << TestCa::Server{.intermediate = true} << "chain" << "intermediate" << "127.0.0.1" << true << QString();
    // The intermediate in the CA file is itself trusted, so the chain ends there without the root.
    QTest::newRow("only the intermediate in the CA file, intermediate not sent")
        << TestCa::Server{.intermediate = true} << "leaf" << "intermediate" << "127.0.0.1" << true << QString();
    QTest::newRow("address only in the common name")
        << TestCa::Server{.names = QString()} << "chain" << "ca" << "127.0.0.1" << true << QString();
    // Internationalised names: certificates hold their ASCII form, and the
    // browser may give either (the Unicode one for .de and .jp).
    QTest::newRow("internationalised name among the alternative names, URL in Unicode")
        << TestCa::Server{.names = QStringLiteral("DNS:xn--bcher-kva.de")} << "chain" << "ca" << QStringLiteral("bücher.de") << true << QString();
    QTest::newRow("internationalised name among the alternative names, URL in ASCII")
        << TestCa::Server{.names = QStringLiteral("DNS:xn--bcher-kva.de")} << "chain" << "ca" << "xn--bcher-kva.de" << true << QString();
    QTest::newRow("internationalised name in the common name, URL in Unicode")
        << TestCa::Server{.names = QString(), .commonName = QStringLiteral("xn--wgv71a119e.jp")} << "chain" << "ca"
        << QStringLiteral("日本語.jp") << true << QString();
    QTest::newRow("internationalised name in the common name, URL in ASCII")
        << TestCa::Server{.names = QString(), .commonName = QStringLiteral("xn--wgv71a119e.jp")} << "chain" << "ca"
        << "xn--wgv71a119e.jp" << true << QString();
    QTest::newRow("internationalised name under localhost, URL in Unicode")
        << TestCa::Server{.names = QStringLiteral("DNS:xn--bcher-kva.localhost")} << "chain" << "ca"
        << QStringLiteral("bücher.localhost") << true << QString();
    // The common name in Unicode does not match, although the alternative-name cases above do.
    QTest::newRow("internationalised name in Unicode in the common name")
        << TestCa::Server{.names = QString(), .commonName = QStringLiteral("bücher.de")} << "chain" << "ca"
        << QStringLiteral("bücher.de") << false << QString();
    // A program that a service or a scheduler starts may run in the C locale:
    // the name is still converted as in a UTF-8 one.
    const QString cLocale = QStringLiteral("C");
    // These rows run again with LANG and LC_ALL set to C.
    QTest::newRow("internationalised name among the alternative names, URL in Unicode, C locale")
        << TestCa::Server{.names = QStringLiteral("DNS:xn--bcher-kva.de")} << "chain" << "ca" << QStringLiteral("bücher.de") << true << cLocale;
    QTest::newRow("internationalised name among the alternative names, URL in ASCII, C locale")
        << TestCa::Server{.names = QStringLiteral("DNS:xn--bcher-kva.de")} << "chain" << "ca" << "xn--bcher-kva.de" << true << cLocale;
    QTest::newRow("internationalised name in the common name, URL in Unicode, C locale")
        << TestCa::Server{.names = QString(), .commonName = QStringLiteral("xn--wgv71a119e.jp")} << "chain" << "ca"
        << QStringLiteral("日本語.jp") << true << cLocale;
    QTest::newRow("internationalised name under localhost, URL in Unicode, C locale")
        << TestCa::Server{.names = QStringLiteral("DNS:xn--bcher-kva.localhost")} << "chain" << "ca"
        << QStringLiteral("bücher.localhost") << true << cLocale;
    QTest::newRow("certificate for another internationalised name, C locale")
        << TestCa::Server{.names = QStringLiteral("DNS:xn--bcher-kva.de")} << "chain" << "ca" << QStringLiteral("bücher.example")
        << false << cLocale;
    // Name rules of the library that the browser's check must follow too.
    QTest::newRow("name with a trailing dot") << standard << "chain" << "ca" << "localhost." << true << QString();
    QTest::newRow("name in capitals in the certificate")
        << TestCa::Server{.names = QStringLiteral("DNS:LocalHost")} << "chain" << "ca" << "localhost" << true << QString();
    QTest::newRow("wildcard common name against an address")
        << TestCa::Server{.names = QString(), .commonName = QStringLiteral("*.0.0.1")} << "chain" << "ca" << "127.0.0.1" << false << QString();
    // A wildcard directly under a single label is refused.
    QTest::newRow("wildcard with a single dot")
        << TestCa::Server{.names = QStringLiteral("DNS:*.localhost")} << "chain" << "ca" << "update.localhost" << false << QString();
    // An address written as a DNS name does not match an address in the URL.
    QTest::newRow("address spelled as a DNS name")
        << TestCa::Server{.names = QStringLiteral("DNS:127.0.0.1")} << "chain" << "ca" << "127.0.0.1" << false << QString();
    // With several common names, the last one decides.
    QTest::newRow("several common names, the last one names the host")
        << TestCa::Server{.names = QString(), .commonName = QStringLiteral("localhost"),
                          .earlierCommonName = QStringLiteral("elsewhere.localhost")}
        << "chain" << "ca" << "localhost" << true << QString();
    QTest::newRow("several common names, only the first names the host")
        << TestCa::Server{.names = QString(), .commonName = QStringLiteral("elsewhere.localhost"),
                          .earlierCommonName = QStringLiteral("localhost")}
        << "chain" << "ca" << "localhost" << false << QString();
    // Taken from the machine's security level at data time, so these two rows can differ from one
    // machine to another.
    const RsaSizes rsa = rsaSizesForSecurityLevel();
    QTest::newRow("RSA server key at the system's security level")
        << TestCa::Server{.rsaBits = rsa.atLevel} << "chain" << "ca" << "127.0.0.1" << true << QString();
    QTest::newRow("RSA server key below the system's security level")
        << TestCa::Server{.rsaBits = rsa.below} << "chain" << "ca" << "127.0.0.1" << false << QString();
}

void TestHttpClient::serverTrustedAsRequestsTrustIt()
{
    QFETCH(TestCa::Server, certificate);
    QFETCH(QString, shown);
    QFETCH(QString, caFile);
    QFETCH(QString, host);
    QFETCH(bool, trusted);
    QFETCH(QString, locale);

    // rsaSizesForSecurityLevel gives -1 for a level without sizes, which reaches the two RSA rows.
    if (certificate.rsaBits < 0)
        QSKIP("no RSA key size stands for this system's security level");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    // A name that only a hosts file of our own leads to 127.0.0.1, or a
    // locale of its own: the row runs again, alone, where /etc/hosts is that
    // file, in that locale.
    if ((!resolvedByTheLibrary(host) || !locale.isEmpty()) && qEnvironmentVariableIsEmpty(OwnHostsVariable)) {
        const QString hosts = dir.filePath(QStringLiteral("hosts"));
        testsupport::writeFile(hosts, "127.0.0.1 localhost " + QUrl::toAce(host) + '\n');
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(OwnHostsVariable), QStringLiteral("1"));
        if (!locale.isEmpty()) {
            env.insert(QStringLiteral("LANG"), locale);
            env.insert(QStringLiteral("LC_ALL"), locale);
        }
        // "function:tag" is the form in which QtTest takes a single data row on its command line.
        const QByteArray test = QByteArray("serverTrustedAsRequestsTrustIt:") + QTest::currentDataTag();
        const InnerRun run = runWithSystemFileReplaced(hosts, QStringLiteral("/etc/hosts"), QString::fromUtf8(test), env);
        if (!run.skip.isEmpty())
            QSKIP(qPrintable(run.skip));
        QVERIFY2(run.passed, run.output.constData());
        // QtTest reports a row as "function(tag)". For example,
        // "serverTrustedAsRequestsTrustIt:name" becomes "PASS   :
        // TestHttpClient::serverTrustedAsRequestsTrustIt(name)".
        QVERIFY2(run.output.contains("PASS   : TestHttpClient::" + QByteArray(test).replace(':', '(') + ')'), run.output.constData());
        return;
    }

    // A new CA for each row, built in the row's folder from the row's description.
    const TestCa ca(dir.path(), QStringLiteral("Trust Test CA"), certificate);
    QVERIFY2(ca.isValid(), qPrintable(ca.error()));
    const QMap<QString, QString> caFiles{{QStringLiteral("ca"), ca.caFile()},
                                         {QStringLiteral("intermediate"), ca.intermediateFile()},
                                         {QStringLiteral("ca refusing servers"), ca.serverRefusingCaFile()},
                                         {QStringLiteral("stranger"), m_strangerCa->caFile()},
                                         {QStringLiteral("missing"), dir.filePath(QStringLiteral("missing.pem"))}};
    // "ca" shows the CA's own certificate, "leaf" the leaf alone, and anything else the
    // certificate file holding the chain.
    const QString shownFile = shown == QLatin1String("ca") ? ca.caFile() : shown == QLatin1String("leaf") ? ca.leafFile() : ca.certFile();
    // The same certificates as DER, for the trustsServer checks at the end.
    const QList<QByteArray> chain = derCertificates(shownFile);
    QVERIFY(!chain.isEmpty());

    // A download from a server that shows that chain, by that host. The
    // client goes first, as a connection it left open would keep the server
    // from stopping.
    TestServer server(shownFile, shown == QLatin1String("ca") ? ca.caKeyFile() : ca.keyFile());
    server.serve("/file.bin", QByteArray(10, 't'));
    QVERIFY2(server.start(), qPrintable(server.error()));
    HttpClient client;
    // The "" row has no key in caFiles, so value() gives an empty name.
    client.setCaFile(caFiles.value(caFile));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString refusal;
    // The host goes in as the row writes it: capitals, a trailing dot or Unicode.
    const QString url = QStringLiteral("https://%1:%2/file.bin").arg(host).arg(server.port());
    try {
        client.get(url, out);
    } catch (const EHttpError &error) {
        refusal = error.message();
    }
    QVERIFY2(refusal.isEmpty() == trusted, qPrintable(refusal.isEmpty() ? QStringLiteral("downloaded") : refusal));
    if (!trusted)
        QVERIFY2(refusal.contains(QStringLiteral("SSL")) || refusal.contains(QStringLiteral("certificate")), qPrintable(refusal));

    // The browser's check agrees, given the host as written and as the
    // browser reads it from the URL.
    QCOMPARE(client.trustsServer(chain, host), trusted);
    // QUrl may spell the host differently from the row, for example in case, so both spellings
    // must give the same answer.
    QCOMPARE(client.trustsServer(chain, QUrl(url).host()), trusted);
}

void TestHttpClient::cancelFromProgressHandler()
{
    // 64 MiB, so the transfer cannot end before the second event.
    m_http->serveLarge("/large.bin", 64LL * 1024 * 1024);
    HttpClient client;
    // Interval 0 makes every received block an event.
    client.setWorkInterval(0);
    std::int64_t announced = -1;
    int events = 0;
    // The begin handler receives the announced size, checked below.
    client.setWorkBeginHandler([&](std::int64_t size) { announced = size; });
    client.setWorkHandler([&](std::int64_t) {
        // Cancels from inside the second progress event.
        if (++events == 2)
            client.disconnect();
    });
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    try {
        client.get(m_http->url(QStringLiteral("/large.bin")), out);
        QFAIL("a cancelled request must throw");
    } catch (const EHttpError &error) {
        QVERIFY2(error.message().contains(QStringLiteral("cancelled")), qPrintable(error.message()));
    }
    QCOMPARE(announced, 64LL * 1024 * 1024);
    QCOMPARE(events, 2);
    // Only part of the body arrived before the cancel.
    QVERIFY(out.data().size() < 64LL * 1024 * 1024);

    // The next request on the same client is not cancelled by the old click.
    QBuffer again;
    again.open(QIODevice::WriteOnly);
    // The handler is cleared, so only a cancel left over from the first request could stop this
    // one.
    client.setWorkHandler({});
    client.get(m_http->url(QStringLiteral("/file.bin")), again);
    QCOMPARE(again.data().size(), 100000);
}

void TestHttpClient::cancelFromIdleHandler_data()
{
    // "connect" holds the connection back, "hold" accepts and never answers, and "stall" sends
    // part of the body and then falls silent.
    QTest::addColumn<QString>("phase"); // where the server falls silent
    QTest::newRow("while connecting") << "connect";
    QTest::newRow("before the status line") << "hold";
    QTest::newRow("stalled mid-body") << "stall";
}

void TestHttpClient::cancelFromIdleHandler()
{
    // While nothing arrives the idle handler keeps being called, and a cancel
    // from it ends the request then, before any time-out or late answer.
    QFETCH(QString, phase);
    RawServer server([&](int socket, const QByteArray &) {
        if (phase == QLatin1String("connect")) {
            // In the connect phase, the answer comes as soon as the connection gets through, so
            // the cancel must land while the connection is still held back.
            RawServer::sendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
            return RawServer::End::Close;
        }
        if (phase == QLatin1String("stall"))
            RawServer::sendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + QByteArray(50000, 's'));
        // Silent for up to 10 s, far longer than the 300 ms at which the idle handler cancels.
        server.waitForRelease(10000);
        return RawServer::End::Close;
    });
    QVERIFY(server.isListening());
    // Connections are held back for 1500 ms, well past the 300 ms of silence.
    if (phase == QLatin1String("connect"))
        QVERIFY(server.holdConnections(1500));

    HttpClient client;
    // Time-outs of 10 s and 5 s, so only the idle handler's cancel can end the request at about
    // 300 ms.
    client.setConnectTimeout(10000);
    client.setReadTimeout(5000);
    QElapsedTimer silence; // since the request began or data last came
    silence.start();
    int idleCalls = 0;
    // Each data event restarts the timer, so in the stall phase the 300 ms count from the last
    // bytes received.
    client.setWorkHandler([&](std::int64_t) { silence.restart(); });
    client.setIdleHandler([&] {
        ++idleCalls;
        if (silence.elapsed() >= 300)
            client.disconnect();
    });
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    try {
        client.get(server.url(QStringLiteral("/file")), out);
        QFAIL("a cancelled request must throw");
    } catch (const EHttpError &error) {
        QVERIFY2(error.message().contains(QStringLiteral("cancelled")), qPrintable(error.message()));
    }
    // At least two calls show that the handler is called again and again while nothing arrives.
    QVERIFY2(idleCalls >= 2, qPrintable(QString::number(idleCalls)));
    // Only in the stall phase did body bytes arrive before the cancel: the 50000 the handler sent.
    QCOMPARE(out.data().size(), phase == QLatin1String("stall") ? 50000 : 0);
}

void TestHttpClient::brokenTransfers_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("outcome"); // complete, truncated or the part of the error message
    // The size given to the begin handler: 100000 from Content-Length, and 0 for chunked answers,
    // which announce none.
    QTest::addColumn<qint64>("announced");

    QTest::newRow("clean close before the announced size is a truncated body") << "/short" << "truncated" << qint64(100000);
    QTest::newRow("chunked body with its last chunk is complete") << "/chunked-whole" << "complete" << qint64(0);
    QTest::newRow("chunked body cut inside a chunk is truncated") << "/chunked-mid-chunk" << "truncated" << qint64(0);
    QTest::newRow("chunked body without its last chunk is truncated") << "/chunked-no-last-chunk" << "truncated"
                                                                      << qint64(0);
    QTest::newRow("reset mid-transfer") << "/reset" << "Recv failure" << qint64(100000);
    QTest::newRow("stall past the read time-out") << "/stall" << "Read timed out" << qint64(100000);
}

void TestHttpClient::brokenTransfers()
{
    QFETCH(QString, path);
    QFETCH(QString, outcome);
    QFETCH(qint64, announced);

    HttpClient client;
    // 1 s, while /stall stays silent for up to 10 s.
    client.setReadTimeout(1000);
    // -1, so a begin handler that is never called shows up.
    std::int64_t announcedSeen = -1;
    std::int64_t last = 0;
    client.setWorkBeginHandler([&](std::int64_t size) { announcedSeen = size; });
    client.setWorkHandler([&](std::int64_t count) { last = count; });
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QString result;
    QElapsedTimer timer;
    timer.start();
    try {
        // A short body comes back as Body::Truncated rather than as an exception; a reset or a
        // time-out throws instead.
        result = client.get(m_raw->url(path), out) == HttpClient::Body::Truncated ? QStringLiteral("truncated")
                                                                                  : QStringLiteral("complete");
    } catch (const EHttpError &error) {
        result = error.message();
    }
    QVERIFY2(result.contains(outcome), qPrintable(result));
    QCOMPARE(announcedSeen, announced);
    // In every row, the last progress count and the bytes written are the 50000 bytes that were
    // sent.
    QCOMPARE(last, 50000);
    QCOMPARE(out.data().size(), 50000);
    // 8 s leaves ample room over the 1 s time-out but far less than the stall's 10 s.
    QVERIFY2(timer.elapsed() < 8000, "the read time-out must end a stalled transfer");
}

void TestHttpClient::slowConnectLeavesTheReadTimeOutWhole()
{
    // The server answers 300 ms after the request; the connection itself takes
    // four seconds or more, longer than the read time-out, which counts from
    // the connection only. The read time-out leaves a busy machine seconds to
    // answer in.
    RawServer slow([](int socket, const QByteArray &) {
        // The answer comes 300 ms after the request, well inside the read time-out.
        QThread::msleep(300);
        RawServer::sendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
        return RawServer::End::Close;
    });
    QVERIFY(slow.isListening());
    // Asks the server to hold new connections back for 4000 ms.
    QVERIFY(slow.holdConnections(4000));

    HttpClient client;
    // 10 s covers the 4 s connection; the 2.5 s read time-out would have run out if it counted
    // from the start.
    client.setConnectTimeout(10000);
    client.setReadTimeout(2500);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QElapsedTimer timer;
    timer.start();
    try {
        QCOMPARE(client.get(slow.url(QStringLiteral("/slow")), out), HttpClient::Body::Complete);
    } catch (const EHttpError &error) {
        QFAIL(qPrintable(error.message()));
    }
    QCOMPARE(out.data(), QByteArray("ok"));
    // Under 2.5 s means the connection was not held back, so the case under test never arose.
    if (timer.elapsed() < 2500)
        QSKIP("this machine did not hold the connection back; the connect was not slow");
}

void TestHttpClient::connectionRefusedSaysSo()
{
    int port = 0;
    {
        // A port that was free a moment ago and has no listener now.
        RawServer gone([](int, const QByteArray &) { return RawServer::End::Close; });
        // Taken while the server still listens; the server is destroyed when the block ends.
        port = gone.port();
    }

    HttpClient client;
    // Limited to 2 s, so a port that is not refused cannot keep the test waiting long.
    client.setConnectTimeout(2000);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    try {
        client.get(QStringLiteral("http://127.0.0.1:%1/x").arg(port), out);
        QFAIL("no server, no success");
    } catch (const EHttpError &error) {
        QVERIFY2(error.message().contains(QStringLiteral("connect"), Qt::CaseInsensitive), qPrintable(error.message()));
    }
    // With no answer at all, the response code stays 0.
    QCOMPARE(client.responseCode(), 0);
}

void TestHttpClient::addressWithoutHttpSchemeIsRefused_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("refused");
    // The library would guess "http://" for these and look the first part up as a host.
    QTest::newRow("bare path") << "dif/product/FLAG_VERSION_FILE" << true;
    QTest::newRow("host without a scheme") << "update.example/p/Setup_9_1.exe" << true;
    QTest::newRow("host and port without a scheme") << "update.example:8080/p/Setup_9_1.exe" << true;
    QTest::newRow("scheme with one slash") << "http:/update.example/p/version.ini" << true;
    QTest::newRow("another scheme") << "ftp://update.example/p/version.ini" << true;
    QTest::newRow("empty") << "" << true;
    // A scheme in capitals is accepted.
    QTest::newRow("scheme in capitals") << "HTTP://update.example/p/version.ini" << false;
}

void TestHttpClient::addressWithoutHttpSchemeIsRefused()
{
    // Refused before anything goes out: every request to a name goes to this
    // proxy instead, which records it.
    QFETCH(QString, url);
    QFETCH(bool, refused);
    std::mutex seenLock;
    QStringList seen;
    // Stands in for every host: it records each request line and answers "ok".
    RawServer proxy([&](int socket, const QByteArray &head) {
        {
            std::lock_guard lock(seenLock);
            seen << QString::fromLatin1(head.left(head.indexOf("\r\n")));
        }
        RawServer::sendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
        return RawServer::End::Close;
    });
    QVERIFY(proxy.isListening());
    // The proxy's own address with an empty path.
    const QByteArray proxyUrl = proxy.url(QString()).toLatin1();
    // The library takes the proxy from http_proxy; with no_proxy empty, no host is exempt, so even
    // update.example reaches the proxy without any lookup.
    qputenv("http_proxy", proxyUrl);
    qputenv("no_proxy", "");
    // Unsets both variables on every way out, failed checks included.
    const auto unset = qScopeGuard([] {
        qunsetenv("http_proxy");
        qunsetenv("no_proxy");
    });

    HttpClient client;
    // The same client runs a GET and then a HEAD, in that order.
    for (const bool head : {false, true}) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QString message;
        try {
            if (head)
                client.head(url);
            else
                client.get(url, out);
        } catch (const EHttpError &error) {
            message = error.message();
        }
        if (refused) {
            // The exact text ends with the address as given; for the empty row, it is the prefix
            // alone.
            QCOMPARE(message, QStringLiteral("Not an http:// or https:// address: ") + url);
            QCOMPARE(client.responseCode(), 0);
        } else {
            QVERIFY2(message.isEmpty(), qPrintable(message));
        }
    }
    std::lock_guard lock(seenLock);
    if (refused)
        QCOMPARE(seen, QStringList());
    else
        QCOMPARE(seen, (QStringList{QStringLiteral("GET http://update.example/p/version.ini HTTP/1.1"),
                                    QStringLiteral("HEAD http://update.example/p/version.ini HTTP/1.1")}));
}

void TestHttpClient::encodeUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("blank in a folder") << "http://127.0.0.1:8080/p 2/version.ini"
                                       << QByteArray("http://127.0.0.1:8080/p%202/version.ini");
    QTest::newRow("blanks in an installer name, parentheses kept") << "https://h/p/Tool Setup(1.1 b).exe"
                                                                   << QByteArray("https://h/p/Tool%20Setup(1.1%20b).exe");
    // Escapes already in place stay as they are, including %2F and a cut-off UTF-8 sequence.
    QTest::newRow("escapes already there kept") << "http://h/p%202/a%2Fb%e3%83" << QByteArray("http://h/p%202/a%2Fb%e3%83");
    // A % that starts no valid escape becomes %25. For example, "100%" becomes "100%25", "%2"
    // becomes "%252" and "%zz" becomes "%25zz".
    QTest::newRow("a percent that starts no escape") << "http://h/100%/x%2/y%zz%" << QByteArray("http://h/100%25/x%252/y%25zz%25");
    QTest::newRow("reserved characters kept") << "http://h/a/b;c?x=1&y=2:3@!$'()*+,=/?#frag/?"
                                              << QByteArray("http://h/a/b;c?x=1&y=2:3@!$'()*+,=/?#frag/?");
    QTest::newRow("unreserved characters kept") << "http://h/AZaz09-._~" << QByteArray("http://h/AZaz09-._~");
    // Non-ASCII text becomes its UTF-8 bytes, with upper-case hex digits.
    QTest::newRow("non-ASCII as UTF-8") << QStringLiteral("http://h/データ/v é.ini")
                                        << QByteArray("http://h/%E3%83%87%E3%83%BC%E3%82%BF/v%20%C3%A9.ini");
    QTest::newRow("characters no URL holds") << "http://h/a\"b<c>d\\e^f`g{h|i}j"
                                             << QByteArray("http://h/a%22b%3Cc%3Ed%5Ce%5Ef%60g%7Bh%7Ci%7Dj");
    QTest::newRow("control characters") << QStringLiteral("http://h/a\tb\x7f\r\n")
                                        << QByteArray("http://h/a%09b%7F%0D%0A");
    QTest::newRow("blank in the query and the fragment") << "http://h/x?name=a b#c d" << QByteArray("http://h/x?name=a%20b#c%20d");
    // Userinfo, host and port are left exactly as written.
    QTest::newRow("host and port with user left as written") << "http://user@127.0.0.1:80" << QByteArray("http://user@127.0.0.1:80");
    QTest::newRow("IPv6 host kept") << "http://[::1]:8080/a b" << QByteArray("http://[::1]:8080/a%20b");
    // An address without a scheme is encoded all the same.
    QTest::newRow("without a scheme") << "127.0.0.1/p 2/" << QByteArray("127.0.0.1/p%202/");
    QTest::newRow("a URL in the query is no scheme") << "h/p?u=http://x y" << QByteArray("h/p?u=http://x%20y");
    // An empty address gives an empty byte array.
    QTest::newRow("empty") << "" << QByteArray();
}

void TestHttpClient::encodeUrl()
{
    QFETCH(QString, url);
    QFETCH(QByteArray, sent);
    // Encoding the encoded form again must give the same bytes, which holds only if existing
    // escapes are kept.
    QCOMPARE(HttpClient::encodeUrl(url), sent);
    // Encoding twice changes nothing more.
    QCOMPARE(HttpClient::encodeUrl(QString::fromUtf8(sent)), sent);
}

void TestHttpClient::requestsWithBlanks_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("head");
    QTest::newRow("GET of a folder and file with blanks") << "/p 2/Set up_9_1.exe" << false;
    QTest::newRow("HEAD of a folder and file with blanks") << "/p 2/Set up_9_1.exe" << true;
    QTest::newRow("redirect to a target with blanks") << "/to-blank" << false;
    QTest::newRow("redirect to a target already encoded") << "/to-escaped" << false;
    QTest::newRow("GET of an encoded path") << "/p%202/Set%20up_9_1.exe" << false;
}

void TestHttpClient::requestsWithBlanks()
{
    QFETCH(QString, path);
    QFETCH(bool, head);
    // Counted at the decoded path, which every row must reach exactly once.
    const int before = m_http->requestCount(QStringLiteral("/p 2/Set up_9_1.exe"));
    HttpClient client;
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    try {
        if (head)
            client.head(m_http->url(path));
        else
            client.get(m_http->url(path), out);
    } catch (const EHttpError &error) {
        QFAIL(qPrintable(error.message()));
    }
    QCOMPARE(client.responseCode(), 200);
    QCOMPARE(out.data(), head ? QByteArray() : QByteArray(1000, 'b'));
    // Exactly one request reached the file, whether it was asked with blanks, with escapes or
    // through a redirect.
    QCOMPARE(m_http->requestCount(QStringLiteral("/p 2/Set up_9_1.exe")), before + 1);
}

void TestHttpClient::lastCountIsReportedAfterTheInterval()
{
    // One event for the first block, none after it within a minute, and still
    // the whole count at the end.
    const qint64 size = 8LL * 1024 * 1024;
    // 8 MiB, so the body arrives in more than one block.
    m_http->serveLarge("/eight.bin", size);
    HttpClient client;
    // One minute between events, far longer than this download takes.
    client.setWorkInterval(60000);
    QList<qint64> counts;
    client.setWorkHandler([&](std::int64_t count) { counts << count; });
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QCOMPARE(client.get(m_http->url(QStringLiteral("/eight.bin")), out), HttpClient::Body::Complete);
    QCOMPARE(out.data().size(), size);
    // One event for the first block and one for the final count.
    QCOMPARE(counts.size(), 2);
    QVERIFY2(counts.first() > 0 && counts.first() < size, qPrintable(QString::number(counts.first())));
    // The last event reports the whole size, even though the interval had not passed.
    QCOMPARE(counts.last(), size);
}

// Builds main around a QCoreApplication, with no GUI, and runs every test slot in order of
// declaration.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
