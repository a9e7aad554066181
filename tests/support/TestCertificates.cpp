/*
 * Makes P-256 keys and X.509 certificates with OpenSSL and stores them as PEM files for test
 * servers. The constructor creates an authority key and a certificate signed with it, and keeps
 * both in memory. issue and issueExpired use them to sign a server certificate over a fresh key,
 * while selfSigned needs no authority object. One counter in the object supplies both serial
 * numbers and file names. A failed check throws std::runtime_error.
 */
#include "tests/support/TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace tests {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Certificate = std::unique_ptr<X509, CertificateFree>;

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificates: ") + what);
}

Key newKey() {
    Key key(EVP_EC_gen("P-256"));
    check(key != nullptr, "cannot make a key");
    return key;
}

// Parses `value` in OpenSSL's configuration syntax. X509_add_ext stores a copy, so the parsed
// extension is still owned here and is freed afterwards.
void addExtension(X509* certificate, X509V3_CTX* ctx, int nid, const std::string& value) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, ctx, nid, value.c_str());
    check(extension != nullptr, "bad extension");
    check(X509_add_ext(certificate, extension, -1) == 1, "cannot add an extension");
    X509_EXTENSION_free(extension);
}

// Valid from an hour ago for a week (or over the seconds from now given);
// signed by `issuer` with `issuerKey`, or by itself when there is no issuer.
Certificate makeCertificate(EVP_PKEY* key, const std::string& commonName, bool authority, const std::string& altNames,
                            long serial, X509* issuer, EVP_PKEY* issuerKey, long validFrom = -3600,
                            long validUntil = 7 * 24 * 3600) {
    Certificate certificate(X509_new());
    X509* c = certificate.get();
    check(c != nullptr, "cannot make a certificate");
    // Version numbers count from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
    X509_gmtime_adj(X509_getm_notBefore(c), validFrom);
    X509_gmtime_adj(X509_getm_notAfter(c), validUntil);
    X509_set_pubkey(c, key);
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Vorl tests"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                               -1, 0);
    // The name is copied, so the subject must be complete by now: without an issuer it becomes the
    // issuer name too.
    X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : name);

    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context tells the identifier extensions which certificates to read: the subject's public
    // key for "hash", the issuer's key identifier for "keyid". For a self-signed certificate both
    // are `c`, so the key must be set and the subject identifier added before the authority
    // identifier.
    X509V3_set_ctx(&ctx, issuer ? issuer : c, c, nullptr, nullptr, 0);
    addExtension(c, &ctx, NID_basic_constraints, authority ? "critical,CA:TRUE" : "critical,CA:FALSE");
    addExtension(c, &ctx, NID_key_usage, authority ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
    addExtension(c, &ctx, NID_subject_key_identifier, "hash");
    addExtension(c, &ctx, NID_authority_key_identifier, "keyid:always");
    if (!authority) {
        addExtension(c, &ctx, NID_ext_key_usage, "serverAuth");
        addExtension(c, &ctx, NID_subject_alt_name, altNames);
    }
    // Signing comes last because the signature covers all the fields and extensions above.
    // X509_sign returns the signature's length, hence the test for more than zero.
    check(X509_sign(c, issuerKey ? issuerKey : key, EVP_sha256()) > 0, "cannot sign");
    return certificate;
}

void writeCertificate(const std::string& path, X509* certificate) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    check(f != nullptr, "cannot write a certificate file");
    bool ok = PEM_write_X509(f, certificate) == 1;
    // fclose runs first in the condition, so the file is closed even when the write failed, and an
    // error in flushing buffered data counts as a failure too.
    check(std::fclose(f) == 0 && ok, "cannot write a certificate file");
}

void writeKey(const std::string& path, EVP_PKEY* key) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    check(f != nullptr, "cannot write a key file");
    bool ok = PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    check(std::fclose(f) == 0 && ok, "cannot write a key file");
}

// The certificate and its key as `stem`.pem and `stem`.key.
TlsIdentity written(const std::string& stem, X509* certificate, EVP_PKEY* key) {
    TlsIdentity identity{stem + ".pem", stem + ".key"};
    writeCertificate(identity.certificateFile, certificate);
    writeKey(identity.keyFile, key);
    return identity;
}

// A folder that already exists is no error, so several identities can share one.
std::string prepared(std::string folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    check(!ec, "cannot make the certificates' folder");
    return folder;
}

}  // namespace

struct TestCertificateAuthority::Impl {
    Key key;
    Certificate certificate;
};

TestCertificateAuthority::TestCertificateAuthority(std::string folder)
    : _folder(prepared(std::move(folder))), _impl(std::make_unique<Impl>()) {
    _impl->key = newKey();
    _impl->certificate = makeCertificate(_impl->key.get(), "Vorl test authority", true, "", 1, nullptr, nullptr);
    // Only the certificate goes to disk; the authority's private key stays in memory.
    _certificateFile = _folder + "/authority.pem";
    writeCertificate(_certificateFile, _impl->certificate.get());
}

// Defined here, where Impl is complete, as unique_ptr needs that to delete it.
TestCertificateAuthority::~TestCertificateAuthority() = default;

TlsIdentity TestCertificateAuthority::issue(const std::string& altNames) {
    // The authority has serial 1, so the first identity gets serial 2 and the files server-1.pem
    // and server-1.key. Raising the counter first keeps serials and names distinct within one
    // authority.
    ++_issued;
    Key key = newKey();
    Certificate certificate = makeCertificate(key.get(), "Vorl test server", false, altNames, 1 + _issued,
                                              _impl->certificate.get(), _impl->key.get());
    return written(_folder + "/server-" + std::to_string(_issued), certificate.get(), key.get());
}

TlsIdentity TestCertificateAuthority::issueExpired() {
    ++_issued;
    Key key = newKey();
    constexpr long kWeek = 7 * 24 * 3600;
    // Both offsets count from now: validity starts 14 days ago and ends 7 days ago. The counter is
    // shared with issue, so neither overwrites the other's files.
    Certificate certificate = makeCertificate(key.get(), "Vorl test server", false, "IP:127.0.0.1,DNS:localhost",
                                              1 + _issued, _impl->certificate.get(), _impl->key.get(), -2 * kWeek, -kWeek);
    return written(_folder + "/server-" + std::to_string(_issued), certificate.get(), key.get());
}

TlsIdentity TestCertificateAuthority::selfSigned(const std::string& folder) {
    std::string dir = prepared(folder);
    Key key = newKey();
    Certificate certificate =
        makeCertificate(key.get(), "Vorl self-signed server", false, "IP:127.0.0.1,DNS:localhost", 1, nullptr, nullptr);
    // The file name is fixed, so a second call with the same folder replaces the earlier
    // certificate and key.
    return written(dir + "/self-signed", certificate.get(), key.get());
}

}  // namespace tests
