/*
 * Seals byte strings with AES-256-GCM through OpenSSL and opens them again. Seal lays out nonce,
 * ciphertext and tag in one buffer, and Open splits it at the same offsets. Open reports data that
 * does not authenticate as an empty optional, while failures of OpenSSL itself are thrown.
 */
#include "engine/codec/AesGcm.h"

#include <climits>
#include <memory>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "engine/codec/OpenSslError.h"

namespace zorvan::engine::codec::AesGcm {

namespace {

struct ContextFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextFree>;

// EVP takes lengths as int. Leaving room for Overhead means a plain text that passes still has a
// sealed size within int.
void CheckLength(ByteView bytes) {
    if (bytes.size() > static_cast<size_t>(INT_MAX - Overhead))
        throw std::invalid_argument("AES-GCM input of " + std::to_string(bytes.size()) + " bytes is too long");
}

void RandomBytes(uint8_t* out, size_t size) {
    if (RAND_bytes(out, static_cast<int>(size)) != 1)
        throw std::runtime_error(detail::OpenSslFailure("no random bytes available"));
}

}  // namespace

Key NewKey() {
    Key key{};
    RandomBytes(key.data(), key.size());
    return key;
}

Bytes Seal(const Key& key, ByteView plain, ByteView associated) {
    CheckLength(plain);
    CheckLength(associated);
    // GCM ciphertext is as long as its plain text, so 5 plain bytes give 12 + 5 + 16 = 33.
    Bytes out(NonceSize + plain.size() + TagSize);
    RandomBytes(out.data(), NonceSize);
    Context ctx(EVP_CIPHER_CTX_new());
    int written = 0, last = 0;
    // A null output pointer marks the associated data, which must be fed before the plain text.
    // The second update overwrites written, so the count from the first never shifts the output.
    // The tag exists only after the final call.
    bool ok = ctx && EVP_EncryptInit_ex2(ctx.get(), EVP_aes_256_gcm(), key.data(), out.data(), nullptr) == 1 &&
              EVP_EncryptUpdate(ctx.get(), nullptr, &written, associated.data(), static_cast<int>(associated.size())) == 1 &&
              EVP_EncryptUpdate(ctx.get(), out.data() + NonceSize, &written, plain.data(), static_cast<int>(plain.size())) == 1 &&
              EVP_EncryptFinal_ex(ctx.get(), out.data() + NonceSize + written, &last) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, out.data() + NonceSize + plain.size()) == 1;
    if (!ok) throw std::runtime_error(detail::OpenSslFailure("AES-GCM encryption failed"));
    return out;
}

std::optional<Bytes> Open(const Key& key, ByteView sealed, ByteView associated) {
    if (sealed.size() < Overhead) return std::nullopt;
    CheckLength(sealed);
    CheckLength(associated);
    const ByteView nonce = sealed.first(NonceSize);
    const ByteView body = sealed.subspan(NonceSize, sealed.size() - Overhead);
    // Copied because the control call takes a non-const pointer.
    Bytes tag(sealed.end() - TagSize, sealed.end());
    Bytes plain(body.size());
    Context ctx(EVP_CIPHER_CTX_new());
    int written = 0, last = 0;
    if (!ctx || EVP_DecryptInit_ex2(ctx.get(), EVP_aes_256_gcm(), key.data(), nonce.data(), nullptr) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &written, associated.data(), static_cast<int>(associated.size())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), plain.data(), &written, body.data(), static_cast<int>(body.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) != 1)
        throw std::runtime_error(detail::OpenSslFailure("AES-GCM decryption failed"));
    // The tag is compared only here. Until this succeeds the bytes in plain are unauthenticated
    // and must not leave the function.
    if (EVP_DecryptFinal_ex(ctx.get(), plain.data() + written, &last) != 1) {
        detail::ClearOpenSslErrors();
        return std::nullopt;
    }
    return plain;
}

}  // namespace zorvan::engine::codec::AesGcm
