#include "engine/content/ContentHash.h"

#include <algorithm>
#include <array>

#include "engine/codec/Crc32.h"
#include "engine/codec/Md5.h"
#include "engine/content/BundleError.h"
#include "engine/content/BundleFormat.h"

namespace zorvan::engine {
namespace {

// Small enough that a chunk is still in cache when the second hash reads it.
constexpr size_t ChunkBytes = 64 * 1024;

class Digester {
public:
    // Bytes at `offset` of the bundle, in order.
    void Feed(uint64_t offset, codec::ByteView bytes) {
        md5.Update(bytes);
        // The CRC field lies inside the first chunk: checksum around it.
        const uint64_t end = offset + bytes.size();
        const uint64_t fieldEnd = BundleCrcOffset + 4;
        if (offset >= fieldEnd) {
            crc = codec::Crc32::Update(crc, bytes);
            return;
        }
        if (offset < BundleCrcOffset)
            crc = codec::Crc32::Update(crc, bytes.first(static_cast<size_t>(std::min<uint64_t>(end, BundleCrcOffset) - offset)));
        if (end > fieldEnd) crc = codec::Crc32::Update(crc, bytes.subspan(static_cast<size_t>(fieldEnd - offset)));
    }
    BundleDigest Finish() { return {codec::Hash128(md5.Final()), crc}; }

private:
    codec::Md5::Hasher md5;
    uint32_t crc = 0;
};

}  // namespace

BundleDigest DigestBundle(const BundleSource& source) {
    const uint64_t size = source.Size();
    if (size < BundleHeaderSize) throw BundleError("bundle is shorter than its header");
    Digester digester;
    if (auto memory = source.Memory(); !memory.empty()) {
        digester.Feed(0, memory);
        return digester.Finish();
    }
    std::array<uint8_t, ChunkBytes> buffer;
    for (uint64_t at = 0; at < size;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(size - at, buffer.size()));
        source.Read(at, std::span(buffer.data(), n));
        digester.Feed(at, codec::ByteView(buffer.data(), n));
        at += n;
    }
    return digester.Finish();
}

}  // namespace zorvan::engine
