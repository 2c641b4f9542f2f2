#include "engine/codec/JsonNumber.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace zorvan::engine::codec::Json::detail {
namespace {

[[noreturn]] void Fail(std::string_view what, std::string_view reason) {
    throw std::invalid_argument(std::string(what) + ": " + std::string(reason));
}

void RequireNumber(const Value& value, std::string_view what) {
    if (!value.is_number()) Fail(what, std::string("expected a number, got ") + value.type_name());
}

// A double that is a whole number within [min, max], as the integer. 2^63 and 2^64 are
// exactly representable, so the bounds compare without rounding.
double WholeNumber(const Value& value, std::string_view what) {
    const double d = value.get<double>();
    if (!std::isfinite(d)) Fail(what, "not a finite number");
    if (d != std::trunc(d)) Fail(what, "a fraction where a whole number is expected");
    return d;
}

}  // namespace

int64_t CheckedSigned(const Value& value, int64_t min, int64_t max, std::string_view what) {
    RequireNumber(value, what);
    const std::string range = " outside [" + std::to_string(min) + ", " + std::to_string(max) + "]";
    if (value.is_number_unsigned()) {
        const uint64_t u = value.get<uint64_t>();
        if (u > static_cast<uint64_t>(max)) Fail(what, std::to_string(u) + range);
        return static_cast<int64_t>(u);
    }
    if (value.is_number_integer()) {
        const int64_t i = value.get<int64_t>();
        if (i < min || i > max) Fail(what, std::to_string(i) + range);
        return i;
    }
    const double d = WholeNumber(value, what);
    // max of int64 rounds up to 2^63 as a double, so -min bounds it exactly.
    if (d < static_cast<double>(min) || d >= -static_cast<double>(min) || d > static_cast<double>(max))
        Fail(what, Dump(value) + range);
    return static_cast<int64_t>(d);
}

uint64_t CheckedUnsigned(const Value& value, uint64_t max, std::string_view what) {
    RequireNumber(value, what);
    const std::string range = " outside [0, " + std::to_string(max) + "]";
    if (value.is_number_unsigned()) {
        const uint64_t u = value.get<uint64_t>();
        if (u > max) Fail(what, std::to_string(u) + range);
        return u;
    }
    if (value.is_number_integer()) Fail(what, std::to_string(value.get<int64_t>()) + range);
    const double d = WholeNumber(value, what);
    // 18446744073709551616.0 is 2^64: the first double past uint64.
    if (d < 0 || d >= 18446744073709551616.0 || d > static_cast<double>(max)) Fail(what, Dump(value) + range);
    return static_cast<uint64_t>(d);
}

double CheckedFloating(const Value& value, double max, std::string_view what) {
    RequireNumber(value, what);
    const double d = value.get<double>();
    if (!std::isfinite(d)) Fail(what, "not a finite number");
    if (std::fabs(d) > max) Fail(what, Dump(value) + " outside the range of the target type");
    return d;
}

}  // namespace zorvan::engine::codec::Json::detail
