#pragma once
// Rich-text tags and colour texts of UtilsExtend.
#include <string>

#include "engine/core/Color.h"

namespace zorvan::UtilsExtend {

// "<color=" + color + ">" + tx + "</color>"
std::string ColorText(const std::string& tx, const std::string& color);
// "<size={size}>{tx}</size>"
std::string FontSize(const std::string& tx, int size);
// RRGGBBAA in upper case; each channel clamped to 0..1 (NaN as 0), times 255, halves to even.
std::string ColorToHex(engine::Color color);
// RRGGBB (opaque) or RRGGBBAA, either case; characters past the eighth are ignored. Shorter
// texts and non-hex digits throw std::invalid_argument.
engine::Color HexToColor(const std::string& hex);

}  // namespace zorvan::UtilsExtend
