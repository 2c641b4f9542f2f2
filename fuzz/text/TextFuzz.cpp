// Label text from outside (markup, any bytes) laid out by the generator, and the same bytes
// offered as a font file. The generator must draw at most its glyph limit with coordinates
// inside the atlas; a font must load or be refused with its documented exception.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "engine/text/Font.h"
#include "engine/text/TextGenerator.h"

using namespace zorvan::engine;

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the settings; the rest is the text.
    const uint8_t mode = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    static Font* font = Font::GetBuiltinResource("LegacyRuntime.ttf");
    static TextGenerator generator;
    TextGenerationSettings s;
    s.font = font;
    s.fontSize = 4 + (mode & 0x1F);
    s.richText = (mode & 0x20) != 0;
    s.horizontalOverflow = (mode & 0x40) ? HorizontalWrapMode::Overflow : HorizontalWrapMode::Wrap;
    s.resizeTextForBestFit = (mode & 0x80) != 0;
    s.generationExtents = {120, 80};
    if (font && generator.Populate(text, s)) {
        Require(generator.VertexCount() % 4 == 0);
        Require(generator.CharacterCountVisible() <= TextGenerator::MaxVisibleGlyphs);
        for (const UIVertex& v : generator.Vertices()) {
            Require(std::isfinite(v.position.x) && std::isfinite(v.position.y));
            Require(v.uv0.x >= 0 && v.uv0.x <= 1 && v.uv0.y >= 0 && v.uv0.y <= 1);
        }
    }
    if (mode == 0xFF) {
        try {
            Font::FromBytes(std::vector<uint8_t>(data + 1, data + size), "fuzz");
        } catch (const std::runtime_error&) {
        }
    }
    return 0;
}
