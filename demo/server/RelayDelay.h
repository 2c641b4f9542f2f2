#pragma once
// The wait a relay gives each datagram or chunk: uniform in [min, max], a fixed min when the
// range is empty.
#include <chrono>
#include <random>

namespace zorvan::demo {

inline std::chrono::milliseconds PickDelay(std::chrono::milliseconds min, std::chrono::milliseconds max,
                                           std::mt19937& random) {
    if (max <= min) return min;
    return std::chrono::milliseconds(std::uniform_int_distribution<long>(min.count(), max.count())(random));
}

}  // namespace zorvan::demo
