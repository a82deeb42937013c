#include "HttpClient.h"

#include <QIODevice>
#include <QtGlobal>

#include <curl/curl.h>
#include <unicode/uidna.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <exception>
#include <mutex>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/stat.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
struct MultiDeleter {
    void operator()(CURLM *multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
    void operator()(CURLU *url) const { curl_url_cleanup(url); }
};

// One of the library's built-in CA settings (CURLINFO_CAPATH or _CAINFO).
QByteArray builtInCaSetting(CURLINFO info)
{
    QByteArray path;
    if (CURL *probe = curl_easy_init()) {
        char *builtIn = nullptr;
        if (curl_easy_getinfo(probe, info, &builtIn) == CURLE_OK && builtIn)
            path = builtIn;
        curl_easy_cleanup(probe);
    }
    return path;
}

// The library's own folder of hashed system CAs, when it has one that exists;
// null keeps its bundle file.
const char *systemCaFolder()
{
    static const QByteArray folder = [] {
        const QByteArray path = builtInCaSetting(CURLINFO_CAPATH);
        struct stat info {};
        return !path.isEmpty() && ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) ? path : QByteArray();
    }();
    return folder.isEmpty() ? nullptr : folder.constData();
}

// The library's own bundle file of system CAs, used when it has no folder.
const char *systemCaBundle()
{
    static const QByteArray file = builtInCaSetting(CURLINFO_CAINFO);
    return file.isEmpty() ? nullptr : file.constData();
}

bool startsWithNoCase(const QByteArray &line, const char *prefix)
{
    return line.toLower().startsWith(QByteArray(prefix));
}

// What a download's trust store gets besides the system's CAs: the library's
// own verification flags (a CA file may hold an intermediate CA as the anchor,
// and trusted certificates are looked up first) and the extra CA file. The
// notice browser's check builds its store through this as well.
bool completeTrustStore(X509_STORE *store, const QByteArray &caFile)
{
    X509_STORE_set_flags(store, X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_TRUSTED_FIRST);
    return caFile.isEmpty() || X509_STORE_load_file(store, caFile.constData()) == 1;
}

// The bytes of an IPv4 or IPv6 address written as `host`; empty for a name.
QByteArray addressBytes(const QByteArray &host)
{
    unsigned char address[sizeof(in6_addr)];
    if (inet_pton(AF_INET, host.constData(), address) == 1)
        return QByteArray(reinterpret_cast<const char *>(address), sizeof(in_addr));
    if (inet_pton(AF_INET6, host.constData(), address) == 1)
        return QByteArray(reinterpret_cast<const char *>(address), sizeof(in6_addr));
    return QByteArray();
}

bool isAscii(const QByteArray &bytes)
{
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The host as a connection names it, and so checks the server's certificate
// against: an internationalised name in its ASCII (punycode) form, a name in
// ASCII and an address as they are. Empty when the name has no ASCII form.
// Both requests and the browser's trust check convert here, from UTF-8 by
// IDNA2008 with the UTS #46 mapping (falling back to the transitional one),
// never through the library: it reads a host in the locale's character set,
// so a C locale, as services and schedulers start programs, would refuse
// every such name.
QByteArray connectionHostName(const QByteArray &utf8)
{
    if (isAscii(utf8))
        return utf8;
    for (const uint32_t options : {uint32_t(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ),
                                   uint32_t(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ)}) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<UIDNA, void (*)(UIDNA *)> idna(uidna_openUTS46(options, &status), &uidna_close);
        if (U_FAILURE(status))
            continue;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        QByteArray ascii(utf8.size() * 4 + 64, Qt::Uninitialized);
        const int32_t length = uidna_nameToASCII_UTF8(idna.get(), utf8.constData(), int32_t(utf8.size()),
                                                      ascii.data(), int32_t(ascii.size()), &info, &status);
        if (U_SUCCESS(status) && info.errors == 0 && length > 0 && length <= ascii.size()) {
            ascii.truncate(length);
            return ascii;
        }
    }
    return QByteArray();
}

