#pragma once
// MD5 digests. A checksum for content identity and for the game protocol; not a security measure.
#include <array>
#include <cstdint>
#include <string>

#include "engine/codec/Bytes.h"

namespace zorvan::engine::codec::Md5 {

using Digest = std::array<uint8_t, 16>;

Digest Compute(ByteView bytes);

// The same digest fed piece by piece (files hashed through a fixed buffer).
class Hasher {
public:
    Hasher();
    ~Hasher();
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;
    void Update(ByteView bytes);
    // Ends the digest; the hasher starts over afterwards.
    Digest Final();

private:
    void* context;  // EVP_MD_CTX
};
// 32 lower-case hex digits.
std::string HexDigest(ByteView bytes);

}  // namespace zorvan::engine::codec::Md5
