#pragma once

#include "Exception.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QIODevice;

namespace platform {

// A request that did not end with a usable response: no connection, a time-out,
// a TLS failure, an HTTP error status, a refused redirect, a cancel. The message
// says which, and goes into the update checker's log lines.
class EHttpError : public Exception
{
public:
    using Exception::Exception;
};

// A blocking HTTP/HTTPS client for the GUI thread, one request at a time.
// It follows redirects itself so that a handler can refuse one, reports progress
// and idle time through handlers (which may pump the GUI's messages and call
// disconnect()), and always verifies TLS peers (system trust store plus an
// optional extra CA).
class HttpClient
{
public:
    // Announced body size (0 when the response does not announce one).
    using WorkBeginHandler = std::function<void(std::int64_t size)>;
    // Bytes of the body received so far (see setWorkInterval).
    using WorkHandler = std::function<void(std::int64_t count)>;
    // Asked before each redirect is followed; false refuses it, and the request
    // then fails with the redirect's own status.
    using RedirectHandler = std::function<bool(const QString &target, int redirectCount)>;
    // Called while a request waits and no work event came for IdleIntervalMs:
    // while it connects, before the answer, and while the server is silent.
    using IdleHandler = std::function<void()>;

    static constexpr int DefaultTimeoutMs = 60000;
    static constexpr int DefaultMaxRedirects = 15;
    static constexpr int IdleIntervalMs = 50;

    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    void setAccept(const QString &accept) { m_accept = accept; }
    void setUserAgent(const QString &userAgent) { m_userAgent = userAgent; }
    QString accept() const { return m_accept; }
    QString userAgent() const { return m_userAgent; }

    // Time to establish a connection, and the longest silence once it is up.
    void setConnectTimeout(int ms) { m_connectTimeoutMs = ms; }
    void setReadTimeout(int ms) { m_readTimeoutMs = ms; }
    int connectTimeout() const { return m_connectTimeoutMs; }
    int readTimeout() const { return m_readTimeoutMs; }
    void setMaxRedirects(int count) { m_maxRedirects = count; }
    // Shortest time between two work events; the first and the last block of a
    // body are always reported.
    void setWorkInterval(int ms) { m_workIntervalMs = ms; }

    // A PEM file of CAs trusted in addition to the system's; taken from
    // NIMBREL_CA_FILE when the client is made. Empty for none.
    void setCaFile(const QString &path) { m_caFile = path; }
    QString caFile() const { return m_caFile; }

    // Whether this client's requests would trust a TLS server that shows
    // `chain` (DER certificates, the server's own first) as `host` (a name,
    // internationalised ones in Unicode or in their ASCII form, or an
    // address): issued under the system's CAs or the extra CA file, valid
    // now, for a TLS server, and naming the host, checked exactly as a
    // request's connection checks them. For other clients of the same server,
    // such as the notice browser.
    bool trustsServer(const QList<QByteArray> &chain, const QString &host) const;

    void setWorkBeginHandler(WorkBeginHandler handler) { m_onWorkBegin = std::move(handler); }
    void setWorkHandler(WorkHandler handler) { m_onWork = std::move(handler); }
    void setRedirectHandler(RedirectHandler handler) { m_onRedirect = std::move(handler); }
    void setIdleHandler(IdleHandler handler) { m_onIdle = std::move(handler); }

    // How the body of a GET that did not throw ended.
    enum class Body {
        Complete,
        // The connection closed cleanly before the body was whole: short of its
        // announced length, or a chunked body without its last chunk.
        Truncated,
    };

    // GET into `out` (open for writing). Only the body of a 2xx answer is written;
    // a status of 300 and above after the redirects throws EHttpError, as does a
    // redirect that names no http or https address to go on with (its message
    // starts with the redirect's status line). A body cut short by a clean close
    // does not throw: it comes back as Truncated. A URL, or a redirect's target,
    // that is no http:// or https:// address is refused before any name lookup.
    Body get(const QString &url, QIODevice &out);
    // HEAD; error statuses throw as for get().
    void head(const QString &url);

    // Ends the request in progress (from a handler); it then throws "cancelled".
    void disconnect() { m_cancel = true; }

    // The last response received (of the last hop, also when the request threw).
    int responseCode() const { return m_responseCode; }
    QString responseText() const { return m_statusLine; } // "HTTP/1.1 200 OK"
    // Absolute, of a 3xx answer that named an http or https address; empty
    // when it named none (no Location, an empty one, another scheme).
    QString location() const { return m_location; }

    // The URL as it goes out: what a URL may not hold (blanks, control
    // characters, quotes, "<>\\^`{|}", a "%" that starts no escape, and non-ASCII
    // as its UTF-8 bytes) percent-encoded after the host; escapes already there
    // and reserved characters (/ ? # & = : ...) kept as they are. Version files
    // name server folders and installers as people write them.
    static QByteArray encodeUrl(const QString &url);

    struct Transfer; // the state one request shares with the library's callbacks

private:
    Body perform(const QString &url, QIODevice *out);

    QString m_accept;
    QString m_userAgent;
    QString m_caFile;
    int m_connectTimeoutMs = DefaultTimeoutMs;
    int m_readTimeoutMs = DefaultTimeoutMs;
    int m_maxRedirects = DefaultMaxRedirects;
    int m_workIntervalMs = 20;
    WorkBeginHandler m_onWorkBegin;
    WorkHandler m_onWork;
    RedirectHandler m_onRedirect;
    IdleHandler m_onIdle;
    bool m_cancel = false;

    int m_responseCode = 0;
    QString m_statusLine;
    QString m_location;

    struct Handles;
    std::unique_ptr<Handles> m_handles;
};

} // namespace platform
