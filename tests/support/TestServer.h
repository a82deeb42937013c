#pragma once

#include <httplib.h>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace testsupport {

class TestCa;

// An HTTP or HTTPS server on 127.0.0.1 (any free port) in this process, with
// handlers per path added through server(), and a record of the requests it saw.
class TestServer
{
public:
    struct Request {
        QString method;
        QString path;
        QMap<QString, QString> headers; // names in lower case
    };

    // Plain HTTP.
    TestServer();
    // HTTPS with the CA's server certificate; TLS versions limited to
    // [minTls, maxTls] (TLS1_2_VERSION, TLS1_3_VERSION; 0 leaves a bound open).
    explicit TestServer(const TestCa &ca, int minTls = 0, int maxTls = 0);
    // HTTPS that sends the certificates of a PEM file (the server's first),
    // with the key in `keyFile`.
    TestServer(const QString &certFile, const QString &keyFile, int minTls = 0, int maxTls = 0);
    ~TestServer();
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    // Binds and starts serving; false when that failed (see error()).
    bool start();
    void stop();
    QString error() const { return m_error; }

    int port() const { return m_port; }
    bool isHttps() const { return m_https; }
    QString url(const QString &path) const;

    httplib::Server &server() { return *m_server; }

    // Common handlers.
    void serve(const std::string &path, const QByteArray &body, int status = 200,
               const std::string &contentType = "application/octet-stream");
    void redirect(const std::string &path, int status, const QString &location);
    // `size` bytes of a repeating pattern, produced as the client reads.
    void serveLarge(const std::string &path, std::int64_t size);

    QList<Request> requests() const;
    int requestCount(const QString &path) const;

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    std::atomic<bool> m_listenEnded = false;
    bool m_https = false;
    int m_port = -1;
    QString m_error;
    mutable std::mutex m_mutex;
    QList<Request> m_requests;
};

} // namespace testsupport