// What a request hands the library: `url` with the path encoded and the host
// in its ASCII form, parsed without letting the library guess a scheme (it
// would take "dif/product/FLAG_VERSION_FILE" for "http://dif/..." and ask a
// machine named "dif"). Null when it is no http or https address, with
// `refusal` saying why.
std::unique_ptr<CURLU, UrlDeleter> requestUrl(const QString &url, QString &refusal)
{
    const QByteArray encoded = HttpClient::encodeUrl(url);
    if (!startsWithNoCase(encoded, "http://") && !startsWithNoCase(encoded, "https://")) {
        refusal = QStringLiteral("not an http:// or https:// address");
        return nullptr;
    }
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed)
        throw EHttpError(QStringLiteral("The HTTP library could not be initialised"));
    if (const CURLUcode uc = curl_url_set(parsed.get(), CURLUPART_URL, encoded.constData(), 0); uc != CURLUE_OK) {
        refusal = QStringLiteral("not a valid address (%1)").arg(QString::fromUtf8(curl_url_strerror(uc)));
        return nullptr;
    }
    // The library has decoded escapes in the host; it would convert the
    // result itself, by the locale.
    char *host = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || !host) {
        refusal = QStringLiteral("not an address with a host");
        return nullptr;
    }
    const QByteArray written(host);
    curl_free(host);
    if (!isAscii(written)) {
        const QByteArray ascii = connectionHostName(written);
        if (ascii.isEmpty() || curl_url_set(parsed.get(), CURLUPART_HOST, ascii.constData(), 0) != CURLUE_OK) {
            refusal = QStringLiteral("not an address with a valid host name");
            return nullptr;
        }
    }
    return parsed;
}

// A certificate's name against a host name, as the library compares them for
// a download: without case (ASCII), trailing dots ignored; a leading "*."
// stands for exactly one label when the name has two dots or more, and never
// for an address.
bool nameMatches(QByteArray pattern, QByteArray host)
{
    if (pattern.endsWith('.'))
        pattern.chop(1);
    if (host.endsWith('.'))
        host.chop(1);
    if (pattern.isEmpty() || host.isEmpty() || pattern.contains('\0'))
        return false;
    pattern = pattern.toLower();
    host = host.toLower();
    if (!pattern.startsWith("*."))
        return pattern == host;
    if (!addressBytes(host).isEmpty())
        return false;
    if (pattern.lastIndexOf('.') == 1)
        return pattern == host;
    const qsizetype hostLabelEnd = host.indexOf('.');
    return hostLabelEnd >= 0 && host.mid(hostLabelEnd) == pattern.mid(1);
}

// Whether a server certificate names `host`, by the library's rule for a
// download: its alternative names of the host's kind (an address byte for
// byte); its last common name only when it has no name or address among its
// alternative names at all.
bool certificateNamesHost(X509 *cert, const QByteArray &host)
{
    const QByteArray address = addressBytes(host);

    bool hasNames = false;
    bool matched = false;
    if (auto *names = static_cast<GENERAL_NAMES *>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr))) {
        for (int i = 0; i < sk_GENERAL_NAME_num(names) && !matched; ++i) {
            const GENERAL_NAME *name = sk_GENERAL_NAME_value(names, i);
            if (name->type != GEN_DNS && name->type != GEN_IPADD)
                continue;
            hasNames = true;
            const ASN1_STRING *value = name->type == GEN_DNS ? name->d.dNSName : name->d.iPAddress;
            const QByteArray bytes(reinterpret_cast<const char *>(ASN1_STRING_get0_data(value)), ASN1_STRING_length(value));
            if (name->type == GEN_IPADD)
                matched = !address.isEmpty() && bytes == address;
            else
                matched = address.isEmpty() && nameMatches(bytes, host);
        }
        GENERAL_NAMES_free(names);
    }
    if (matched || hasNames)
        return matched;

    const X509_NAME *subject = X509_get_subject_name(cert);
    int last = -1;
    for (int next = 0; (next = X509_NAME_get_index_by_NID(subject, NID_commonName, last)) >= 0;)
        last = next;
    if (last < 0)
        return false;
    unsigned char *utf8 = nullptr;
    const int size = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, last)));
    if (size < 0)
        return false;
    const QByteArray commonName(reinterpret_cast<const char *>(utf8), size);
    OPENSSL_free(utf8);
    return nameMatches(commonName, host);
}

} // namespace

