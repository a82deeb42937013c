// The yardstick of bench_startup: the smallest Qt Widgets program that does
// what the update checker's "nothing newer" run does on the wire. It creates
// the application object, fetches each URL of its command line on a
// connection of its own through libcurl, with the update checker's trust
// settings (TLS 1.2 only, peers verified, the system's CAs plus the PEM file
// NIMBREL_CA_FILE names), and ends. Exit code 1 when a fetch failed.
#include <QApplication>
#include <QByteArray>

#include <curl/curl.h>

#include <cstdio>

namespace {
size_t keep(char *data, size_t size, size_t n, void *body)
{
    static_cast<QByteArray *>(body)->append(data, qsizetype(size * n));
    return size * n;
}

bool fetch(const char *url, const QByteArray &caFile)
{
    CURL *easy = curl_easy_init();
    if (!easy)
        return false;
    QByteArray body;
    curl_easy_setopt(easy, CURLOPT_URL, url);
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2) | long(CURL_SSLVERSION_MAX_TLSv1_2));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // The library's CA folder stays: the extra file takes the bundle's place.
    if (!caFile.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &keep);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    const CURLcode rc = curl_easy_perform(easy);
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    curl_easy_cleanup(easy);
    if (rc != CURLE_OK || code != 200) {
        std::fprintf(stderr, "minimalbox: %s: %s (status %ld)\n", url, curl_easy_strerror(rc), code);
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const QByteArray caFile = qgetenv("NIMBREL_CA_FILE");
    bool ok = true;
    for (int i = 1; i < argc; ++i)
        ok = fetch(argv[i], caFile) && ok;
    curl_global_cleanup();
    return ok ? 0 : 1;
}
