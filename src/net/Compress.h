#pragma once
// The compression flag in front of every message body: 0 = as is, 1 = gzip (RFC 1952).
#include <span>
#include <string>

#include "src/net/FrameFormat.h"
#include "src/net/NetSettings.h"

namespace zorvan {

class Compress {
public:
    static constexpr uint8_t FlagNone = 0;
    static constexpr uint8_t FlagCompress = 1;
    // Shorter messages are never compressed.
    static constexpr size_t CompressThreshold = 64;

    // Flag 1 and the gzip form when that is strictly shorter (from 64 bytes up), else flag 0
    // and a copy. An empty message gives the single byte 0.
    static Bytes CompressPayload(std::span<const uint8_t> plain);

    // The message bytes of a flagged body. A flag-1 body that is not valid gzip comes back
    // unchanged, flag included, and the failure is logged. Empty stays empty; other flags
    // come back unchanged.
    static Bytes StripFlag(std::span<const uint8_t> data);

    // StripFlag into out (its capacity reused), without logging; returns the reason a flag-1
    // body failed to decompress, or empty text on success.
    static std::string StripFlagInto(std::span<const uint8_t> data, Bytes& out,
                                     size_t maxDecompressed = NetSettings::DefaultMaxDecompressedBytes);

    // gzip with default settings; failures throw std::runtime_error with zlib's message.
    static Bytes CompressData(std::span<const uint8_t> data);
    // Output above maxDecompressed counts as a failure.
    static Bytes Decompress(std::span<const uint8_t> data,
                            size_t maxDecompressed = NetSettings::DefaultMaxDecompressedBytes);

    // Base64 of the gzip form of the UTF-8 text, and back.
    static std::string CompressString(const std::string& str);
    static std::string DecompressString(const std::string& str);

    // The bytes from offset to the end; an offset past the end throws std::out_of_range.
    static Bytes Slice(std::span<const uint8_t> src, size_t offset);
};

}  // namespace zorvan
