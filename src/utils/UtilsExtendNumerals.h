#pragma once
// Chinese numerals of UtilsExtend.
#include <string>

namespace zorvan::UtilsExtend {

// 0..10 as one numeral (0 "零" ... 10 "十"); any other number throws std::out_of_range.
std::string SingleNumberToChinese(int num);
// NumberToChinese::Convert of the value as double; serves every numeric overload.
std::string MultiNumberToChinese(double num);

}  // namespace zorvan::UtilsExtend
