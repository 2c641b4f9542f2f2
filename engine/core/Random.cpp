/*
 * One shared Mersenne Twister feeds every draw, so InitState restarts the sequence for both Range
 * overloads and Value together.
 */
#include "engine/core/Random.h"

#include <random>

namespace zorvan::engine::Random {

namespace {
std::mt19937& Engine() {
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}
}  // namespace

void InitState(uint32_t seed) { Engine().seed(seed); }

int Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    // The distribution includes both ends, hence the minus one: Range(0, 3) yields 0, 1 or 2.
    return std::uniform_int_distribution<int>(min, maxExclusive - 1)(Engine());
}

float Range(float min, float maxInclusive) {
    if (!(maxInclusive > min)) return min;
    float t = std::uniform_real_distribution<float>(0.f, 1.f)(Engine());
    float v = min + (maxInclusive - min) * t;
    return v > maxInclusive ? maxInclusive : v;
}

float Value() { return std::uniform_real_distribution<float>(0.f, 1.f)(Engine()); }

}  // namespace zorvan::engine::Random
