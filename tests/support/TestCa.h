#pragma once

#include <QString>

namespace testsupport {

// A certificate authority made for one test run, and a server certificate it
// signed (by default for 127.0.0.1 and localhost), written as PEM files into
// `dir`. Nothing outside the test trusts it.
class TestCa
{
public:
    // How the server certificate is made.
    struct Server {
        QString names = QStringLiteral("IP:127.0.0.1,DNS:localhost"); // subject alternative names, "" for none
        QString commonName = QStringLiteral("127.0.0.1");
        QString earlierCommonName = {}; // a common name before `commonName` in the subject, "" for none
        QString usage = QStringLiteral("serverAuth"); // extended key usage
        bool expired = false;
        bool selfSigned = false;   // signs itself, and is the CA file's only certificate
        bool intermediate = false; // issued by an intermediate CA that the CA signed
        int rsaBits = 0;           // an RSA key of this size; 0 for an EC key (P-256)
    };

    // `serverNames`: the server certificate's subject alternative names.
    explicit TestCa(const QString &dir, const QString &commonName = QStringLiteral("Nimbrel Test CA"),
                    const QString &serverNames = QStringLiteral("IP:127.0.0.1,DNS:localhost"));
    TestCa(const QString &dir, const QString &commonName, const Server &server);

    bool isValid() const { return m_valid; }
    QString error() const { return m_error; }
    QString caFile() const { return m_dir + QStringLiteral("/ca.pem"); }
    QString caKeyFile() const { return m_dir + QStringLiteral("/ca.key"); }
    // The CA as a trusted certificate that is refused for TLS servers
    // (`openssl x509 -addreject serverAuth -trustout`).
    QString serverRefusingCaFile() const { return m_dir + QStringLiteral("/ca-no-servers.pem"); }
    // What a server sends: its certificate, then the intermediate CA's if any.
    QString certFile() const { return m_dir + QStringLiteral("/server.pem"); }
    // The server certificate alone.
    QString leafFile() const { return m_dir + QStringLiteral("/leaf.pem"); }
    // The intermediate CA's certificate (with Server::intermediate).
    QString intermediateFile() const { return m_dir + QStringLiteral("/intermediate.pem"); }
    QString keyFile() const { return m_dir + QStringLiteral("/server.key"); }

private:
    QString m_dir;
    bool m_valid = false;
    QString m_error;
};

} // namespace testsupport
