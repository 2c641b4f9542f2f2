#pragma once
// How the tween runtime sanitises times: every duration, delay, time scale and frame time
// entering it goes through these, so no NaN or infinity ever reaches a record's clock.
#include <cmath>
#include <limits>

namespace zorvan::TimeValues {

inline constexpr float FloatMax = std::numeric_limits<float>::max();

// NaN and v <= 0 give 0, +inf gives the largest finite float.
inline float Normalize(float v) {
    if (!(v > 0.f)) return 0.f;
    return v == std::numeric_limits<float>::infinity() ? FloatMax : v;
}

// SafeAdd for operands known to be neither NaN nor infinite, as a running tween's clock and
// sanitised frame times are.
inline float SafeAddFinite(float a, float b) { return a >= FloatMax - b ? FloatMax : a + b; }

// NaN gives 0; a sum that would reach the largest finite float saturates there.
inline float SafeAdd(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return 0.f;
    if (std::isinf(a) && a > 0) return FloatMax;
    if (std::isinf(b) && b > 0) return FloatMax;
    return SafeAddFinite(a, b);
}

}  // namespace zorvan::TimeValues
