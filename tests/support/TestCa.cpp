/*
 * Builds a throwaway certificate chain for TLS tests with OpenSSL and writes it as PEM files into
 * a folder. The constructor makes P-256 keys, or an RSA key for the server. It builds a
 * self-signed root, optionally an intermediate signed by the root, and a server leaf signed by the
 * intermediate, by the root or by itself. Last it makes a copy of the root that is marked as
 * rejected for server authentication. unique_ptr wrappers free every certificate and key through
 * OpenSSL. The files are written only after every step succeeded, and m_valid is set last; an
 * earlier failure sets m_error instead.
 */
#include "TestCa.h"

#include <QDir>
#include <QFile>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <initializer_list>
#include <memory>

namespace testsupport {

namespace {

// Deleters that let Key and Cert release their objects with OpenSSL's free calls.
struct KeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct CertFree {
    void operator()(X509 *cert) const { X509_free(cert); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

// Turns OpenSSL's configuration text, such as "critical,CA:TRUE", into one extension. The issuer
// is in the context so that keyid:always can take the issuer's key identifier. X509_add_ext keeps
// its own copy, so the local extension is freed here.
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

Cert makeCert(EVP_PKEY *key, const char *commonName, long serial, bool expired = false, const char *earlierCommonName = "")
{
    Cert cert(X509_new());
    // Version value 2 stands for X.509 v3, the version that carries extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Times are relative to now. A normal certificate is valid from an hour ago for seven days. An
    // expired one runs from now−172800 s to now−86400 s, so it ended a day ago.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), expired ? -2L * 24 * 3600 : -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), expired ? -24L * 3600 : 7L * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    // An optional earlier CN is added first, so the subject holds two CN entries with the main one
    // last.
    if (*earlierCommonName)
        X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char *>(earlierCommonName), -1, -1, 0);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>(commonName), -1, -1, 0);
    return cert;
}

// A CA certificate; `issuer` null makes it self-signed.
Cert makeCa(EVP_PKEY *key, const char *commonName, long serial, X509 *issuer, EVP_PKEY *issuerKey)
{
    Cert ca = makeCert(key, commonName, serial);
    // A self-signed CA is its own signer, so its issuer name equals its subject.
    X509 *signer = issuer ? issuer : ca.get();
    X509_set_issuer_name(ca.get(), X509_get_subject_name(signer));
    // The steps stop at the first failure. Only an issued CA gets an authority key identifier,
    // which keyid:always takes from the signer's subject key identifier.
    const bool ok = addExtension(ca.get(), signer, NID_basic_constraints, "critical,CA:TRUE")
                    && addExtension(ca.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign")
                    && addExtension(ca.get(), signer, NID_subject_key_identifier, "hash")
                    && (!issuer || addExtension(ca.get(), signer, NID_authority_key_identifier, "keyid:always"))
                    && X509_sign(ca.get(), issuer ? issuerKey : key, EVP_sha256()) > 0;
    // Any failed step gives an empty Cert, which callers test as false.
    return ok ? std::move(ca) : Cert();
}

// Certificates (with their auxiliary trust when `aux`) or a key, into a new PEM file.
bool writePem(const QString &path, std::initializer_list<X509 *> certs, EVP_PKEY *key = nullptr, bool aux = false)
{
    // Mode "w" creates the file or truncates an existing one.
    BIO *bio = BIO_new_file(QFile::encodeName(path).constData(), "w");
    if (!bio)
        return false;
    bool ok = true;
    // Null entries are skipped, so the chain for certFile can pass an intermediate that was never
    // made.
    for (X509 *cert : certs) {
        if (cert)
            ok = ok && (aux ? PEM_write_bio_X509_AUX(bio, cert) : PEM_write_bio_X509(bio, cert)) == 1;
    }
    // The key is written unencrypted, with no cipher and no passphrase.
    if (key)
        ok = ok && PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    BIO_free(bio);
    return ok;
}

} // namespace

// Builds a Server whose names are set and whose other options keep their defaults, then delegates
// to the full constructor.
TestCa::TestCa(const QString &dir, const QString &commonName, const QString &serverNames)
    : TestCa(dir, commonName, [&] {
        Server server;
        server.names = serverNames;
        return server;
    }())
{
}

TestCa::TestCa(const QString &dir, const QString &commonName, const Server &options)
    : m_dir(dir)
{
    // Succeeds when the folder exists already. A folder that cannot be made shows up later as a
    // write failure.
    QDir().mkpath(dir);
    Key caKey(EVP_EC_gen("P-256"));
    Key intermediateKey(EVP_EC_gen("P-256"));
    // An rsaBits above zero picks an RSA server key of that size; otherwise the server key is
    // P-256 like the others.
    Key serverKey(options.rsaBits > 0 ? EVP_RSA_gen(unsigned(options.rsaBits)) : EVP_EC_gen("P-256"));
    if (!caKey || !intermediateKey || !serverKey) {
        m_error = QStringLiteral("key generation failed");
        return;
    }
    const QByteArray cn = commonName.toUtf8();
    // For example, "Test CA" gives "Test CA Intermediate".
    const QByteArray intermediateCn = cn + " Intermediate";
    const QByteArray serverCn = options.commonName.toUtf8();
    const QByteArray earlierServerCn = options.earlierCommonName.toUtf8();
    const QByteArray names = options.names.toLatin1();
    const QByteArray usage = options.usage.toLatin1();
    // Serials: 1 for the root, 2 for the server, 3 for the intermediate.
    Cert ca = makeCa(caKey.get(), cn.constData(), 1, nullptr, nullptr);
    Cert intermediate = options.intermediate && ca
        ? makeCa(intermediateKey.get(), intermediateCn.constData(), 3, ca.get(), caKey.get())
        : Cert();
    // A requested intermediate that failed makes ok false; an unrequested one is not needed.
    bool ok = ca && (intermediate || !options.intermediate);

    Cert server = makeCert(serverKey.get(), serverCn.constData(), 2, options.expired, earlierServerCn.constData());
    // The signer is chosen in order: selfSigned wins over an intermediate, and an intermediate
    // wins over the root.
    X509 *issuer = options.selfSigned ? server.get() : intermediate ? intermediate.get() : ca.get();
    EVP_PKEY *issuerKey = options.selfSigned ? serverKey.get() : intermediate ? intermediateKey.get() : caKey.get();
    ok = ok && X509_set_issuer_name(server.get(), X509_get_subject_name(issuer)) == 1
         && addExtension(server.get(), issuer, NID_basic_constraints, "critical,CA:FALSE")
         && (names.isEmpty() || addExtension(server.get(), issuer, NID_subject_alt_name, names.constData()))
         && addExtension(server.get(), issuer, NID_ext_key_usage, usage.constData())
         && (options.selfSigned || addExtension(server.get(), issuer, NID_authority_key_identifier, "keyid:always"))
         && X509_sign(server.get(), issuerKey, EVP_sha256()) > 0;
    // The same CA, marked as not to be trusted for TLS servers.
    Cert refusing(ok ? X509_dup(ca.get()) : nullptr);
    // The rejection is stored in the certificate's auxiliary trust data, which only the AUX PEM
    // form keeps. That is why serverRefusingCaFile is written with aux set.
    ok = ok && refusing && X509_add1_reject_object(refusing.get(), OBJ_nid2obj(NID_server_auth)) == 1;
    if (!ok) {
        m_error = QStringLiteral("certificate creation failed");
        return;
    }
    // For a self-signed server, the leaf itself is the anchor written to caFile.
    X509 *trusted = options.selfSigned ? server.get() : ca.get();
    // certFile holds the leaf and then the intermediate when there is one; leafFile holds the leaf
    // alone. intermediateFile is written only when an intermediate exists, and caKeyFile always
    // gets the root key.
    if (!writePem(caFile(), {trusted}) || !writePem(caKeyFile(), {}, caKey.get())
        || !writePem(serverRefusingCaFile(), {refusing.get()}, nullptr, true)
        || !writePem(certFile(), {server.get(), intermediate.get()}) || !writePem(leafFile(), {server.get()})
        || (intermediate && !writePem(intermediateFile(), {intermediate.get()}))
        || !writePem(keyFile(), {}, serverKey.get())) {
        m_error = QStringLiteral("cannot write the PEM files into ") + dir;
        return;
    }
    // Reached only after every certificate was signed and every file written.
    m_valid = true;
}

} // namespace testsupport
