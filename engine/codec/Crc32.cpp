#include "engine/codec/Crc32.h"

#include <algorithm>
#include <limits>

#include <zlib.h>

namespace zorvan::engine::codec::Crc32 {

uint32_t Update(uint32_t crc, ByteView bytes) {
    // zlib takes a uInt length, so feed larger buffers in pieces.
    constexpr size_t MaxPiece = std::numeric_limits<uInt>::max();
    uLong value = crc;
    while (!bytes.empty()) {
        size_t n = std::min(bytes.size(), MaxPiece);
        value = crc32(value, bytes.data(), static_cast<uInt>(n));
        bytes = bytes.subspan(n);
    }
    return static_cast<uint32_t>(value);
}

}  // namespace zorvan::engine::codec::Crc32
