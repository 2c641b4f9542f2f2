#pragma once
// Glyphs of one dynamic font, rasterised on demand into a single-channel texture and packed
// in shelves. When a glyph no longer fits, the atlas doubles (up to MaxSide), keeping its
// glyphs, or, at full size, starts over empty; either way every texture coordinate handed out
// before is stale and the owner raises the font's atlas-rebuilt event.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render2d/Texture2D.h"

namespace zorvan::engine {

namespace detail {
class FontFace;
}

class GlyphAtlas {
public:
    static constexpr int InitialSide = 256;
    static constexpr int MaxSide = 4096;
    // Empty texels around each glyph, so bilinear sampling never bleeds into a neighbour.
    static constexpr int Padding = 1;

    struct Glyph {
        // Quad relative to the pen on the baseline, in pixels (y up).
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // Texture coordinates in [0, 1]; v grows upwards like the texture's rows.
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        bool empty = true;  // nothing to draw (spaces, failed glyphs)
    };

    struct Stats {
        uint64_t lookups = 0;
        uint64_t rasterised = 0;
        uint64_t rebuilds = 0;
    };

    // onRebuilt runs after the atlas has grown or been cleared.
    GlyphAtlas(std::string textureName, std::function<void()> onRebuilt);
    ~GlyphAtlas();

    // The glyph at a pixel size, rasterised on first use. The reference is valid until the next Find.
    const Glyph& Find(detail::FontFace& face, uint8_t faceSlot, uint32_t glyph, int pixelSize, bool bold, bool italic,
                      bool synthBold, bool synthItalic) {
        ++stats.lookups;
        const uint64_t key = Key(faceSlot, glyph, pixelSize, bold, italic);
        const Recent& slot = recent[RecentSlot(key)];
        if (slot.key == key) return slot.glyph;
        return FindStored(key, face, glyph, pixelSize, synthBold, synthItalic);
    }
    // Publishes pixels written since the last call (bumps the texture's revision).
    void ApplyIfChanged();
    // Counts how often the atlas was grown or cleared.
    uint64_t RebuildCount() const { return stats.rebuilds; }
    const Stats& GetStats() const { return stats; }
    void ResetStats() { stats.lookups = stats.rasterised = 0; }
    Texture2D* Texture() const { return texture.get(); }
    size_t GlyphCount() const { return glyphs.size(); }
    size_t MemoryBytes() const;
    // Drops every glyph; the next lookups rasterise again.
    void Clear();

private:
    struct Shelf {
        int y, height, x;
    };
    static uint64_t Key(uint8_t faceSlot, uint32_t glyph, int pixelSize, bool bold, bool italic) {
        return (uint64_t(faceSlot) << 48) | (uint64_t(bold) << 47) | (uint64_t(italic) << 46) |
               (uint64_t(pixelSize & 0x3FFF) << 32) | glyph;
    }
    static size_t RecentSlot(uint64_t key) { return (key * 0x9E3779B97F4A7C15ull) >> 52; }
    // Find past the recent glyphs: the map, else a new rasterisation.
    const Glyph& FindStored(uint64_t key, detail::FontFace& face, uint32_t glyph, int pixelSize, bool synthBold,
                            bool synthItalic);
    bool Place(int w, int h, int& x, int& y);
    void Rebuild();

    std::unique_ptr<Texture2D> texture;
    std::function<void()> onRebuilt;
    std::unordered_map<uint64_t, Glyph> glyphs;
    // Copies of the glyphs looked up last, by a hash of their key: most lookups repeat a recent
    // one, and a copy saves reaching into the map's scattered nodes. Forgotten whenever the
    // glyphs' coordinates change.
    struct Recent {
        uint64_t key = UINT64_MAX;
        Glyph glyph;
    };
    void ForgetRecent();
    static constexpr size_t RecentSlots = 4096;
    std::unique_ptr<Recent[]> recent = std::make_unique<Recent[]>(RecentSlots);
    std::vector<Shelf> shelves;
    int nextShelfY = 0;
    bool changed = false;
    Stats stats;
};

}  // namespace zorvan::engine
