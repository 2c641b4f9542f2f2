#pragma once
// CRC-32 of a large range of a bundle split over a few threads: one core's CRC is several
// times slower than reading the file from the page cache, so a single pass would make
// verifying the slow part of every open. Ranges below ParallelCrcMinBytes stay on the caller.
#include <cstdint>

#include "engine/content/BundleSource.h"

namespace zorvan::engine::detail {

inline constexpr uint64_t ParallelCrcMinBytes = 4u << 20;

// Continues crc over [from, to) of the source. Throws what the source's reads throw.
uint32_t ParallelCrc(const BundleSource& source, uint64_t from, uint64_t to, uint32_t crc);

}  // namespace zorvan::engine::detail
