#pragma once
// gzip (RFC 1952) through zlib. Decoding is capped: data that would inflate past the cap
// fails instead of exhausting memory, so a small hostile payload cannot become gigabytes.
#include <cstddef>
#include <memory>

#include "engine/codec/Bytes.h"

namespace zorvan::engine::codec::Gzip {

// Default cap on decoded output; far above any message or text the client inflates.
inline constexpr size_t MaxDecodedBytes = size_t{64} << 20;

// Every failure throws std::runtime_error whose text carries zlib's own message.
Bytes Compress(ByteView data);
// Concatenated members are decoded one after another, as gzip(1) does.
Bytes Decompress(ByteView data, size_t maxOutput = MaxDecodedBytes);

// Incremental decoder for data that arrives in pieces.
class Decoder {
public:
    explicit Decoder(size_t maxOutput = MaxDecodedBytes);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Appends the bytes decoded from `chunk` to `out`.
    void Feed(ByteView chunk, Bytes& out);
    // Throws unless the input so far ended exactly at the end of a gzip member.
    void Finish() const;
    size_t DecodedBytes() const { return decoded; }

private:
    struct Stream;
    std::unique_ptr<Stream> stream;
    size_t maxOutput;
    size_t decoded = 0;
    bool atMemberEnd = false;
};

}  // namespace zorvan::engine::codec::Gzip
