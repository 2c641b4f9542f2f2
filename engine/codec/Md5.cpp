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

}  // namespace zorvan::engine::codec::Md5
