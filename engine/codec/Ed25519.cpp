/*
 * Reads Ed25519 keys from PEM text, signs and verifies messages with them, and writes a private
 * key's public half back as PEM. Both FromPem functions wrap the text in a BIO, let OpenSSL parse
 * it and pass the result through Checked, so a key object made there holds an Ed25519 key. Sign
 * and Verify create a digest context for each call and only read the key.
 */
#include "engine/codec/Ed25519.h"

#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "engine/codec/OpenSslError.h"

namespace zorvan::engine::codec::Ed25519 {

namespace {

// OpenSSL wants a valid pointer even for an empty message.
constexpr uint8_t NoBytes[1] = {0};
const uint8_t* DataOf(ByteView bytes) { return bytes.empty() ? NoBytes : bytes.data(); }

struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

struct DigestContextFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

// Refuses to prompt: a key protected by a pass phrase is not one the tools can use unattended.
int NoPassphrase(char*, int, int, void*) { return 0; }

// The BIO points into pem without copying it, so the text must outlive the BIO. The size limit
// also keeps the cast to int from overflowing; a negative length would make OpenSSL look for a
// terminating zero, which a string_view need not have.
Bio ReadOnlyBio(std::string_view pem, const char* what) {
    if (pem.size() > MaxPemBytes)
        throw std::invalid_argument(std::string(what) + ": " + std::to_string(pem.size()) + " bytes is too large for a key file");
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) throw std::runtime_error(detail::OpenSslFailure("cannot read key text"));
    return bio;
}

// Takes ownership of key. Null means that parsing failed, which is reported as bad input and not
// as an OpenSSL failure.
std::shared_ptr<EVP_PKEY> Checked(EVP_PKEY* key, const char* what, const char* label) {
    if (!key) {
        detail::ClearOpenSslErrors();
        throw std::invalid_argument(std::string(what) + ": no PEM block \"-----BEGIN " + label + "-----\" that reads as a key");
    }
    // Owned before the type test, so that a key of another type is freed when the test throws.
    std::shared_ptr<EVP_PKEY> owned(key, EVP_PKEY_free);
    if (!EVP_PKEY_is_a(key, "ED25519"))
        throw std::invalid_argument(std::string(what) + ": a " + EVP_PKEY_get0_type_name(key) + " key, not Ed25519");
    return owned;
}

}  // namespace

PublicKey PublicKey::FromPem(std::string_view pem) {
    constexpr const char* what = "Ed25519 public key";
    Bio bio = ReadOnlyBio(pem, what);
    return PublicKey(Checked(PEM_read_bio_PUBKEY_ex(bio.get(), nullptr, NoPassphrase, nullptr, nullptr, nullptr), what, "PUBLIC KEY"));
}

bool PublicKey::Verify(ByteView message, ByteView signature) const {
    // A signature of another length cannot match, so it is answered before any OpenSSL work.
    if (signature.size() != SignatureSize) return false;
    DigestContext ctx(EVP_MD_CTX_new());
    // Ed25519 hashes internally: no digest is named, and the message goes in one piece.
    if (!ctx || EVP_DigestVerifyInit_ex(ctx.get(), nullptr, nullptr, nullptr, nullptr, key.get(), nullptr) != 1)
        throw std::runtime_error(detail::OpenSslFailure("Ed25519 verification failed to start"));
    // 1 means a match. Zero and negative results both count as not verified; only a failed setup
    // throws.
    const int result = EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), DataOf(message), message.size());
    if (result != 1) detail::ClearOpenSslErrors();
    return result == 1;
}

PrivateKey PrivateKey::FromPem(std::string_view pem) {
    constexpr const char* what = "Ed25519 private key";
    Bio bio = ReadOnlyBio(pem, what);
    return PrivateKey(
        Checked(PEM_read_bio_PrivateKey_ex(bio.get(), nullptr, NoPassphrase, nullptr, nullptr, nullptr), what, "PRIVATE KEY"));
}

Bytes PrivateKey::Sign(ByteView message) const {
    DigestContext ctx(EVP_MD_CTX_new());
    Bytes signature(SignatureSize);
    // Goes in as the room available and comes back as the bytes written, which must again be 64.
    size_t length = signature.size();
    if (!ctx || EVP_DigestSignInit_ex(ctx.get(), nullptr, nullptr, nullptr, nullptr, key.get(), nullptr) != 1 ||
        EVP_DigestSign(ctx.get(), signature.data(), &length, DataOf(message), message.size()) != 1 ||
        length != SignatureSize)
        throw std::runtime_error(detail::OpenSslFailure("Ed25519 signing failed"));
    return signature;
}

std::string PrivateKey::PublicKeyPem() const {
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PUBKEY(bio.get(), key.get()) != 1)
        throw std::runtime_error(detail::OpenSslFailure("cannot write the Ed25519 public key"));
    char* data = nullptr;
    // The pointer refers to memory owned by the BIO, so the text is copied into the string before
    // the BIO is freed on return.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(size));
}

}  // namespace zorvan::engine::codec::Ed25519
