#pragma once
// The content hash a release lists for each bundle: the MD5 of the bundle's bytes.
#include <cstdint>

#include "engine/codec/Hash128.h"
#include "engine/content/BundleSource.h"

namespace zorvan::engine {

struct BundleDigest {
    codec::Hash128 ContentHash;  // MD5 of every byte
    uint32_t Crc = 0;            // the bundle CRC-32 (BundleFormat.h): every byte but the CRC field
};

// Both values in one pass over the bytes, so a download is read once to be checked. Throws
// BundleError for a source shorter than a bundle header or one that cannot be read.
BundleDigest DigestBundle(const BundleSource& source);

}  // namespace zorvan::engine
