/*
 * Reads a bundle once and feeds each piece to both an MD5 hasher and the bundle CRC; the CRC
 * stream also takes each piece's offset, since it has to tell where its own field lies.
 */
#include "engine/content/ContentHash.h"

#include <array>

#include "engine/codec/Md5.h"
#include "engine/content/BundleError.h"
#include "engine/content/BundleFormat.h"
#include "engine/content/BundleIndex.h"

namespace zorvan::engine {
BundleDigest DigestBundle(const BundleSource& source) {
    if (source.Size() < BundleHeaderSize) throw BundleError("bundle is shorter than its header");
    codec::Md5::Hasher md5;
    BundleCrcStream crc;
    std::array<uint8_t, BundlePieceBytes> buffer;
    source.ReadPieces(0, source.Size(), buffer, [&](uint64_t at, std::span<const uint8_t> bytes) {
        md5.Update(bytes);
        crc.Feed(at, bytes);
    });
    return {codec::Hash128(md5.Final()), crc.Value()};
}

}  // namespace zorvan::engine
