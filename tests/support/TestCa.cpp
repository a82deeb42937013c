#include "TestCa.h"

#include <QDir>
#include <QFile>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace testsupport {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct CertFree {
    void operator()(X509 *cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

bool addExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    const bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

Cert makeCert(EVP_PKEY *key, const char *commonName, long serial)
{
    Cert cert(X509_new());
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>(commonName), -1, -1, 0);
    return cert;
}

bool writePem(const QString &path, X509 *cert, EVP_PKEY *key)
{
    BIO *bio = BIO_new_file(QFile::encodeName(path).constData(), "w");
    if (!bio)
        return false;
    const bool ok = cert ? PEM_write_bio_X509(bio, cert) == 1
                         : PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    BIO_free(bio);
    return ok;
}

} // namespace

TestCa::TestCa(const QString &dir, const QString &commonName, const QString &serverNames)
    : m_dir(dir)
{
    QDir().mkpath(dir);
    Key caKey(EVP_EC_gen("P-256"));
    Key serverKey(EVP_EC_gen("P-256"));
    if (!caKey || !serverKey) {
        m_error = QStringLiteral("key generation failed");
        return;
    }
    const QByteArray cn = commonName.toUtf8();
    const QByteArray names = serverNames.toLatin1();
    Cert ca = makeCert(caKey.get(), cn.constData(), 1);
    X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
    bool ok = addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE")
              && addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign")
              && addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash")
              && X509_sign(ca.get(), caKey.get(), EVP_sha256()) > 0;

    Cert server = makeCert(serverKey.get(), "127.0.0.1", 2);
    X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
    ok = ok && addExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE")
         && addExtension(server.get(), ca.get(), NID_subject_alt_name, names.constData())
         && addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth")
         && addExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always")
         && X509_sign(server.get(), caKey.get(), EVP_sha256()) > 0;
    if (!ok) {
        m_error = QStringLiteral("certificate creation failed");
        return;
    }
    if (!writePem(caFile(), ca.get(), nullptr) || !writePem(certFile(), server.get(), nullptr)
        || !writePem(keyFile(), nullptr, serverKey.get())) {
        m_error = QStringLiteral("cannot write the PEM files into ") + dir;
        return;
    }
    m_valid = true;
}

} // namespace testsupport
