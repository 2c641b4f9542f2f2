#pragma once
// One face of a font file: FreeType for outlines and bitmaps, HarfBuzz for shaping. The bytes
// stay alive as long as any face made from them. Shaping runs at the face's design units and
// is scaled by the caller, so one HarfBuzz font serves every pixel size.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct FT_FaceRec_;
struct hb_font_t;
struct hb_buffer_t;

namespace zorvan::engine::detail {

// A rendered glyph bitmap: rows top-down, one coverage byte a pixel.
struct GlyphBitmap {
    int width = 0, height = 0;
    int left = 0, top = 0;  // pen to the bitmap's left edge and the baseline to its top row
    int pitch = 0;
    const uint8_t* rows = nullptr;  // valid until the face renders again
};

class FontFace {
public:
    // Throws std::runtime_error naming origin when the bytes are not a usable font.
    FontFace(std::shared_ptr<const std::vector<uint8_t>> bytes, int faceIndex, const std::string& origin);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const std::string& FamilyName() const { return family; }
    bool IsBold() const { return bold; }
    bool IsItalic() const { return italic; }
    int UnitsPerEm() const { return unitsPerEm; }
    // Font units; descender is negative.
    int Ascender() const { return ascender; }
    int Descender() const { return descender; }
    int LineHeight() const { return lineHeight; }

    // 0 when the face has no glyph for the code point.
    uint32_t GlyphIndex(char32_t codePoint) const;
    // Horizontal advance in font units.
    int Advance(uint32_t glyph) const;
    hb_font_t* Shaper() const { return hbFont; }

    // Rasterises at a pixel size with synthetic bold/italic; false when FreeType refuses.
    bool Render(uint32_t glyph, int pixelSize, bool emboldened, bool slanted, GlyphBitmap& out);

private:
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    FT_FaceRec_* face = nullptr;
    hb_font_t* hbFont = nullptr;
    std::string family;
    int unitsPerEm = 1000;
    int ascender = 0, descender = 0, lineHeight = 0;
    int currentPixelSize = 0;
    bool bold = false, italic = false;
};

}  // namespace zorvan::engine::detail