struct HttpClient::Handles {
    std::unique_ptr<CURLU, UrlDeleter> url; // of the hop in progress; outlives the easy handle
    // The transfer runs in a multi handle so that the wait for the network can
    // be cut into short slices and the caller's idle handler runs between them.
    std::unique_ptr<CURLM, MultiDeleter> multi;
    std::unique_ptr<CURL, EasyDeleter> easy;
    std::unique_ptr<curl_slist, ListDeleter> headers;
    QByteArray caFile; // read by the TLS set-up callback during perform
};

// What one hop of a request shares with the callbacks.
struct HttpClient::Transfer {
    HttpClient *client = nullptr;
    CURL *easy = nullptr;
    QIODevice *out = nullptr;
    bool head = false;

    long code = 0;
    QByteArray statusLine;
    std::int64_t contentLength = -1;
    bool bodyWanted = false; // a 2xx answer, whose body goes to `out`
    std::int64_t count = 0;
    std::int64_t reported = 0;
    Clock::time_point lastReport;
    Clock::time_point lastCall = Clock::now(); // of a work or idle handler

    // The read clock runs only once the connection is up: until then the
    // connect time-out alone applies.
    bool connected = false;
    Clock::time_point lastActivity = Clock::now();
    curl_off_t lastDlnow = 0;

    bool cancelled = false;
    bool timedOut = false;
    bool writeFailed = false;
    QByteArray multiError; // the library's transfer loop itself failed
    std::exception_ptr handlerError; // a handler threw; it must not cross the C library

    void touch() { lastActivity = Clock::now(); }

    // Reports the bytes that came after the last work event once its interval
    // is over, so that a stall shows what has arrived; false when it threw.
    bool catchUp()
    {
        const Clock::time_point now = Clock::now();
        if (count == reported || now - lastReport < std::chrono::milliseconds(client->m_workIntervalMs))
            return true;
        lastReport = now;
        return report();
    }

    // The idle handler, when no handler ran for a while; false when it threw.
    bool idle()
    {
        if (!client->m_onIdle || Clock::now() - lastCall < std::chrono::milliseconds(IdleIntervalMs))
            return true;
        lastCall = Clock::now();
        try {
            client->m_onIdle();
        } catch (...) {
            handlerError = std::current_exception();
            return false;
        }
        return true;
    }

    bool report()
    {
        reported = count;
        if (!client->m_onWork)
            return true;
        lastCall = Clock::now();
        try {
            client->m_onWork(count);
        } catch (...) {
            handlerError = std::current_exception();
            return false;
        }
        return true;
    }

