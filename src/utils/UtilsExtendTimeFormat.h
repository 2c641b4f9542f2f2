#pragma once
// Custom date patterns (yyyy, MM, dd, HH, hh, mm, ss, fff, tt, zzz, K, quoted literals) applied
// to a broken-down local time. Month and day names and AM/PM are the invariant English ones.
#include <ctime>
#include <string>

namespace zorvan::UtilsExtend {

// Throws std::invalid_argument for a malformed pattern (unterminated quote, dangling escape,
// more than seven fraction digits).
std::string FormatLocalTime(const std::tm& local, const std::string& pattern);

}  // namespace zorvan::UtilsExtend
