#pragma once
// Numbers read from outside JSON into C++ arithmetic types. The JSON library converts with a
// plain cast, which is undefined for a value the type cannot hold (1e36 into an int); here such
// a value is refused with std::out_of_range instead, and so is a fraction where the type is an
// integer. Json::Value uses CheckedSerializer, so every get<T>() on it, nested ones included
// (the elements of a std::vector<int>, the fields a from_json reads), goes through the check.
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>

#include <nlohmann/adl_serializer.hpp>

namespace zorvan::engine::codec::JsonNumber {

namespace detail {
[[noreturn]] void Refuse(const std::string& number, const char* type, const char* why);
std::string Text(double v);

template <typename T>
constexpr const char* TypeName() {
    if constexpr (std::is_floating_point_v<T>) return sizeof(T) == 4 ? "float" : "double";
    else if constexpr (std::is_signed_v<T>)
        return sizeof(T) == 1 ? "int8" : sizeof(T) == 2 ? "int16" : sizeof(T) == 4 ? "int32" : "int64";
    else
        return sizeof(T) == 1 ? "uint8" : sizeof(T) == 2 ? "uint16" : sizeof(T) == 4 ? "uint32" : "uint64";
}
}  // namespace detail

// Throws std::out_of_range unless the JSON number j fits T exactly (integers) or in range
// (floating point). Values that are not numbers are left to the library's own type error.
template <typename T, typename Json>
void CheckFits(const Json& j) {
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
    using L = std::numeric_limits<T>;
    if (j.is_number_unsigned()) {
        const auto u = j.template get_ref<const typename Json::number_unsigned_t&>();
        if constexpr (std::is_integral_v<T>) {
            if (u > static_cast<std::make_unsigned_t<T>>(L::max()))
                detail::Refuse(std::to_string(u), detail::TypeName<T>(), "is out of range");
        }
    } else if (j.is_number_integer()) {
        const auto i = j.template get_ref<const typename Json::number_integer_t&>();
        if constexpr (std::is_integral_v<T>) {
            if constexpr (std::is_unsigned_v<T>) {
                if (i < 0 || static_cast<std::make_unsigned_t<decltype(i)>>(i) > L::max())
                    detail::Refuse(std::to_string(i), detail::TypeName<T>(), "is out of range");
            } else if (i < L::min() || i > L::max()) {
                detail::Refuse(std::to_string(i), detail::TypeName<T>(), "is out of range");
            }
        }
    } else if (j.is_number_float()) {
        const double d = j.template get_ref<const typename Json::number_float_t&>();
        if constexpr (std::is_integral_v<T>) {
            if (std::trunc(d) != d) detail::Refuse(detail::Text(d), detail::TypeName<T>(), "has a fraction");
            // Both bounds are exact as doubles: the minimum is 0 or -2^digits, max + 1 is 2^digits.
            const double lo = static_cast<double>(L::min());
            const double hiExclusive = std::ldexp(1.0, L::digits);
            if (d < lo || d >= hiExclusive) detail::Refuse(detail::Text(d), detail::TypeName<T>(), "is out of range");
        } else if constexpr (sizeof(T) < sizeof(double)) {
            // Anything that rounds to the largest finite value still fits (its shortest text
            // reads back to it); the limit is that value plus half a step.
            const double limit = std::ldexp(1.0, L::max_exponent) - std::ldexp(1.0, L::max_exponent - L::digits - 1);
            if (d >= limit || d <= -limit)
                detail::Refuse(detail::Text(d), detail::TypeName<T>(), "is out of range");
        }
    }
}

}  // namespace zorvan::engine::codec::JsonNumber

namespace zorvan::engine::codec {

// The JSON library's serializer with the range check in front of every arithmetic conversion.
template <typename T, typename SFINAE = void>
struct CheckedSerializer : nlohmann::adl_serializer<T, SFINAE> {};

template <typename T>
struct CheckedSerializer<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    template <typename Json>
    static void from_json(const Json& j, T& value) {
        JsonNumber::CheckFits<T>(j);
        nlohmann::adl_serializer<T>::from_json(j, value);
    }
    template <typename Json>
    static void to_json(Json& j, T value) noexcept {
        nlohmann::adl_serializer<T>::to_json(j, value);
    }
};

}  // namespace zorvan::engine::codec
