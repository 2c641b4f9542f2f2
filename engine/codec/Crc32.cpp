#include "engine/codec/Crc32.h"

#include <libdeflate.h>

namespace zorvan::engine::codec::Crc32 {

// libdeflate's CRC runs several times faster than zlib's; bundles are checked on every open.
uint32_t Update(uint32_t crc, ByteView bytes) { return libdeflate_crc32(crc, bytes.data(), bytes.size()); }

}  // namespace zorvan::engine::codec::Crc32
