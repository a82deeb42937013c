#pragma once

#include <QString>

namespace testsupport {

// A certificate authority made for one test run, and a server certificate it
// signed for 127.0.0.1 and localhost, written as PEM files into `dir`.
// Nothing outside the test trusts it.
class TestCa
{
public:
    // `serverNames`: the server certificate's subject alternative names.
    explicit TestCa(const QString &dir, const QString &commonName = QStringLiteral("Nimbrel Test CA"),
                    const QString &serverNames = QStringLiteral("IP:127.0.0.1,DNS:localhost"));

    bool isValid() const { return m_valid; }
    QString error() const { return m_error; }
    QString caFile() const { return m_dir + QStringLiteral("/ca.pem"); }
    QString certFile() const { return m_dir + QStringLiteral("/server.pem"); }
    QString keyFile() const { return m_dir + QStringLiteral("/server.key"); }

private:
    QString m_dir;
    bool m_valid = false;
    QString m_error;
};

} // namespace testsupport
