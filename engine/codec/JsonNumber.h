#pragma once
// Numbers read from outside JSON into a C++ type, checked. A plain get<T>() converts with a
// cast, which is undefined for values out of T's range; here those are errors instead.
#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

#include "engine/codec/Json.h"

namespace zorvan::engine::codec::Json {

namespace detail {
// Each throws std::invalid_argument naming `what` and the reason.
int64_t CheckedSigned(const Value& value, int64_t min, int64_t max, std::string_view what);
uint64_t CheckedUnsigned(const Value& value, uint64_t max, std::string_view what);
double CheckedFloating(const Value& value, double max, std::string_view what);
}  // namespace detail

// T from a JSON number. Errors (std::invalid_argument, message "<what>: <reason>"): not a
// number, out of T's range, negative for an unsigned T, a fraction for an integer T, a
// finite double too large for a float T. bool is not a number here.
template <typename T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
T NumberAs(const Value& value, std::string_view what = "number") {
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(detail::CheckedFloating(value, static_cast<double>(std::numeric_limits<T>::max()), what));
    } else if constexpr (std::is_signed_v<T>) {
        return static_cast<T>(detail::CheckedSigned(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), what));
    } else {
        return static_cast<T>(detail::CheckedUnsigned(value, std::numeric_limits<T>::max(), what));
    }
}

}  // namespace zorvan::engine::codec::Json