    static size_t onHeader(char *data, size_t size, size_t n, void *user)
    {
        auto *t = static_cast<Transfer *>(user);
        const size_t bytes = size * n;
        t->touch();
        const QByteArray line(data, qsizetype(bytes));
        if (line.startsWith("HTTP/")) {
            // A new response (an interim 1xx may come before the real one).
            t->statusLine = line.trimmed();
            t->contentLength = -1;
            t->bodyWanted = false;
        } else if (startsWithNoCase(line, "content-length:")) {
            bool ok = false;
            const qlonglong value = line.mid(15).trimmed().toLongLong(&ok);
            if (ok && value >= 0)
                t->contentLength = value;
        } else if (line == "\r\n" || line == "\n") {
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &t->code);
            if (t->code >= 200 && t->code < 300 && !t->head) {
                t->bodyWanted = true;
                if (t->client->m_onWorkBegin) {
                    try {
                        t->client->m_onWorkBegin(t->contentLength >= 0 ? t->contentLength : 0);
                    } catch (...) {
                        t->handlerError = std::current_exception();
                        return 0;
                    }
                }
            }
        }
        return bytes;
    }

    static size_t onWrite(char *data, size_t size, size_t n, void *user)
    {
        auto *t = static_cast<Transfer *>(user);
        const size_t bytes = size * n;
        t->touch();
        if (!t->bodyWanted || !t->out)
            return bytes; // bodies of redirects and error pages are not the file
        if (t->out->write(data, qint64(bytes)) != qint64(bytes)) {
            t->writeFailed = true;
            return 0;
        }
        t->count += qint64(bytes);
        // The library hands over 16 KB at a time; reporting each block would make
        // the GUI's message pumping, not the network, the limit.
        const Clock::time_point now = Clock::now();
        if (t->reported == 0 || now - t->lastReport >= std::chrono::milliseconds(t->client->m_workIntervalMs)) {
            if (!t->report())
                return 0;
            t->lastReport = now;
        }
        // The handler pumps messages, so a cancel click lands here first.
        if (t->client->m_cancel) {
            t->cancelled = true;
            return 0;
        }
        return bytes;
    }

    static int onProgress(void *user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow)
    {
        auto *t = static_cast<Transfer *>(user);
        if (t->client->m_cancel) {
            t->cancelled = true;
            return 1;
        }
        if (dlnow + ulnow != t->lastDlnow) {
            t->lastDlnow = dlnow + ulnow;
            t->touch();
        }
        if (!t->connected)
            return 0;
        // The library has no read time-out of its own: its total time-out would also
        // cut a slow but live download, so silence is measured here.
        const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t->lastActivity);
        if (t->client->m_readTimeoutMs > 0 && idle.count() > t->client->m_readTimeoutMs) {
            t->timedOut = true;
            return 1;
        }
        return 0;
    }

    // Runs this hop to its end. The waits for the network last at most
    // IdleIntervalMs each, and the idle handler runs between them, so that a
    // window stays alive and a cancel takes effect while no data arrives.
    CURLcode run(CURLM *multi)
    {
        if (CURLMcode mc = curl_multi_add_handle(multi, easy); mc != CURLM_OK) {
            multiError = curl_multi_strerror(mc);
            return CURLE_FAILED_INIT;
        }
        struct Remove {
            CURLM *multi;
            CURL *easy;
            ~Remove() { curl_multi_remove_handle(multi, easy); } // also ends a hop left half-way
        } remove{multi, easy};
        for (;;) {
            int running = 0;
            CURLMcode mc = curl_multi_perform(multi, &running);
            int queued = 0;
            while (const CURLMsg *message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                    return message->data.result;
            }
            if (mc == CURLM_OK && running == 0)
                mc = CURLM_INTERNAL_ERROR; // ended without saying how
            if (mc == CURLM_OK && !catchUp())
                return CURLE_ABORTED_BY_CALLBACK;
            if (mc == CURLM_OK && !idle())
                return CURLE_ABORTED_BY_CALLBACK;
            if (mc == CURLM_OK && client->m_cancel) {
                cancelled = true;
                return CURLE_ABORTED_BY_CALLBACK;
            }
            if (mc == CURLM_OK)
                mc = curl_multi_poll(multi, nullptr, 0, IdleIntervalMs, nullptr);
            if (mc != CURLM_OK) {
                multiError = curl_multi_strerror(mc);
                return CURLE_FAILED_INIT;
            }
        }
    }

    // Called once the connection (TLS included) is up, before the request goes out.
    static int onConnected(void *user, char *, char *, int, int)
    {
        auto *t = static_cast<Transfer *>(user);
        t->connected = true;
        t->touch();
        return CURL_PREREQFUNC_OK;
    }

    static CURLcode onSslContext(CURL *, void *sslCtx, void *user)
    {
        const auto *handles = static_cast<const HttpClient::Handles *>(user);
        X509_STORE *store = SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(sslCtx));
        if (!store || !completeTrustStore(store, handles->caFile))
            return CURLE_SSL_CACERT_BADFILE;
        return CURLE_OK;
    }
};

