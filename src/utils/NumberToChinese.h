#pragma once
// Numbers read out in Chinese numerals: 12345 -> 一万二千三百四十五, -3.05 -> 负三点零五.
#include <array>
#include <string>
#include <string_view>

namespace zorvan::NumberToChinese {

// Index = digit.
inline constexpr std::array<std::string_view, 10> ChineseNumbers = {"零", "一", "二", "三", "四",
                                                                     "五", "六", "七", "八", "九"};
// Index = place counted from the right (0 = ones).
inline constexpr std::array<std::string_view, 12> ChineseDigits = {"",   "十", "百", "千", "万", "十",
                                                                    "百", "千", "亿", "十", "百", "千"};

// The shortest text of |number| read as integer part, "点" and decimals, "负" first for
// negatives. Throws std::out_of_range for NaN, infinities, more than 12 integer digits and
// texts with an exponent (1e+16, 1e-05).
std::string Convert(double number);
// The standard reading: a run of zeros is spoken once unless it ends a 4-digit group, empty
// places carry no unit, a leading 一十 is said 十 (10 -> 十, 1001 -> 一千零一, 100000 -> 十万,
// 10001000 -> 一千万一千). Leading zeros are ignored and "" or all zeros read 零. Throws std::out_of_range for a character that is not a
// decimal digit and for more than 12 digits.
std::string ConvertInteger(const std::string& intStr);
// Each decimal digit named in order, zeros included ("05" -> 零五); "" reads 零. Throws
// std::out_of_range for a character that is not a decimal digit.
std::string ConvertDecimal(const std::string& decStr);

}  // namespace zorvan::NumberToChinese
