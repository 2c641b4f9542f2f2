#pragma once
#include <cstddef>

namespace zorvan::bench {
constexpr int Components = 10000;
constexpr int Tasks = 1000;
// The floor's objects match the engine component the frame loop updates.
constexpr std::size_t ComponentSize = 64;
}  // namespace zorvan::bench
