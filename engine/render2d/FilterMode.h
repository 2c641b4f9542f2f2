#pragma once
// How a texture is sampled between texels.
#include <cstdint>

namespace zorvan::engine {

enum class FilterMode : int32_t { Point = 0, Bilinear = 1, Trilinear = 2 };

}  // namespace zorvan::engine
