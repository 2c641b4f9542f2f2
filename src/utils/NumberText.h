#pragma once
// Number <-> text pieces shared by the formatting families: C locale, "." as decimal point.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorvan::UtilsExtend::detail {

// Shortest text that reads back to the same double.
std::string DoubleText(double value);

// Decimal int32 with optional surrounding ASCII blanks and sign. Throws std::invalid_argument
// for anything else and std::out_of_range beyond the int32 range; who prefixes the message.
int32_t ParseInt32(std::string_view text, std::string_view who);
// The same rules for int64, float and double; nothing when the text does not read.
std::optional<int64_t> TryParseInt64(std::string_view text);
std::optional<float> TryParseFloat(std::string_view text);
std::optional<double> TryParseDouble(std::string_view text);

// Digits in groups of three separated by ",", with "-" for negatives; 0 gives "0".
std::string GroupThousands(int64_t value);

}  // namespace zorvan::UtilsExtend::detail