HttpClient::HttpClient()
    : m_handles(std::make_unique<Handles>())
{
    globalInit();
    m_handles->easy.reset(curl_easy_init());
    m_handles->multi.reset(curl_multi_init());
    if (!m_handles->easy || !m_handles->multi)
        throw EHttpError(QStringLiteral("The HTTP library could not be initialised"));
    m_caFile = qEnvironmentVariable("NIMBREL_CA_FILE");
    // An empty cookie file turns the cookie engine on for this client's requests.
    curl_easy_setopt(m_handles->easy.get(), CURLOPT_COOKIEFILE, "");
}

HttpClient::~HttpClient() = default;

bool HttpClient::trustsServer(const QList<QByteArray> &chain, const QString &host) const
{
    if (chain.isEmpty() || host.isEmpty())
        return false;
    struct Free {
        void operator()(SSL_CTX *tls) const { SSL_CTX_free(tls); }
        void operator()(X509 *cert) const { X509_free(cert); }
        void operator()(X509_STORE_CTX *ctx) const { X509_STORE_CTX_free(ctx); }
        void operator()(STACK_OF(X509) *certs) const { sk_X509_pop_free(certs, X509_free); }
    };
    // The TLS context a download's connection starts from (with the system's
    // settings, such as its security level), and the store the library and
    // onSslContext give it: the system's CAs as the library finds them, its
    // flags and the extra file.
    std::unique_ptr<SSL_CTX, Free> tls(SSL_CTX_new(TLS_client_method()));
    X509_STORE *store = tls ? SSL_CTX_get_cert_store(tls.get()) : nullptr;
    if (!store)
        return false;
    const char *folder = systemCaFolder();
    const char *bundle = folder ? nullptr : systemCaBundle();
    if ((folder && X509_STORE_load_path(store, folder) != 1) || (bundle && X509_STORE_load_file(store, bundle) != 1))
        return false;
    if (!completeTrustStore(store, m_caFile.toLocal8Bit()))
        return false;

    std::unique_ptr<X509, Free> server;
    std::unique_ptr<STACK_OF(X509), Free> intermediates(sk_X509_new_null());
    for (const QByteArray &der : chain) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(der.constData());
        X509 *cert = d2i_X509(nullptr, &bytes, long(der.size()));
        if (!cert)
            return false;
        if (!server)
            server.reset(cert);
        else if (!intermediates || !sk_X509_push(intermediates.get(), cert)) {
            X509_free(cert);
            return false;
        }
    }
    std::unique_ptr<X509_STORE_CTX, Free> ctx(X509_STORE_CTX_new());
    if (!ctx || X509_STORE_CTX_init(ctx.get(), store, server.get(), intermediates.get()) != 1)
        return false;
    // As the TLS library checks a server's chain in a handshake: for a TLS
    // server, with the trust settings for one (a CA marked as not trusted for
    // servers is refused), at the context's security level.
    X509_STORE_CTX_set_default(ctx.get(), "ssl_server");
    X509_VERIFY_PARAM *param = X509_STORE_CTX_get0_param(ctx.get());
    X509_VERIFY_PARAM_set_auth_level(param, SSL_CTX_get_security_level(tls.get()));
    if (X509_VERIFY_PARAM_set1(param, SSL_CTX_get0_param(tls.get())) != 1)
        return false;
    // The library checks the host itself once the chain holds, by the name
    // its connection went to.
    const QByteArray connectionHost = connectionHostName(host.toUtf8());
    return !connectionHost.isEmpty() && X509_verify_cert(ctx.get()) == 1 && certificateNamesHost(server.get(), connectionHost);
}

