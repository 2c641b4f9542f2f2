#pragma once
// Checks that bytes are a shared library this process can map. The loader trusts the file:
// a segment that reaches past the end would be mapped beyond EOF and fault when touched.
#include <cstdint>
#include <span>

namespace zorvan::engine::detail {

// Throws std::invalid_argument naming what is wrong.
void CheckLoadableElf(std::span<const uint8_t> bytes);

}  // namespace zorvan::engine::detail
