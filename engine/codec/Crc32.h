#pragma once
// CRC-32 (the zlib/gzip polynomial), computed in one go or fed piece by piece.
#include <cstdint>

#include "engine/codec/Bytes.h"

namespace zorvan::engine::codec::Crc32 {

// Continues `crc` (0 to start) over `bytes`: Update(Update(0, a), b) == Compute(a + b).
uint32_t Update(uint32_t crc, ByteView bytes);
inline uint32_t Compute(ByteView bytes) { return Update(0, bytes); }

}  // namespace zorvan::engine::codec::Crc32
