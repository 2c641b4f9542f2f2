#pragma once
// Lays a string out in a font and emits one quad (4 UI vertices) per visible glyph, in pixels
// relative to the rectangle's pivot, with texture coordinates into the font's atlas.
// Shaping by HarfBuzz, line breaks by ICU, glyphs rasterised by FreeType into the atlas.
// A generator remembers its last input: asked again for the same text and settings it keeps
// its output, until Invalidate or a rebuild of the font's atlas.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Rect.h"
#include "engine/text/TextGenerationSettings.h"
#include "engine/ui/UIVertex.h"

struct hb_buffer_t;

namespace zorvan::engine {

namespace detail {
class LineBreaker;
struct StyleRun;
}  // namespace detail

// One laid-out line: where it starts in the visible text (markup removed, as a byte offset),
// its height and its top, in pixels relative to the pivot.
struct UILineInfo {
    int startCharIdx = 0;
    float height = 0;
    float topY = 0;
};

class TextGenerator {
public:
    // Most glyphs one generation draws (a mesh keeps below 65,536 vertices); the rest are
    // laid out but not drawn.
    static constexpr int MaxVisibleGlyphs = 16383;
    // Glyphs larger than this many pixels are rasterised at this size and stretched.
    static constexpr int MaxRasterSize = 512;

    // Room for this many characters before the buffers grow.
    explicit TextGenerator(int initialCapacity = 50);
    virtual ~TextGenerator();
    TextGenerator(const TextGenerator&) = delete;
    TextGenerator& operator=(const TextGenerator&) = delete;

    // Lays the text out. Invalid UTF-8 draws U+FFFD. False (and no vertices) without a live font.
    virtual bool Populate(std::string_view text, const TextGenerationSettings& settings);
    // The next Populate lays out again even for the same input.
    void Invalidate() { valid = false; }
    // Releases the buffers; the generator stays usable.
    void Dispose();

    // Width of the text on one line (wrapping off), and height with wrapping as the settings
    // say and no truncation; in pixels.
    float GetPreferredWidth(std::string_view text, TextGenerationSettings settings);
    float GetPreferredHeight(std::string_view text, TextGenerationSettings settings);

    std::span<const UIVertex> Vertices() const { return vertices; }
    int VertexCount() const { return static_cast<int>(vertices.size()); }
    int CharacterCountVisible() const { return visibleGlyphs; }
    int LineCount() const { return lineCount; }
    // The drawn lines, top to bottom (after truncation).
    std::span<const UILineInfo> Lines() const { return lineInfos; }
    // The text as drawn: markup removed, invalid UTF-8 replaced.
    std::string_view VisibleText() const { return visible; }
    // The laid-out text's bounds in pixels, relative to the pivot.
    Rect RectExtents() const { return extents; }
    int FontSizeUsedForBestFit() const { return bestFitSize; }
    int Capacity() const { return capacity; }

    // Populate calls in this process, cached ones included.
    static uint64_t PopulateCount();

protected:
    std::vector<UIVertex>& MutableVertices() { return vertices; }

private:
    struct Glyph;
    struct Line;
    // Markup, shaping and lines; false without a usable font.
    bool Prepare(std::string_view text, const TextGenerationSettings& s);
    void Shape();
    void ShapeSegment(uint32_t begin, uint32_t end, uint16_t run);
    bool FindFace(char32_t c, uint8_t& face, uint32_t& glyph) const;
    // Pixel sizes and advances of every glyph at a base size.
    void Measure(int basePx);
    void AddPseudoGlyph(uint32_t cluster, uint8_t face, uint32_t glyph, int units, uint16_t run, uint8_t flags);
    // Where to end a line that glyph i overflows: i itself when the line has no break opportunity.
    uint32_t BreakBefore(uint32_t lineStart, uint32_t i);
    // Lines at a base size; true when everything fits the extents.
    bool Layout(const TextGenerationSettings& s, int basePx);
    void Emit(const TextGenerationSettings& s);

    std::unique_ptr<detail::LineBreaker> breaker;
    hb_buffer_t* buffer;
    std::vector<UIVertex> vertices;
    std::string visible;
    std::string repaired;
    std::vector<detail::StyleRun> runs;
    std::vector<Color32> colorStack;
    std::vector<int> sizeStack;
    std::vector<Glyph> glyphs;
    std::vector<Line> lines;
    std::vector<UILineInfo> lineInfos;
    bool breaksFound = false;  // the breaker holds the visible text
    bool breakerReady = false;

    Font* font = nullptr;
    FontStyle style = FontStyle::Normal;
    float scale = 1;
    int basePx = 1;
    float widthPx = 0, heightPx = 0;
    float blockHeight = 0;
    float preferredWidth = 0, preferredHeight = 0;
    int keptLines = 0;

    // The last input, for the cache.
    std::string lastText;
    TextGenerationSettings lastSettings;
    ObjectId lastFontId;
    uint64_t lastAtlasRebuilds = 0;
    bool valid = false;

    int capacity;
    int visibleGlyphs = 0;
    int lineCount = 0;
    int bestFitSize = 0;
    Rect extents;
    bool warnedTooLong = false;
};

}  // namespace zorvan::engine
