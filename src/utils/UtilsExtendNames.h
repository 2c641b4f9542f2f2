#pragma once
// Name tables of RandomName: common Chinese surnames and given names in a fixed order.
#include <array>
#include <string_view>

namespace zorvan::UtilsExtend {

extern const std::array<std::string_view, 283> firName;       // 218 single, then 65 compound surnames
extern const std::array<std::string_view, 449> manSecond;     // 331 two-character, then 118 one-character
extern const std::array<std::string_view, 1444> womanSecond;  // 1348 two-character, then 96 one-character

}  // namespace zorvan::UtilsExtend
