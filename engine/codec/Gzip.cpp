/*
 * Compresses bytes to gzip in one call and decompresses them either in one call or chunk by chunk
 * through Decoder. Decompress is a Decoder fed once and then finished. Feed appends to the
 * caller's buffer and keeps the zlib state, the running output count and the member-end flag
 * between calls; Finish must follow the last chunk, as only it notices a stream that was cut
 * short.
 */
#include "engine/codec/Gzip.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include <zlib.h>

namespace zorvan::engine::codec::Gzip {

namespace {

constexpr int GzipWindowBits = 15 + 16;  // deflate window 2^15, gzip wrapper
// zlib counts input and output in uInt, which is usually narrower than size_t, so longer buffers
// are passed in pieces.
constexpr size_t MaxPiece = std::numeric_limits<uInt>::max();
constexpr size_t OutputStep = 64 * 1024;

[[noreturn]] void Fail(const char* action, const z_stream& zs, int code) {
    std::string text = std::string("gzip ") + action + " failed: ";
    if (zs.msg)
        text += zs.msg;
    else if (code == Z_BUF_ERROR)
        text += "unexpected end of data";
    else
        text += zError(code);
    throw std::runtime_error(text);
}

}  // namespace

Bytes Compress(ByteView data) {
    z_stream zs{};
    if (int rc = deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, GzipWindowBits, 8, Z_DEFAULT_STRATEGY); rc != Z_OK)
        Fail("compress", zs, rc);
    Bytes out(deflateBound(&zs, static_cast<uLong>(std::min(data.size(), MaxPiece))));
    size_t produced = 0;
    int rc = Z_OK;
    do {
        size_t inPiece = std::min(data.size(), MaxPiece);
        zs.next_in = const_cast<Bytef*>(data.data());
        zs.avail_in = static_cast<uInt>(inPiece);
        // Only the piece that reaches the end of the input finishes the stream. Empty input
        // finishes at once and still gives a valid gzip member.
        const int flush = inPiece == data.size() ? Z_FINISH : Z_NO_FLUSH;
        do {
            if (produced == out.size()) out.resize(out.size() + std::max(out.size() / 2, OutputStep));
            size_t outPiece = std::min(out.size() - produced, MaxPiece);
            zs.next_out = out.data() + produced;
            zs.avail_out = static_cast<uInt>(outPiece);
            rc = deflate(&zs, flush);
            produced += outPiece - zs.avail_out;
            // Z_BUF_ERROR is not fatal here: it only says that no progress was possible, as when
            // the previous call had filled the output exactly.
            if (rc == Z_STREAM_ERROR) {
                deflateEnd(&zs);
                Fail("compress", zs, rc);
            }
        } while (zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
        data = data.subspan(inPiece - zs.avail_in);
    } while (rc != Z_STREAM_END);
    deflateEnd(&zs);
    out.resize(produced);
    return out;
}

// The constructor throws if zlib cannot start, so the destructor only ever ends an initialised
// stream.
struct Decoder::Stream {
    z_stream zs{};
    Stream() {
        if (int rc = inflateInit2(&zs, GzipWindowBits); rc != Z_OK) Fail("decompress", zs, rc);
    }
    ~Stream() { inflateEnd(&zs); }
};

Decoder::Decoder(size_t maxOutput) : stream(std::make_unique<Stream>()), maxOutput(maxOutput) {}

Decoder::~Decoder() = default;

void Decoder::Feed(ByteView chunk, Bytes& out) {
    z_stream& zs = stream->zs;
    size_t produced = out.size();
    while (!chunk.empty()) {
        // The reset waits for further bytes, so that atMemberEnd is still true for Finish when the
        // data ends with a member. Trailing bytes are therefore read as a new member and must form
        // a complete one.
        if (atMemberEnd) {
            // Another member follows the one that ended.
            inflateReset(&zs);
            atMemberEnd = false;
        }
        if (produced == out.size()) {
            // Never more room than the cap leaves, plus one byte to see a stream run past it.
            const size_t left = maxOutput - decoded;
            // With a limit of 100 and nothing decoded yet, the room is 101 bytes. A longer stream
            // fills them all, decoded becomes 101, and the check below cuts out back to the 100
            // allowed bytes before throwing. The SIZE_MAX case keeps left + 1 from wrapping to 0.
            const size_t room = std::min(left == SIZE_MAX ? left : left + 1, std::max(OutputStep, out.size() / 2));
            out.resize(produced + room);
        }
        const size_t inPiece = std::min(chunk.size(), MaxPiece);
        const size_t outPiece = std::min(out.size() - produced, MaxPiece);
        zs.next_in = const_cast<Bytef*>(chunk.data());
        zs.avail_in = static_cast<uInt>(inPiece);
        zs.next_out = out.data() + produced;
        zs.avail_out = static_cast<uInt>(outPiece);
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const size_t got = outPiece - zs.avail_out;
        produced += got;
        // Not reset between members, so the limit applies to their combined output.
        decoded += got;
        chunk = chunk.subspan(inPiece - zs.avail_in);
        if (decoded > maxOutput) {
            out.resize(produced - (decoded - maxOutput));
            throw std::runtime_error("gzip decompress failed: output exceeds the limit of " +
                                     std::to_string(maxOutput) + " bytes");
        }
        if (rc == Z_STREAM_END) {
            atMemberEnd = true;
        } else if (rc != Z_OK) {
            // With input and room given, anything but progress is a fault in the data.
            out.resize(produced);
            Fail("decompress", zs, rc == Z_NEED_DICT ? Z_DATA_ERROR : rc);
        }
    }
    out.resize(produced);
}

void Decoder::Finish() const {
    if (!atMemberEnd) Fail("decompress", stream->zs, Z_BUF_ERROR);
}

Bytes Decompress(ByteView data, size_t maxOutput) {
    Decoder decoder(maxOutput);
    Bytes out;
    decoder.Feed(data, out);
    decoder.Finish();
    return out;
}

}  // namespace zorvan::engine::codec::Gzip
