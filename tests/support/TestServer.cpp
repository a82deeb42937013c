/*
 * Runs an httplib server, plain or TLS, on a loopback port in a thread of its own and records
 * every request it sees. A constructor builds the server, keeping TLS setup failures in m_error.
 * Handlers are added through serve, redirect, serveLarge or server(), then start binds to a free
 * port and hands listening to a thread; stop and the destructor end it. The pre-routing handler
 * appends to m_requests under m_mutex from the server's threads, and requests() copies that list
 * under the same lock for the test.
 */
#include "TestServer.h"

#include "TestCa.h"

#include <openssl/ssl.h>

#include <QFile>

namespace testsupport {

TestServer::TestServer()
    : m_server(std::make_unique<httplib::Server>())
{
}

// Delegates to the PEM-file constructor with the CA's chain file (the leaf, then any intermediate)
// and the server key.
TestServer::TestServer(const TestCa &ca, int minTls, int maxTls)
    : TestServer(ca.certFile(), ca.keyFile(), minTls, maxTls)
{
}

TestServer::TestServer(const QString &certFile, const QString &keyFile, int minTls, int maxTls)
    : m_https(true)
{
    const QByteArray chain = QFile::encodeName(certFile);
    const QByteArray key = QFile::encodeName(keyFile);
    // The callback runs while SSLServer is being constructed, so `chain` and `key` captured by
    // reference are still alive; returning false leaves ssl_context() null, which is checked
    // below.
    auto server = std::make_unique<httplib::SSLServer>([&](SSL_CTX &ctx) {
        SSL_CTX_set_options(&ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_SESSION_RESUMPTION_ON_RENEGOTIATION);
        // The server sends whatever its test made, a key too weak for the
        // system's security level too: judging it is the client's part.
        SSL_CTX_set_security_level(&ctx, 0);
        // A zero bound is left unset: minTls TLS1_3_VERSION with maxTls 0 allows TLS 1.3 and
        // anything newer.
        if (minTls)
            SSL_CTX_set_min_proto_version(&ctx, minTls);
        if (maxTls)
            SSL_CTX_set_max_proto_version(&ctx, maxTls);
        return SSL_CTX_use_certificate_chain_file(&ctx, chain.constData()) == 1
            && SSL_CTX_use_PrivateKey_file(&ctx, key.constData(), SSL_FILETYPE_PEM) == 1;
    });
    // Only recorded here; start() refuses to bind while m_error is set.
    if (!server->ssl_context()) {
        m_error = QStringLiteral("TLS context could not be made from ") + certFile;
    }
    m_server = std::move(server);
}

TestServer::~TestServer()
{
    stop();
}

bool TestServer::start()
{
    // A constructor error or an invalid server stops start before binding; the generic message is
    // used only when no earlier error explains it.
    if (!m_error.isEmpty() || !m_server->is_valid()) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("server not valid");
        return false;
    }
    // Recorded before the handler runs, so a client that got its answer finds its request here.
    m_server->set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &) {
        Request record;
        record.method = QString::fromStdString(req.method);
        record.path = QString::fromStdString(req.path);
        for (const auto &[name, value] : req.headers)
            record.headers.insert(QString::fromStdString(name).toLower(), QString::fromStdString(value));
        std::lock_guard lock(m_mutex);
        m_requests.append(record);
        // Unhandled lets routing go on to the path's own handler, so recording never answers a
        // request.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // bind_to_any_port picks a free port on loopback; a result of 0 or less means binding failed.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) {
        m_error = QStringLiteral("cannot bind to 127.0.0.1");
        return false;
    }
    // The socket listens already, so requests wait in its queue until this runs.
    m_thread = std::thread([this] {
        m_server->listen_after_bind();
        // Lets stop() tell a listen that already returned (for instance, one that failed at once)
        // from one that has not begun.
        m_listenEnded = true;
    });
    return true;
}

void TestServer::stop()
{
    // Only a started server has a thread, so stop on a server that never started does nothing and
    // the destructor can always call it.
    if (m_thread.joinable()) {
        // The server ignores a stop before its thread started listening, and
        // would then wait for connections for ever.
        while (!m_server->is_running() && !m_listenEnded)
            std::this_thread::yield();
        m_server->stop();
        m_thread.join();
    }
}

QString TestServer::url(const QString &path) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(m_https ? QStringLiteral("https") : QStringLiteral("http")).arg(m_port).arg(path);
}

void TestServer::serve(const std::string &path, const QByteArray &body, int status, const std::string &contentType)
{
    // Copied once into a std::string and captured by value, so the handler does not depend on the
    // caller's QByteArray.
    const std::string content = body.toStdString();
    m_server->Get(path, [content, status, contentType](const httplib::Request &, httplib::Response &res) {
        res.status = status;
        res.set_content(content, contentType.c_str());
    });
}

void TestServer::redirect(const std::string &path, int status, const QString &location)
{
    const std::string target = location.toStdString();
    // Only the status and the Location header are set; the response has no body.
    auto handler = [target, status](const httplib::Request &, httplib::Response &res) {
        res.status = status;
        res.set_header("Location", target);
    };
    m_server->Get(path, handler);
}

void TestServer::serveLarge(const std::string &path, std::int64_t size)
{
    m_server->Get(path, [size](const httplib::Request &, httplib::Response &res) {
        // A 1 MiB block of the repeating alphabet, built once per request and shared with the
        // provider, which is called once per chunk.
        auto block = std::make_shared<std::string>(1 << 20, '\0');
        for (size_t i = 0; i < block->size(); ++i)
            (*block)[i] = char('A' + i % 26);
        res.set_content_provider(size_t(size), "application/octet-stream",
                                 [block, size](size_t offset, size_t length, httplib::DataSink &sink) {
                                     // n is capped by what the sink asks for, by the block's size
                                     // and by the bytes left before `size`.
                                     const size_t n = std::min({length, block->size(), size_t(size) - offset});
                                     // Starting in the block at offset % 26 keeps the pattern
                                     // continuous across chunks: offset 30 starts at block[4],
                                     // 'E', which is 'A' + 30 % 26.
                                     return sink.write(block->data() + (offset % 26), std::min(n, block->size() - offset % 26));
                                 });
    });
}

QList<TestServer::Request> TestServer::requests() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy, so the test can read it while server threads keep appending.
    return m_requests;
}

int TestServer::requestCount(const QString &path) const
{
    int count = 0;
    // Counts exact, case-sensitive path matches.
    for (const Request &request : requests())
        count += request.path == path ? 1 : 0;
    return count;
}

} // namespace testsupport
