#include "engine/codec/Crc32.h"

#include <isa-l/crc.h>

namespace zorvan::engine::codec::Crc32 {

// Bundles are checked on every open, so this is on the boot's path: ISA-L picks the widest
// carry-less multiply the CPU has and runs about three times faster than libdeflate here,
// with the same values as zlib's crc32.
uint32_t Update(uint32_t crc, ByteView bytes) { return crc32_gzip_refl(crc, bytes.data(), bytes.size()); }

}  // namespace zorvan::engine::codec::Crc32
