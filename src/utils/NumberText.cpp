#include "src/utils/NumberText.h"

#include <fmt/format.h>

#include <charconv>
#include <stdexcept>

namespace zorvan::UtilsExtend::detail {

std::string DoubleText(double value) { return fmt::format("{}", value); }

int32_t ParseInt32(std::string_view text, std::string_view who) {
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::string_view s = text;
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    // One optional sign; from_chars itself takes only "-".
    bool plus = !s.empty() && s.front() == '+';
    if (plus) s.remove_prefix(1);
    int32_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec == std::errc::result_out_of_range)
        throw std::out_of_range(fmt::format("{}: \"{}\" is outside the int32 range", who, text));
    if (ec != std::errc{} || end != s.data() + s.size() || (plus && s.front() == '-'))
        throw std::invalid_argument(fmt::format("{}: \"{}\" is not an integer", who, text));
    return value;
}

std::string GroupThousands(int64_t value) {
    // The magnitude as unsigned, so the int64 minimum has one too.
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = std::to_string(magnitude);
    std::string out = value < 0 ? "-" : "";
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace zorvan::UtilsExtend::detail