HttpClient::Body HttpClient::get(const QString &url, QIODevice &out)
{
    return perform(url, &out);
}

void HttpClient::head(const QString &url)
{
    perform(url, nullptr);
}

HttpClient::Body HttpClient::perform(const QString &url, QIODevice *out)
{
    CURL *easy = m_handles->easy.get();
    m_cancel = false;
    m_responseCode = 0;
    m_statusLine.clear();
    m_location.clear();

    QByteArray headerAccept = "Accept: " + m_accept.toUtf8();
    m_handles->headers.reset(curl_slist_append(nullptr, headerAccept.constData()));
    m_handles->caFile = m_caFile.toLocal8Bit();

    char errorBuffer[CURL_ERROR_SIZE];
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    // The handle outlives this call; it must not keep pointers into this frame.
    struct Detach {
        CURL *easy;
        ~Detach()
        {
            curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
            curl_easy_setopt(easy, CURLOPT_HEADERDATA, nullptr);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, nullptr);
            curl_easy_setopt(easy, CURLOPT_XFERINFODATA, nullptr);
            curl_easy_setopt(easy, CURLOPT_PREREQDATA, nullptr);
            curl_easy_setopt(easy, CURLOPT_CURLU, nullptr);
        }
    } detach{easy};
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L); // our own loop asks the handler first
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1)); // keeps the reason phrase
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, m_accept.isEmpty() ? nullptr : m_handles->headers.get());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, m_userAgent.isEmpty() ? nullptr : m_userAgent.toUtf8().constData());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(m_connectTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 512L * 1024L);
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // The system's CAs are looked up in their hashed folder as a chain needs
    // them; decoding the whole bundle would cost tens of milliseconds per
    // connection, and each dialog makes a new one.
    if (const char *folder = systemCaFolder()) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(easy, CURLOPT_CAPATH, folder);
    }
    // The extra CA is added to the store per connection; a cached store would miss it.
    curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &Transfer::onSslContext);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, m_handles.get());
    curl_easy_setopt(easy, CURLOPT_NOBODY, out ? 0L : 1L);
    if (out)
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onWrite);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Transfer::onConnected);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);

    // Refused before anything goes out, and so before any name lookup.
    QString refusal;
    m_handles->url = requestUrl(url, refusal);
    if (!m_handles->url)
        throw EHttpError(refusal.left(1).toUpper() + refusal.mid(1) + QStringLiteral(": ") + url);

    QString current = url;
    int redirects = 0;
    for (;;) {
        Transfer t;
        t.client = this;
        t.easy = easy;
        t.out = out;
        t.head = out == nullptr;
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);
        curl_easy_setopt(easy, CURLOPT_PREREQDATA, &t);
        curl_easy_setopt(easy, CURLOPT_CURLU, m_handles->url.get());
        errorBuffer[0] = '\0';

        const CURLcode rc = t.run(m_handles->multi.get());

        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        m_responseCode = int(code);
        m_statusLine = QString::fromLatin1(t.statusLine);
        m_location.clear();
        const bool redirect = code >= 300 && code < 400;
        // The next hop, when the answer names one that may be asked; otherwise
        // what the server named instead.
        std::unique_ptr<CURLU, UrlDeleter> next;
        QString noTarget;
        if (redirect) {
            char *target = nullptr;
            if (curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &target) == CURLE_OK && target) {
                const QString named = QString::fromUtf8(target);
                QString why;
                next = requestUrl(named, why);
                if (next)
                    m_location = named;
                else
                    noTarget = QStringLiteral("the server named the Location %1, %2").arg(named, why);
            } else {
                noTarget = QStringLiteral("the server named no Location");
            }
        }
        const QString status = m_statusLine.isEmpty() ? QStringLiteral("HTTP status %1").arg(code) : m_statusLine;

        // The last block is always reported, so the count ends at what was received.
        if (!t.cancelled && !t.handlerError && t.count != t.reported)
            t.report();
        if (t.handlerError)
            std::rethrow_exception(t.handlerError);
        if (t.cancelled)
            throw EHttpError(QStringLiteral("Request cancelled: ") + current);
        if (t.timedOut)
            throw EHttpError(QStringLiteral("Read timed out: no data for %1 ms from %2").arg(m_readTimeoutMs).arg(current));
        if (t.writeFailed)
            throw EHttpError(QStringLiteral("Could not write the received data: ") + (out ? out->errorString() : QString()));
        if (!t.multiError.isEmpty())
            throw EHttpError(QString::fromUtf8(t.multiError));
        // The library ends a body cut short by a clean close this way, whether
        // a length was announced or the last chunk never came.
        const bool truncated = rc == CURLE_PARTIAL_FILE && code >= 200 && code < 300;
        if (rc != CURLE_OK && !truncated) {
            const QString detail = QString::fromUtf8(errorBuffer).trimmed();
            QString message = QString::fromUtf8(curl_easy_strerror(rc));
            if (!detail.isEmpty())
                message += QStringLiteral(": ") + detail;
            // A redirect's answer that broke off: what the server said comes first.
            if (redirect)
                message = status + QStringLiteral(": ") + message;
            throw EHttpError(message);
        }

        if (redirect && m_location.isEmpty())
            throw EHttpError(status + QStringLiteral(": ") + noTarget);
        if (redirect) {
            if (redirects >= m_maxRedirects)
                throw EHttpError(QStringLiteral("Too many redirects (%1): %2").arg(m_maxRedirects).arg(m_statusLine));
            ++redirects;
            if (m_onRedirect && !m_onRedirect(m_location, redirects))
                throw EHttpError(m_statusLine);
            current = m_location;
            m_handles->url = std::move(next);
            continue;
        }
        if (code >= 300 || code < 200)
            throw EHttpError(status);
        return truncated ? Body::Truncated : Body::Complete;
    }
}

