/*
 * Text is wrapped in colour and size tags, and colours are converted between float channels in
 * 0..1 and two hexadecimal digits each, in the order red, green, blue, alpha.
 */
#include "src/utils/UtilsExtendRichText.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "engine/codec/Hex.h"

namespace zorvan::UtilsExtend {

namespace {
// Out-of-range channels would print as three or eight digits and break the RRGGBBAA shape.
int Channel(float v) {
    // clamp would pass NaN through, and casting it to int is undefined.
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::nearbyint(std::clamp(v, 0.f, 1.f) * 255.f));
}
}  // namespace

// color goes in unchanged, so it must already be a complete attribute value.
std::string ColorText(const std::string& tx, const std::string& color) { return "<color=" + color + ">" + tx + "</color>"; }

std::string FontSize(const std::string& tx, int size) { return fmt::format("<size={0}>{1}</size>", size, tx); }

std::string ColorToHex(engine::Color color) {
    return fmt::format("{0:02X}{1:02X}{2:02X}{3:02X}", Channel(color.r), Channel(color.g), Channel(color.b),
                       Channel(color.a));
}

engine::Color HexToColor(const std::string& hex) {
    // Six digits mean full opacity: "FF8000" becomes "FF8000FF" and yields about (1, 0.502, 0, 1).
    std::string text = hex.size() == 6 ? hex + "FF" : hex;
    if (text.size() < 8)
        throw std::invalid_argument(fmt::format("HexToColor: \"{}\" needs 6 or 8 hexadecimal digits", hex));
    std::array<uint8_t, 4> rgba{};
    // Only the first 8 characters are decoded and later ones are ignored; npos signals that no bad
    // digit was met.
    if (engine::codec::Hex::DecodeInto(std::string_view(text).substr(0, 8), rgba) != std::string_view::npos)
        throw std::invalid_argument(fmt::format("HexToColor: \"{}\" is not hexadecimal", hex));
    return {rgba[0] / 255.f, rgba[1] / 255.f, rgba[2] / 255.f, rgba[3] / 255.f};
}

}  // namespace zorvan::UtilsExtend
