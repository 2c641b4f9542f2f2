#pragma once
// Text measuring, wrapping and digit helpers of UtilsExtend. Characters are Unicode code
// points of UTF-8 text; "digits" are the ASCII digits 0-9.
#include <string>

namespace zorvan::UtilsExtend {

// Display width: a digit counts 2, a CJK ideograph (U+4E00..U+9FFF) 3, anything else 1.
// Each invalid UTF-8 sequence counts as one other character.
int CharsetLengthCount(const std::string& line);
bool IsChineseCharacter(char32_t c);
// "\n" after the first gap characters, then after every further gap + 1 ("abcdefg", 2 ->
// "ab\ncde\nfg"). Gap 0 puts a break before every character, a negative gap none. Invalid
// UTF-8 comes back repaired.
std::string StringSplitByGap(const std::string& str, int gap);
// The same text as StringSplitByGap.
std::string GapLine(const std::string& line, int gap);
// cnt spaces; "" for cnt <= 0.
std::string StringNeedSizeGapStringBy(int cnt);
// The text without its digits.
std::string replaceAllDigt(const std::string& line);
// The digits of the text joined and read as an int32; 0 without digits. More than the int32
// range throws std::out_of_range.
int FindDigit(const std::string& name);

}  // namespace zorvan::UtilsExtend
