#pragma once
// The engine's shared random source; seedable so tests can replay a draw.
#include <cstdint>

namespace zorvan::engine::Random {

void InitState(uint32_t seed);
// Integer in [min, maxExclusive); min when the range is empty.
int Range(int min, int maxExclusive);
// Float in [min, maxInclusive].
float Range(float min, float maxInclusive);
// Float in [0, 1].
float Value();

}  // namespace zorvan::engine::Random
