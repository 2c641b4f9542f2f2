/*
 * Opens one face from a shared byte buffer in both FreeType and HarfBuzz, checks that it is
 * complete, then answers metric queries and rasterises glyphs. HarfBuzz works in design units,
 * while FreeType is set to a pixel size when a bitmap is asked for. Both libraries read from the
 * same bytes, which the object keeps alive through its shared pointer. A constructor that succeeds
 * leaves both handles set, so the other methods use them unchecked.
 */
#include "engine/text/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>
#include <hb.h>

#include <stdexcept>
#include <string>

namespace zorvan::engine::detail {
namespace {

// One FreeType library for the process; faces are used on the main thread only.
FT_Library Library() {
    // Initialised on first use. If the initialiser throws, the static stays unset and the next
    // call tries again.
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) throw std::runtime_error("FreeType could not be initialised");
        return lib;
    }();
    return library;
}

[[noreturn]] void Fail(const std::string& origin, const std::string& why) {
    throw std::runtime_error("font '" + origin + "': " + why);
}

// A tag packs four characters, the highest byte first: 0x676C7966 gives "glyf".
std::string TagName(uint32_t tag) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((tag >> (24 - 8 * i)) & 0xFF);
    return s;
}

}  // namespace

// The destructor does not run when a constructor throws, so each failure after the face is open
// has to release the handles itself before calling Fail.
FontFace::FontFace(std::shared_ptr<const std::vector<uint8_t>> data, int faceIndex, const std::string& origin)
    : bytes(std::move(data)) {
    if (!bytes || bytes->empty()) Fail(origin, "the file is empty");
    FT_Error err = FT_New_Memory_Face(Library(), bytes->data(), static_cast<FT_Long>(bytes->size()), faceIndex, &face);
    if (err != 0) {
        face = nullptr;
        Fail(origin, "not a font file FreeType can read (FreeType error " + std::to_string(err) + ")");
    }
    auto cleanup = [&] {
        FT_Done_Face(face);
        face = nullptr;
    };
    // Layout divides by the units per em and Render needs outlines, so bitmap-only faces and a
    // zero em are refused here.
    if (!FT_IS_SCALABLE(face) || face->num_glyphs <= 0 || face->units_per_EM == 0) {
        cleanup();
        Fail(origin, "not a scalable font with glyphs");
    }
    // FreeType reads tables lazily, so a truncated file opens fine and fails glyph by glyph.
    // Every table the directory lists must lie inside the bytes.
    hb_blob_t* blob = hb_blob_create(reinterpret_cast<const char*>(bytes->data()), static_cast<unsigned>(bytes->size()),
                                     HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    // The HarfBuzz face holds its own reference to the blob, so the local one can be dropped at
    // once.
    hb_face_t* hbFace = hb_face_create(blob, static_cast<unsigned>(faceIndex));
    hb_blob_destroy(blob);
    // The loop ends when FreeType reports an error for an index past the last table. HarfBuzz
    // clips a table to the bytes it has: one listed with 5000 bytes of which 3000 remain comes
    // back as 3000 and is rejected.
    for (FT_UInt i = 0;; ++i) {
        FT_ULong tag = 0, length = 0;
        if (FT_Sfnt_Table_Info(face, i, &tag, &length) != 0) break;
        hb_blob_t* table = hb_face_reference_table(hbFace, static_cast<hb_tag_t>(tag));
        const unsigned present = hb_blob_get_length(table);
        hb_blob_destroy(table);
        if (present < length) {
            hb_face_destroy(hbFace);
            cleanup();
            Fail(origin, "truncated (table '" + TagName(static_cast<uint32_t>(tag)) + "' needs " +
                             std::to_string(length) + " bytes, " + std::to_string(present) + " present)");
        }
    }
    // Glyph 0 is loaded unscaled because no pixel size has been set yet.
    if (FT_Load_Glyph(face, 0, FT_LOAD_NO_SCALE) != 0) {
        hb_face_destroy(hbFace);
        cleanup();
        Fail(origin, "its glyphs cannot be read");
    }
    hbFont = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    unitsPerEm = face->units_per_EM;
    // With the scale equal to the em, shaped advances and offsets come out in font units.
    hb_font_set_scale(hbFont, unitsPerEm, unitsPerEm);
    ascender = face->ascender;
    descender = face->descender;
    // Without a stated line height the ascender-to-descender span is used: 800 and -200 give 1000.
    lineHeight = face->height > 0 ? face->height : ascender - descender;
    if (lineHeight <= 0) lineHeight = unitsPerEm;
    family = face->family_name ? face->family_name : "";
    bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
}

// The bytes member is released after this body, so both handles are gone before the memory they
// read.
FontFace::~FontFace() {
    if (hbFont) hb_font_destroy(hbFont);
    if (face) FT_Done_Face(face);
}

uint32_t FontFace::GlyphIndex(char32_t codePoint) const {
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(hbFont, codePoint, &glyph) ? glyph : 0;
}

int FontFace::Advance(uint32_t glyph) const { return hb_font_get_glyph_h_advance(hbFont, glyph); }

// The bitmap in out points into the face's glyph slot, so the caller must copy it before rendering
// again.
bool FontFace::Render(uint32_t glyph, int pixelSize, bool emboldened, bool slanted, GlyphBitmap& out) {
    if (pixelSize != currentPixelSize) {
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;
        // Stored after success, so a refused size is tried again next time.
        currentPixelSize = pixelSize;
    }
    // Light hinting snaps stems vertically only, so advances keep matching the shaper's.
    if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
    if (emboldened) {
        // Outline units are 1/64 pixel: at 24 pixels the strength is 64, one whole pixel. The
        // shift down by half of it splits the vertical growth between top and bottom.
        const FT_Pos strength = pixelSize * 64 / 24;
        FT_Outline_EmboldenXY(&slot->outline, strength, strength);
        FT_Outline_Translate(&slot->outline, 0, -strength / 2);
    }
    if (slanted) {
        // 16.16 fixed point: 0x366A is about 0.213, so a point 10 pixels above the baseline moves
        // about 2 pixels right.
        FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
        FT_Outline_Transform(&slot->outline, &shear);
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.width > 0) return false;
    out.width = static_cast<int>(bm.width);
    out.height = static_cast<int>(bm.rows);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.pitch = bm.pitch;
    out.rows = bm.buffer;
    return true;
}

}  // namespace zorvan::engine::detail
