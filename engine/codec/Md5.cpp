/*
 * Computes MD5 digests through OpenSSL's EVP interface, either in one call or piece by piece
 * through a Hasher that owns one context. The context is ready for input from construction on, and
 * again after each successful Final. Failures throw with OpenSSL's queued errors in the message.
 */
#include "engine/codec/Md5.h"

#include <stdexcept>

#include <openssl/evp.h>

#include "engine/codec/Hex.h"
#include "engine/codec/OpenSslError.h"

namespace zorvan::engine::codec::Md5 {

Digest Compute(ByteView bytes) {
    Digest digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr) != 1 ||
        length != digest.size())
        throw std::runtime_error(detail::OpenSslFailure("MD5 failed"));
    return digest;
}

std::string HexDigest(ByteView bytes) { return Hex::Encode(Compute(bytes)); }

namespace {
EVP_MD_CTX* Ctx(void* p) { return static_cast<EVP_MD_CTX*>(p); }
void Begin(EVP_MD_CTX* ctx) {
    if (EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) != 1) throw std::runtime_error(detail::OpenSslFailure("MD5 failed"));
}
}  // namespace

Hasher::Hasher() : context(EVP_MD_CTX_new()) {
    if (!context) throw std::runtime_error(detail::OpenSslFailure("MD5 failed"));
    try {
        Begin(Ctx(context));
    } catch (...) {
        // The destructor does not run when a constructor throws, so the context must be freed
        // here.
        EVP_MD_CTX_free(Ctx(context));
        throw;
    }
}

Hasher::~Hasher() { EVP_MD_CTX_free(Ctx(context)); }

void Hasher::Update(ByteView bytes) {
    if (!bytes.empty() && EVP_DigestUpdate(Ctx(context), bytes.data(), bytes.size()) != 1)
        throw std::runtime_error(detail::OpenSslFailure("MD5 failed"));
}

Digest Hasher::Final() {
    Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(Ctx(context), digest.data(), &length) != 1 || length != digest.size())
        throw std::runtime_error(detail::OpenSslFailure("MD5 failed"));
    // A finalized context takes no further updates until it is initialized again, so this must
    // come before the hasher is reused.
    Begin(Ctx(context));
    return digest;
}

}  // namespace zorvan::engine::codec::Md5
