#include "src/utils/UtilsExtendFormat.h"

#include <fmt/format.h>

#include <cmath>
#include <initializer_list>
#include <stdexcept>

#include "src/utils/NumberText.h"

namespace zorvan::UtilsExtend {

namespace {

struct Unit {
    uint64_t from;  // first magnitude shown with this unit
    double divisor;
    const char* name;
};

// Magnitudes up to plainMax, and exactly exactPlain, print as they are; the others take the
// last unit whose range they reach, with one decimal kept by truncation.
std::string Abbreviate(int64_t value, uint64_t plainMax, uint64_t exactPlain, std::initializer_list<Unit> units) {
    // Unsigned magnitude: the int64 minimum has no positive counterpart.
    const uint64_t a = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    double x = static_cast<double>(a);
    const std::string sign = value < 0 ? "-" : "";
    if (a <= plainMax || a == exactPlain) return sign + detail::DoubleText(x);
    const Unit* chosen = nullptr;
    for (const Unit& u : units)
        if (a >= u.from) chosen = &u;
    return sign + NumStringDotLeft(detail::DoubleText(x / chosen->divisor), 1) + chosen->name;
}

}  // namespace

std::string NumShow(int64_t text) {
    return Abbreviate(text, 999, 1000, {{1001, 1e3, "K"}, {1000001, 1e6, "M"}, {1000000001, 1e9, "B"}});
}

std::string NumShowChinese(int64_t text) {
    return Abbreviate(text, 9999, 10000,
                      {{10001, 1e4, "万"}, {100000000, 1e8, "亿"}, {1000000000000, 1e12, "万亿"},
                       {100000000000000, 1e14, "百万亿"}});
}

std::string NumStringDotLeft(const std::string& num, int left) {
    size_t dot = num.rfind('.');
    if (dot == std::string::npos) return num;
    size_t keep = left > 0 ? static_cast<size_t>(left) : 0;
    return num.substr(0, dot + 1 + std::min(keep, num.size() - dot - 1));
}

std::string DotLeft(double text, int leftDot) {
    if (leftDot < 0) throw std::invalid_argument(fmt::format("DotLeft: negative decimal count {}", leftDot));
    if (text == 0) return "0";
    if (std::isnan(text)) return "NaN";
    if (std::isinf(text)) return text > 0 ? "Infinity" : "-Infinity";

    // 15 significant digits d0.d1...d14 x 10^exp, then rounded half away from zero at the
    // last kept decimal, as the display format has always done.
    std::string sci = fmt::format("{:.14e}", std::fabs(text));
    std::string digits = sci.substr(0, 1) + sci.substr(2, 14);
    int exp = std::stoi(sci.substr(sci.find('e') + 1));
    long long keep = static_cast<long long>(exp) + 1 + leftDot;  // digits before the cut
    if (keep < 0) {
        digits.clear();
    } else if (keep < static_cast<long long>(digits.size())) {
        bool up = digits[static_cast<size_t>(keep)] >= '5';
        digits.resize(static_cast<size_t>(keep));
        if (up) {
            int i = static_cast<int>(digits.size()) - 1;
            for (; i >= 0 && digits[static_cast<size_t>(i)] == '9'; --i) digits[static_cast<size_t>(i)] = '0';
            if (i >= 0) {
                ++digits[static_cast<size_t>(i)];
            } else {
                digits.insert(digits.begin(), '1');
                ++exp;
            }
        }
    }
    // Digit k of `digits` has the place value 10^(exp - k).
    auto digitAt = [&](long long place) -> char {
        long long k = exp - place;
        return k >= 0 && k < static_cast<long long>(digits.size()) ? digits[static_cast<size_t>(k)] : '0';
    };
    std::string out;
    for (long long place = std::max(exp, 0); place >= 0; --place) out += digitAt(place);
    if (leftDot > 0) {
        out += '.';
        for (long long place = -1; place >= -leftDot; --place) out += digitAt(place);
    }
    bool nonZero = out.find_first_of("123456789") != std::string::npos;
    return (text < 0 && nonZero ? "-" : "") + out;
}

std::string NumSplit(const std::string& text) {
    if (text.empty()) return "";
    int32_t value = detail::ParseInt32(text, "NumSplit");
    return value == 0 ? "" : detail::GroupThousands(value);
}

std::string NumSplit(int64_t text) { return detail::GroupThousands(text); }

std::string NumNagtive(int64_t num, const std::string& plus, const std::string& nagtive) {
    return (num < 0 ? nagtive : plus) + std::to_string(num);
}

double Round(double number, int digits) {
    if (digits == -1) return std::nearbyint(number);
    if (digits < 0 || digits > 15)
        throw std::out_of_range(fmt::format("Round: {} decimals, expected -1 or 0..15", digits));
    // Beyond 1e16 a double has no fraction left to round.
    if (!(std::fabs(number) < 1e16)) return number;
    static constexpr double Power10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    double power10 = Power10[digits];
    return std::nearbyint(number * power10) / power10;
}

}  // namespace zorvan::UtilsExtend
