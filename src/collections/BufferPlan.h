#pragma once
// Array lengths a pooled list asks the pool for; shared by every element type.
#include <algorithm>
#include <climits>
#include <stdexcept>

namespace zorvan::detail {

struct BufferPlan {
    int minLength;      // shortest array that will do
    int desiredLength;  // length of a freshly allocated array
    bool strict;        // only an array of exactly minLength will do
};

inline constexpr long long SmallestPooledArray = 32;

// currentLength is -1 when the list has no array yet. Growth goes 32, 64, 128, ...; a request
// beyond doubling gets twice its size rounded down to a multiple of 64. Throws
// std::length_error when the request does not fit an int.
inline BufferPlan PlanBuffer(bool expand, int currentLength, long long min) {
    if (min > INT_MAX) throw std::length_error("BetterList: capacity above the int range");
    if (!expand) return {static_cast<int>(min), static_cast<int>(min), true};
    long long minLength;
    long long desired;
    if (currentLength >= 0) {
        minLength = std::max({static_cast<long long>(currentLength) + 1, SmallestPooledArray, min});
        desired = std::max(2LL * currentLength, SmallestPooledArray);
    } else {
        minLength = std::max(min, SmallestPooledArray);
        desired = SmallestPooledArray;
    }
    if (desired < min) desired = (2 * std::max(min, SmallestPooledArray)) / 64 * 64;
    if (minLength > INT_MAX) throw std::length_error("BetterList: capacity above the int range");
    // Doubling near the top of the range falls back to the exact request.
    if (desired > INT_MAX) desired = minLength;
    return {static_cast<int>(minLength), static_cast<int>(desired), false};
}

// True when n AND (n - 1) is 0, so 0 counts as well.
constexpr bool IsPowerOfTwo(int n) { return (n & (n - 1)) == 0; }

}  // namespace zorvan::detail
