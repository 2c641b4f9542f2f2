#include "src/collections/WeightUtil.h"

#include <algorithm>
#include <climits>

#include "engine/core/Random.h"

namespace zorvan::detail {

namespace {

// Uniform in [0, bound) from the engine's int source: one draw while the bound fits an int,
// else 63 bits from three 30-bit draws with rejection, so large totals stay unbiased.
int64_t RandomBelow(int64_t bound) {
    if (bound <= INT_MAX) return engine::Random::Range(0, static_cast<int>(bound));
    const uint64_t limit = (uint64_t{1} << 63) / static_cast<uint64_t>(bound) * static_cast<uint64_t>(bound);
    for (;;) {
        auto bits30 = [] { return static_cast<uint64_t>(engine::Random::Range(0, 1 << 30)); };
        uint64_t a = bits30(), b = bits30(), c = bits30();
        uint64_t x = (a << 33) | (b << 3) | (c >> 27);
        if (x < limit) return static_cast<int64_t>(x % static_cast<uint64_t>(bound));
    }
}

}  // namespace

int PickWeighted(std::span<const int64_t> cumulative) {
    int64_t r = RandomBelow(cumulative.back());
    return static_cast<int>(std::upper_bound(cumulative.begin(), cumulative.end(), r) - cumulative.begin());
}

}  // namespace zorvan::detail
