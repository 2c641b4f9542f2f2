/*
 * Works out the array lengths a list asks the pool for: the exact size when shrinking, about
 * double when growing.
 */
#include "src/collections/BufferPlan.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace zorvan::detail {

namespace {
constexpr long long SmallestArray = 32;
}

BufferPlan PlanBuffer(bool expand, int currentLength, long long min) {
    if (min > INT_MAX) throw std::length_error("BetterList: capacity above the int range");
    if (!expand) return {static_cast<int>(min), static_cast<int>(min), true};
    long long minLength;
    long long desired;
    if (currentLength >= 0) {
        // The + 1 forces a longer array even when min is 1, as Grow passes.
        minLength = std::max({static_cast<long long>(currentLength) + 1, SmallestArray, min});
        desired = std::max(2LL * currentLength, SmallestArray);
    } else {
        minLength = std::max(min, SmallestArray);
        desired = SmallestArray;
    }
    // Rounding down still covers min: 100 at length 32 gives 200, then 192; 33 with no array gives
    // 66, then 64.
    if (desired < min) desired = (2 * std::max(min, SmallestArray)) / 64 * 64;
    // Doubling near the top of the range falls back to the exact request.
    if (desired > INT_MAX) desired = minLength;
    // Throws only for a currentLength of INT_MAX, whose + 1 leaves the int range.
    if (minLength > INT_MAX) throw std::length_error("BetterList: capacity above the int range");
    return {static_cast<int>(minLength), static_cast<int>(desired), false};
}

}  // namespace zorvan::detail