QByteArray HttpClient::encodeUrl(const QString &url)
{
    const auto in = [](const char *set, char c) { return std::memchr(set, c, std::strlen(set)) != nullptr; };
    const QByteArray utf8 = url.toUtf8();
    // The scheme and the host stay as written: only the path, query and
    // fragment are encoded (a host holds none of these characters).
    qsizetype start = 0;
    const qsizetype scheme = utf8.indexOf("://");
    const auto schemeChar = [&](char c) { return std::isalnum(static_cast<unsigned char>(c)) || in("+-.", c); };
    if (scheme > 0 && std::all_of(utf8.cbegin(), utf8.cbegin() + scheme, schemeChar))
        start = scheme + 3;
    while (start < utf8.size() && !in("/?#", utf8.at(start)))
        ++start;

    const auto isHex = [&](qsizetype i) { return i < utf8.size() && in("0123456789abcdefABCDEF", utf8.at(i)); };
    QByteArray result = utf8.left(start);
    result.reserve(utf8.size() + 16);
    for (qsizetype i = start; i < utf8.size(); ++i) {
        const char c = utf8.at(i);
        const auto byte = static_cast<unsigned char>(c);
        const bool allowed = byte > 0x20 && byte < 0x7f && !in("\"<>\\^`{|}", c)
            && (c != '%' || (isHex(i + 1) && isHex(i + 2)));
        if (allowed) {
            result += c;
        } else {
            static const char digits[] = "0123456789ABCDEF";
            result += '%';
            result += digits[byte >> 4];
            result += digits[byte & 0x0f];
        }
    }
    return result;
}

} // namespace platform
