/*
 * Wraps message bodies in a one-byte compression flag and takes them out again, with gzip and
 * Base64 helpers beside that. CompressPayload chooses the form when sending; StripFlagInto decides
 * from the flag, the gzip header and the decoder's outcome what a received body was. StripFlag is
 * the same decision with a returned buffer.
 */
#include "src/net/Compress.h"

#include <stdexcept>

#include "engine/codec/Base64.h"
#include "engine/codec/Gzip.h"

namespace zorvan {

namespace codec = engine::codec;

Bytes Compress::CompressPayload(std::span<const uint8_t> plain) {
    if (plain.size() >= CompressThreshold) {
        Bytes packed = CompressData(plain);
        // Sizes are compared before the flag is added, which both forms carry: 99 packed bytes for
        // a 100-byte message give 100 against 101.
        if (packed.size() < plain.size()) {
            packed.insert(packed.begin(), FlagCompress);
            return packed;
        }
    }
    Bytes out;
    out.reserve(plain.size() + 1);
    out.push_back(FlagNone);
    out.insert(out.end(), plain.begin(), plain.end());
    return out;
}

// data must not point into out, because out is overwritten while data is still being read.
Compress::Stripped Compress::StripFlagInto(std::span<const uint8_t> data, Bytes& out, size_t maxDecompressed) {
    if (data.empty() || (data[0] != FlagNone && data[0] != FlagCompress)) {
        out.assign(data.begin(), data.end());
        return Stripped::Unchanged;
    }
    if (data[0] == FlagNone) {
        out.assign(data.begin() + 1, data.end());
        return Stripped::Flag;
    }
    // Not even a gzip header (RFC 1952: 1f 8b, deflate): a raw message, no inflater needed.
    if (data.size() < 4 || data[1] != 0x1f || data[2] != 0x8b || data[3] != 8) {
        out.assign(data.begin(), data.end());
        return Stripped::Unchanged;
    }
    out.clear();
    codec::Gzip::Decoder decoder(maxDecompressed);
    try {
        decoder.Feed(data.subspan(1), out);
        decoder.Finish();
        return Stripped::Flag;
    } catch (const std::exception&) {
        // The decoded byte count tells an exceeded limit from broken gzip, as both arrive here as
        // exceptions.
        if (decoder.DecodedBytes() > maxDecompressed) {
            out.clear();
            return Stripped::OverCap;
        }
        // Also replaces bytes already inflated before the stream failed.
        out.assign(data.begin(), data.end());
        return Stripped::Unchanged;
    }
}

Bytes Compress::StripFlag(std::span<const uint8_t> data) {
    // A direct call has no frame to fail, so a bomb comes back as received too.
    Bytes out;
    if (StripFlagInto(data, out) == Stripped::OverCap) out.assign(data.begin(), data.end());
    return out;
}

Bytes Compress::CompressData(std::span<const uint8_t> data) {
    try {
        return codec::Gzip::Compress(data);
    } catch (const std::exception& e) {
        // Callers see one exception type, whatever the codec threw.
        throw std::runtime_error(e.what());
    }
}

Bytes Compress::Decompress(std::span<const uint8_t> data, size_t maxDecompressed) {
    try {
        return codec::Gzip::Decompress(data, maxDecompressed);
    } catch (const std::exception& e) {
        throw std::runtime_error(e.what());
    }
}

std::string Compress::CompressString(const std::string& str) {
    return codec::Base64::Encode(CompressData(codec::AsBytes(str)));
}

std::string Compress::DecompressString(const std::string& str) {
    // Base64 decoding runs before Decompress, so its exceptions are not converted to
    // std::runtime_error there.
    return codec::ToString(Decompress(codec::Base64::Decode(str)));
}

Bytes Compress::Slice(std::span<const uint8_t> src, size_t offset) {
    // An offset equal to the size is allowed and gives an empty result.
    if (offset > src.size())
        throw std::out_of_range("slice offset " + std::to_string(offset) + " is past an array of " +
                                std::to_string(src.size()) + " bytes");
    return Bytes(src.begin() + static_cast<long>(offset), src.end());
}

}  // namespace zorvan
