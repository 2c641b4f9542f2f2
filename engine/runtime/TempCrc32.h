#pragma once
// Stand-in until the codec module's CRC-32 is available.
#include <zlib.h>

#include <cstdint>
#include <span>

namespace zorvan::engine::detail {

inline uint32_t Crc32Update(uint32_t crc, std::span<const uint8_t> bytes) {
    uLong c = crc;
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t n = std::min<size_t>(bytes.size() - done, 1u << 30);
        c = crc32(c, bytes.data() + done, static_cast<uInt>(n));
        done += n;
    }
    return static_cast<uint32_t>(c);
}

}  // namespace zorvan::engine::detail
