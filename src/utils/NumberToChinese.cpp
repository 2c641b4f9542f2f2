#include "src/utils/NumberToChinese.h"

#include <fmt/format.h>

#include <cmath>
#include <stdexcept>

#include "src/utils/NumberText.h"

namespace zorvan::NumberToChinese {

namespace {

constexpr size_t MaxIntegerDigits = ChineseDigits.size();

size_t DigitOf(char c, const std::string& text) {
    if (c < '0' || c > '9')
        throw std::out_of_range(fmt::format("NumberToChinese: \"{}\" holds a character that is not a decimal digit", text));
    return static_cast<size_t>(c - '0');
}

}  // namespace

std::string Convert(double number) {
    if (!std::isfinite(number)) throw std::out_of_range("NumberToChinese: not a finite number");
    std::string text = UtilsExtend::detail::DoubleText(std::fabs(number));
    std::string prefix = number < 0 ? "负" : "";
    size_t dot = text.find('.');
    if (dot == std::string::npos) return prefix + ConvertInteger(text);
    return prefix + ConvertInteger(text.substr(0, dot)) + "点" + ConvertDecimal(text.substr(dot + 1));
}

std::string ConvertInteger(const std::string& intStr) {
    for (char c : intStr) DigitOf(c, intStr);
    size_t first = intStr.find_first_not_of('0');
    if (first == std::string::npos) return std::string(ChineseNumbers[0]);
    const std::string digits = intStr.substr(first);
    const size_t n = digits.size();
    if (n > MaxIntegerDigits)
        throw std::out_of_range(fmt::format("NumberToChinese: \"{}\" has more than {} digits", intStr, MaxIntegerDigits));

    std::string out;
    bool zeroPending = false;   // a run of zeros, spoken once before the next digit
    bool groupHasDigit = false;  // some digit of the current 4-place group is not 0
    for (size_t i = 0; i < n; ++i) {
        const size_t place = n - 1 - i;
        const size_t d = DigitOf(digits[i], intStr);
        if (d != 0) {
            if (zeroPending) out += ChineseNumbers[0];
            zeroPending = false;
            groupHasDigit = true;
            // 10..19 at the head of the number: 十, 十一, ... (also 十万, 十亿).
            if (!(d == 1 && i == 0 && place % 4 == 1)) out += ChineseNumbers[d];
            out += ChineseDigits[place];
        } else {
            zeroPending = true;
            // The group unit 万 or 亿 still belongs to a group with a digit in it; the zeros
            // that end such a group are not spoken (10001000 -> 一千万一千).
            if (place % 4 == 0 && place > 0 && groupHasDigit) {
                out += ChineseDigits[place];
                zeroPending = false;
            }
        }
        if (place % 4 == 0) groupHasDigit = false;
    }
    return out;
}

std::string ConvertDecimal(const std::string& decStr) {
    std::string out;
    for (char c : decStr) out += ChineseNumbers[DigitOf(c, decStr)];
    return out.empty() ? std::string(ChineseNumbers[0]) : out;
}

}  // namespace zorvan::NumberToChinese
