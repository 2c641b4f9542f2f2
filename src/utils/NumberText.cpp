/*
 * Turns numbers into text and back without consulting the locale. The parsers share ParseNumber,
 * which reports an error code; ParseInt32 turns that code into exceptions, while the TryParse
 * functions fold every failure into an empty optional. Formatting is separate and keeps no state.
 */
#include "src/utils/NumberText.h"

#include <fmt/format.h>

#include <charconv>
#include <stdexcept>

namespace zorvan::UtilsExtend::detail {

// Large and tiny magnitudes come out with an exponent, such as 1e+16, so callers that expect plain
// digits must handle that form.
std::string DoubleText(double value) { return fmt::format("{}", value); }

namespace {

std::string_view TrimBlanks(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// One optional sign, as the platform's parsers take it; from_chars itself takes only "-".
template <typename Number>
std::errc ParseNumber(std::string_view text, Number& value) {
    std::string_view s = TrimBlanks(text);
    bool plus = !s.empty() && s.front() == '+';
    if (plus) s.remove_prefix(1);
    // With the plus removed, from_chars would accept the rest of "+-5" as -5, so a second sign is
    // refused here.
    if (plus && !s.empty() && s.front() == '-') return std::errc::invalid_argument;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars stops at the first character it cannot use and still reports success; "12x" would
    // read as 12 without this check.
    if (ec == std::errc{} && end != s.data() + s.size()) return std::errc::invalid_argument;
    return ec;
}

template <typename Number>
std::optional<Number> TryParse(std::string_view text) {
    Number value{};
    if (ParseNumber(text, value) != std::errc{}) return std::nullopt;
    return value;
}

}  // namespace

int32_t ParseInt32(std::string_view text, std::string_view who) {
    int32_t value = 0;
    std::errc ec = ParseNumber(text, value);
    if (ec == std::errc::result_out_of_range)
        throw std::out_of_range(fmt::format("{}: \"{}\" is outside the int32 range", who, text));
    if (ec != std::errc{}) throw std::invalid_argument(fmt::format("{}: \"{}\" is not an integer", who, text));
    return value;
}

std::optional<int64_t> TryParseInt64(std::string_view text) { return TryParse<int64_t>(text); }
std::optional<float> TryParseFloat(std::string_view text) { return TryParse<float>(text); }
std::optional<double> TryParseDouble(std::string_view text) { return TryParse<double>(text); }

std::string GroupThousands(int64_t value) {
    // The magnitude as unsigned, so the int64 minimum has one too.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string out = value < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: 1234567 has 6 left at i =
        // 1 and 3 at i = 4, giving 1,234,567. The i > 0 test keeps 123 from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace zorvan::UtilsExtend::detail
