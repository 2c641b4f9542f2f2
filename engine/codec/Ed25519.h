#pragma once
// Ed25519 signatures (RFC 8032), for content that must come from whoever holds the release key.
// Keys are PEM as the OpenSSL command line writes them: `openssl genpkey -algorithm ed25519`
// gives the private key (PKCS#8, unencrypted), `openssl pkey -pubout` the public one.
// Keys are immutable once read; any thread may sign or verify at once.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <openssl/types.h>

#include "engine/codec/Bytes.h"

namespace zorvan::engine::codec::Ed25519 {

inline constexpr size_t SignatureSize = 64;
// A key file is a few hundred bytes; anything far larger is not one.
inline constexpr size_t MaxPemBytes = 16 * 1024;

class PublicKey {
public:
    // Throws std::invalid_argument when the text is not a PEM Ed25519 public key.
    static PublicKey FromPem(std::string_view pem);
    // False for a signature of other bytes, by another key, or not 64 bytes long.
    bool Verify(ByteView message, ByteView signature) const;

private:
    explicit PublicKey(std::shared_ptr<EVP_PKEY> key) : key(std::move(key)) {}
    std::shared_ptr<EVP_PKEY> key;
};

class PrivateKey {
public:
    // Throws std::invalid_argument when the text is not an unencrypted PEM Ed25519 private key.
    static PrivateKey FromPem(std::string_view pem);
    // The 64-byte signature. Throws std::runtime_error when OpenSSL fails.
    Bytes Sign(ByteView message) const;
    // The matching public key as PEM ("-----BEGIN PUBLIC KEY-----").
    std::string PublicKeyPem() const;

private:
    explicit PrivateKey(std::shared_ptr<EVP_PKEY> key) : key(std::move(key)) {}
    std::shared_ptr<EVP_PKEY> key;
};

}  // namespace zorvan::engine::codec::Ed25519
