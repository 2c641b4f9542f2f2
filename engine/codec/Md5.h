#pragma once
// MD5 digests. A checksum for content identity and for the game protocol; not a security measure.
#include <array>
#include <cstdint>
#include <string>

#include "engine/codec/Bytes.h"

namespace zorvan::engine::codec::Md5 {

using Digest = std::array<uint8_t, 16>;

Digest Compute(ByteView bytes);
// 32 lower-case hex digits.
std::string HexDigest(ByteView bytes);

}  // namespace zorvan::engine::codec::Md5
