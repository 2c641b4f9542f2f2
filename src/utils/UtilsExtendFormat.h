#pragma once
// Amounts and numbers as display texts: K/M/B and 万/亿 abbreviations, digit grouping,
// truncation and rounding of decimals. Every int overload of the interface is served by the
// int64 one. Numbers print in the C locale with "." and the shortest round-trip digits.
#include <cstdint>
#include <string>

namespace zorvan::UtilsExtend {

inline constexpr int64_t wNumber = 10000;               // 万
inline constexpr int64_t yiNumber = 100000000;          // 亿
inline constexpr int64_t wyNumber = 1000000000000;      // 万亿
inline constexpr int64_t bwyNumber = 100000000000000;   // 百万亿

// 1500 -> "1.5K", 1234567 -> "1.2M", 1000 -> "1000", 1000000 -> "1000K"; one decimal, truncated.
std::string NumShow(int64_t text);
// 123456 -> "12.3万", 10000 -> "10000"; units 万, 亿, 万亿, 百万亿.
std::string NumShowChinese(int64_t text);
// num cut to at most left characters after its last "."; left <= 0 keeps the "." alone.
std::string NumStringDotLeft(const std::string& num, int left);
// "0" for 0; else leftDot decimals, the 15 significant digits rounded half away from zero.
// NaN and infinities give "NaN", "Infinity" and "-Infinity"; a negative leftDot throws
// std::invalid_argument.
std::string DotLeft(double text, int leftDot);
// "" for "" and for "0"; else the int32 text grouped by thousands. Throws std::invalid_argument
// for a text that is not an integer and std::out_of_range beyond int32.
std::string NumSplit(const std::string& text);
// "0" for 0, else grouped by thousands ("-1,234,567").
std::string NumSplit(int64_t text);
// nagtive + the number's text for negatives (which keep their "-"), else plus + the text.
std::string NumNagtive(int64_t num, const std::string& plus, const std::string& nagtive);
// digits -1: to an integer, halves to even. digits 0..15: that many decimals, halves to even
// after scaling; any other digits throws std::out_of_range.
double Round(double number, int digits);

}  // namespace zorvan::UtilsExtend
