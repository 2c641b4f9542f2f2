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
    // unchanged, flag included: a raw message may simply begin with byte 1. Empty stays
    // empty; other flags come back unchanged.
    static Bytes StripFlag(std::span<const uint8_t> data);

    enum class Stripped {
        Flag,       // flag 0 removed, or flag 1 removed and the gzip body inflated
        Unchanged,  // the whole body as received: another flag, or flag 1 over broken gzip
        OverCap,    // flag 1 over gzip that inflates past maxDecompressed; out is cleared
    };
    // StripFlag into out, its capacity reused. Only a stream that inflates past the cap
    // fails: it could be a bomb, and it is not a raw message either.
    static Stripped StripFlagInto(std::span<const uint8_t> data, Bytes& out,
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
