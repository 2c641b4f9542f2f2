/*
 * Caches rasterised glyphs in a one-byte-per-texel texture. A lookup that misses the recent slots
 * goes to the map, and a miss there renders the glyph, places it on a shelf and copies its rows
 * in. If no shelf has room, the texture is doubled or emptied and the placement is tried once
 * more. Pixel changes set a flag, and the texture is published when ApplyIfChanged is called, so
 * many new glyphs can share one publication.
 */
#include "engine/text/GlyphAtlas.h"

#include <algorithm>
#include <cstring>

#include "engine/text/FontFace.h"

namespace zorvan::engine {
GlyphAtlas::GlyphAtlas(std::string textureName, std::function<void()> rebuilt)
    : texture(std::make_unique<Texture2D>(InitialSide, InitialSide, std::move(textureName), TextureFormat::Alpha8)),
      onRebuilt(std::move(rebuilt)) {}

GlyphAtlas::~GlyphAtlas() = default;

size_t GlyphAtlas::MemoryBytes() const { return texture->Data().size(); }

// The default key of all ones matches no real key, since those use at most 56 bits.
void GlyphAtlas::ForgetRecent() { std::fill(recent.get(), recent.get() + RecentSlots, Recent{}); }

void GlyphAtlas::Clear() {
    ForgetRecent();
    glyphs.clear();
    shelves.clear();
    nextShelfY = 0;
    std::fill(texture->MutableData().begin(), texture->MutableData().end(), uint8_t{0});
    changed = true;
}

// Reserves a w by h box, padding included, and returns its lower-left texel. False leaves the
// shelves as they were.
bool GlyphAtlas::Place(int w, int h, int& x, int& y) {
    const int side = texture->Width();
    if (w > side || h > texture->Height()) return false;
    // Lowest shelf that takes the glyph without wasting much height.
    Shelf* best = nullptr;
    // A box 20 high accepts shelves from 20 to 27 (20 + 5 + 2); taller ones would waste too much
    // height.
    for (Shelf& s : shelves)
        if (s.height >= h && s.height <= h + h / 4 + 2 && s.x + w <= side && (!best || s.height < best->height))
            best = &s;
    if (!best) {
        if (nextShelfY + h > texture->Height()) return false;
        shelves.push_back({nextShelfY, h, 0});
        nextShelfY += h;
        best = &shelves.back();
    }
    x = best->x;
    y = best->y;
    best->x += w;
    return true;
}

void GlyphAtlas::Rebuild() {
    const int side = texture->Width();
    if (side < MaxSide) {
        // Doubled, keeping every glyph where it is: only the texture coordinates change (they
        // halve), and the shelves go on to the right and above.
        const std::vector<uint8_t> old(texture->Data().begin(), texture->Data().end());
        // Rows are copied back one at a time because the row stride changes: row y moves from y *
        // side to y * side * 2.
        texture->Resize(side * 2, side * 2);
        uint8_t* pixels = texture->MutableData().data();
        for (int y = 0; y < side; ++y)
            std::memcpy(pixels + static_cast<size_t>(y) * side * 2, old.data() + static_cast<size_t>(y) * side,
                        static_cast<size_t>(side));
        // Texel 64 was at 0.25 of 256 and is at 0.125 of 512.
        for (auto& [key, g] : glyphs) {
            g.u0 /= 2, g.u1 /= 2, g.v0 /= 2, g.v1 /= 2;
        }
        ForgetRecent();
        changed = true;
    } else {
        Clear();
    }
    // Counted before the callback, so a listener already sees the new number.
    ++stats.rebuilds;
    if (onRebuilt) onRebuilt();
}

const GlyphAtlas::Glyph& GlyphAtlas::FindStored(uint64_t key, detail::FontFace& face, uint32_t glyph, int pixelSize,
                                                bool synthBold, bool synthItalic) {
    // This reference outlives a rebuild: ForgetRecent resets the slots in place without
    // reallocating them.
    Recent& slot = recent[RecentSlot(key)];
    if (auto it = glyphs.find(key); it != glyphs.end()) {
        slot = {key, it->second};
        return slot.glyph;
    }
    ++stats.rasterised;
    Glyph g;
    detail::GlyphBitmap bm;
    // Blank and failed glyphs are stored as empty, so later lookups find them in the map and do
    // not render them again.
    if (!face.Render(glyph, pixelSize, synthBold, synthItalic, bm) || bm.width <= 0 || bm.height <= 0 ||
        bm.pitch < bm.width)
        return glyphs.emplace(key, g).first->second;

    const int w = bm.width + 2 * Padding, h = bm.height + 2 * Padding;
    int x = 0, y = 0;
    if (!Place(w, h, x, y)) {
        Rebuild();
        // Glyphs come out of FreeType still valid: the rebuild touched only the texture.
        if (!Place(w, h, x, y)) return glyphs.emplace(key, g).first->second;
    }
    // Read after placement, because a rebuild may have doubled the side.
    const int tw = texture->Width(), th = texture->Height();
    uint8_t* pixels = texture->MutableData().data();
    // FreeType rows run top-down; the texture's rows bottom-up.
    for (int r = 0; r < bm.height; ++r) {
        // For a bitmap 12 rows high at y = 0, top row 0 lands in texture row 12 and row 11 in row
        // 1, leaving row 0 as padding.
        const int ty = y + Padding + (bm.height - 1 - r);
        std::memcpy(pixels + static_cast<size_t>(ty) * tw + x + Padding, bm.rows + static_cast<size_t>(r) * bm.pitch,
                    static_cast<size_t>(bm.width));
    }
    changed = true;
    g.empty = false;
    g.x0 = static_cast<float>(bm.left);
    g.x1 = static_cast<float>(bm.left + bm.width);
    // A top of 9 with 12 rows puts the quad from -3 to 9 around the baseline.
    g.y1 = static_cast<float>(bm.top);
    g.y0 = static_cast<float>(bm.top - bm.height);
    // Coordinates enclose the ink without its padding: a 10-wide glyph at x = 0 spans texels 1 to
    // 11.
    g.u0 = static_cast<float>(x + Padding) / tw;
    g.u1 = static_cast<float>(x + Padding + bm.width) / tw;
    g.v0 = static_cast<float>(y + Padding) / th;
    g.v1 = static_cast<float>(y + Padding + bm.height) / th;
    glyphs.emplace(key, g);
    slot = {key, g};
    return slot.glyph;
}

void GlyphAtlas::ApplyIfChanged() {
    if (!changed) return;
    changed = false;
    texture->Apply();
}

}  // namespace zorvan::engine
