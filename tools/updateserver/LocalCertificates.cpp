/*
 * Builds two small certificate authorities in memory and issues server certificates from them,
 * each with its own fresh key. The constructor drives everything: NewCert fills in and signs a
 * certificate, Issue pairs it with a key and a pin, and WritePem stores both. The CA keys are
 * never written, so nothing more can be issued once the constructor returns. A failed Check throws
 * and leaves the files written so far in place.
 */
#include "tools/updateserver/LocalCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace zorvan::tools {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("local certificates: ") + what + " failed");
}

Key NewKey() {
    Key key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    Check(key != nullptr, "key generation");
    return key;
}

// The context gives OpenSSL the subject and issuer certificates, which values such as "hash" are
// computed from. X509_add_ext stores a copy, so the extension made here is still ours to free.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    Check(ext != nullptr && X509_add_ext(cert, ext, -1) == 1, "certificate extension");
    X509_EXTENSION_free(ext);
}

// Valid from fromDays to toDays around now; self-signed when issuer is null.
Cert NewCert(EVP_PKEY* key, const char* commonName, const char* altNames, X509* issuer, EVP_PKEY* issuerKey,
             long fromDays, long toDays, long serial) {
    Cert cert(X509_new(), &X509_free);
    X509* c = cert.get();
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
    X509_gmtime_adj(X509_getm_notBefore(c), fromDays * 86400);
    X509_gmtime_adj(X509_getm_notAfter(c), toDays * 86400);
    X509_set_pubkey(c, key);
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // A self-signed certificate names itself as issuer, so its subject must be filled in first.
    X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : c;
    // altNames also picks the kind of certificate: with names it is a server certificate that
    // cannot sign others, with null a CA limited to signing certificates and revocation lists.
    if (altNames) {
        AddExtension(c, signer, NID_subject_alt_name, altNames);
        AddExtension(c, signer, NID_basic_constraints, "critical,CA:FALSE");
    } else {
        AddExtension(c, signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    // Hashes the certificate's public key, so X509_set_pubkey must have run before this.
    AddExtension(c, signer, NID_subject_key_identifier, "hash");
    // Signing comes last because the signature covers all fields and extensions set above.
    Check(X509_sign(c, issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signing");
    return cert;
}

// Writes the certificate when cert is given, otherwise the private key, unencrypted. The file is
// closed before the result is checked, so a failed write does not leak the handle.
void WritePem(const std::filesystem::path& path, X509* cert, EVP_PKEY* key) {
    FILE* f = std::fopen(path.c_str(), "w");
    Check(f != nullptr, "opening a PEM file");
    const bool ok = cert ? PEM_write_X509(f, cert) == 1
                         : PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(f);
    Check(ok, "writing a PEM file");
}

std::string Pin(EVP_PKEY* key) {
    // The first call only measures the DER encoding. The second fills the buffer and moves p past
    // the end, which is why the digest reads from der.data().
    const int len = i2d_PUBKEY(key, nullptr);
    std::vector<unsigned char> der(static_cast<size_t>(len));
    unsigned char* p = der.data();
    i2d_PUBKEY(key, &p);
    unsigned char digest[32];
    unsigned int digestLen = 0;
    EVP_Digest(der.data(), der.size(), digest, &digestLen, EVP_sha256(), nullptr);
    unsigned char b64[64] = {};
    // The 32 digest bytes become 44 Base64 characters plus a terminating NUL, which fits the
    // 64-byte buffer.
    const int n = EVP_EncodeBlock(b64, digest, static_cast<int>(digestLen));
    return "sha256//" + std::string(reinterpret_cast<char*>(b64), static_cast<size_t>(n));
}

ServerCertificate Issue(const std::filesystem::path& dir, const std::string& name, const char* altNames,
                        X509* ca, EVP_PKEY* caKey, long fromDays, long toDays, long serial) {
    Key key = NewKey();
    Cert cert = NewCert(key.get(), "zorvan local server", altNames, ca, caKey, fromDays, toDays, serial);
    ServerCertificate out{dir / (name + ".pem"), dir / (name + ".key"), Pin(key.get())};
    WritePem(out.certFile, cert.get(), nullptr);
    WritePem(out.keyFile, nullptr, key.get());
    return out;
}

}  // namespace

LocalCertificates::LocalCertificates(std::filesystem::path dir_) : dir(std::move(dir_)) {
    std::filesystem::create_directories(dir);
    Key caKey = NewKey();
    // Day offsets run from yesterday to 30 days ahead, so a clock slightly behind still accepts
    // the certificate.
    Cert ca = NewCert(caKey.get(), "zorvan local CA", nullptr, nullptr, nullptr, -1, 30, 1);
    WritePem(CaFile(), ca.get(), nullptr);
    const char* local = "IP:127.0.0.1,DNS:localhost";
    good = Issue(dir, "good", local, ca.get(), caKey.get(), -1, 30, 2);
    // Same names and issuer as the good one, but its validity ended a day ago, so the date is the
    // only reason to refuse it.
    expired = Issue(dir, "expired", local, ca.get(), caKey.get(), -30, -1, 3);
    wrongName = Issue(dir, "wrong-name", "DNS:updates.example.invalid", ca.get(), caKey.get(), -1, 30, 4);
    Key otherKey = NewKey();
    // This CA is not saved to a file, so a client that trusts only ca.pem cannot complete the
    // chain.
    Cert other = NewCert(otherKey.get(), "zorvan unknown CA", nullptr, nullptr, nullptr, -1, 30, 5);
    unknownIssuer = Issue(dir, "unknown-issuer", local, other.get(), otherKey.get(), -1, 30, 6);
}

}  // namespace zorvan::tools
