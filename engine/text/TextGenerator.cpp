/*
 * Turns a string into textured quads for one font. Prepare repairs the UTF-8, parses markup into
 * visible text and style runs, shapes once in font units, then lays out at one or more pixel
 * sizes. Emit positions the kept lines, fetches glyphs from the atlas and writes four vertices for
 * each drawn glyph. Populate runs both and reuses the last result while its input and the atlas
 * are unchanged; the preferred-size queries stop after Prepare. The stages pass data through
 * members, so they must run in that order.
 */
#include "engine/text/TextGenerator.h"

#include <hb.h>

#include <algorithm>
#include <cmath>

#include "engine/codec/Utf8.h"
#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/text/Font.h"
#include "engine/text/FontFace.h"
#include "engine/text/LineBreaker.h"
#include "engine/text/TextMarkup.h"

namespace zorvan::engine {
namespace {

// Pixel sizes are clamped to this; nothing larger fits a screen.
constexpr int MaxPixelSize = 4096;
constexpr int TabSpaces = 4;
// Slack for float sums when deciding whether text fits.
constexpr float FitSlack = 0.5f;

// Counts calls to Populate and to both preferred-size queries, including those answered from the
// last result.
uint64_t populateCount = 0;

// Whitespace takes up room but is not drawn and cannot start a wrap; a hard break ends its line.
enum GlyphFlags : uint8_t { Whitespace = 1, HardBreak = 2 };

bool IsWhitespace(char32_t c) {
    return c == ' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// CJK unified ideographs (with extension A and the compatibility block): line-break class ID.
bool IsIdeograph(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF);
}

// Setting bit 0x20 folds upper case to lower: 'A' (0x41) becomes 'a' (0x61).
bool IsAsciiAlnum(char32_t c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'); }

// Decodes one code point of valid UTF-8 at i.
char32_t Decode(std::string_view s, size_t i, size_t& length) {
    // The lead byte gives the length and nothing is bounds-checked, so s must be valid UTF-8 and i
    // the start of a character. E4 B8 AD gives 0x4000 + 0xE00 + 0x2D = U+4E2D.
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return length = 1, b;
    if (b < 0xE0) return length = 2, char32_t((b & 0x1F) << 6 | (s[i + 1] & 0x3F));
    if (b < 0xF0) return length = 3, char32_t((b & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F));
    length = 4;
    return char32_t((b & 0x07) << 18 | (s[i + 1] & 0x3F) << 12 | (s[i + 2] & 0x3F) << 6 | (s[i + 3] & 0x3F));
}

float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// Halves to even like nearbyint, without a library call: adding 1.5 x 2^23 leaves no fraction
// bits, so the hardware rounds (to even, the default mode). Larger values are already whole.
float RoundPx(float v) {
    constexpr float Magic = 12582912.f;
    // Written as a negated comparison so that NaN also returns unchanged. Below the limit, 2.5
    // becomes 2 and 3.5 becomes 4.
    if (!(std::fabs(v) < 4194304.f)) return v;
    return (v + Magic) - Magic;
}

int ClampPx(float v) {
    // NaN fails the comparison too and becomes 1, so a pixel size is at least 1 and can be divided
    // by.
    if (!(v >= 1.f)) return 1;
    return v >= MaxPixelSize ? MaxPixelSize : static_cast<int>(Mathf::RoundHalfEven(v));
}

}  // namespace

struct TextGenerator::Glyph {
    // Byte offset of the glyph's character in the visible text; left-to-right shaping keeps these
    // ascending.
    uint32_t cluster;
    uint32_t id;
    int32_t advance;  // font units of its face
    int32_t xOffset, yOffset;
    // Index into runs, the source of the glyph's size, weight, slant and colour.
    uint16_t run;
    uint8_t face;
    uint8_t flags;
    // At the size being laid out (Measure).
    float px;
    float adv;
};

struct TextGenerator::Line {
    // The end is exclusive. A hard break's glyph lies between two lines and belongs to neither.
    uint32_t begin, end;  // glyph range
    float width;
    float ascent, height;
    float top;  // distance below the block's top
};

uint64_t TextGenerator::PopulateCount() { return populateCount; }

TextGenerator::TextGenerator(int initialCapacity)
    : breaker(std::make_unique<detail::LineBreaker>()),
      buffer(hb_buffer_create()),
      capacity(std::max(initialCapacity, 1)) {
    vertices.reserve(static_cast<size_t>(capacity) * 4);
    glyphs.reserve(static_cast<size_t>(capacity));
}

TextGenerator::~TextGenerator() { hb_buffer_destroy(buffer); }

// Swapping with empty containers frees their memory, which clear would keep. The generator stays
// usable: with valid false, the next Populate starts afresh.
void TextGenerator::Dispose() {
    std::vector<UIVertex>().swap(vertices);
    std::vector<Glyph>().swap(glyphs);
    std::vector<Line>().swap(lines);
    std::string().swap(visible);
    std::string().swap(repaired);
    std::string().swap(lastText);
    valid = false;
}

// Converts the shaped advances to pixels, so a new size needs no new shaping. With 1000 units per
// em, an advance of 500 at 24 pixels becomes 12, or 13 when emboldened.
void TextGenerator::Measure(int basePx) {
    const auto& faces = font->Faces();
    const bool styleBold = IsBold(style);
    float unitScale[UINT8_MAX] = {};
    for (size_t f = 0; f < faces.size() && f < UINT8_MAX; ++f)
        unitScale[f] = 1.f / static_cast<float>(faces[f]->UnitsPerEm());
    for (Glyph& g : glyphs) {
        const detail::StyleRun& run = runs[g.run];
        // A size set by markup replaces the base size, so best fit does not shrink such runs.
        g.px = static_cast<float>(run.size > 0 ? ClampPx(static_cast<float>(run.size) * scale) : basePx);
        g.adv = static_cast<float>(g.advance) * g.px * unitScale[g.face];
        // Synthetic emboldening widens the outline by a 24th of the size.
        if ((styleBold || run.bold) && !faces[g.face]->IsBold() && !(g.flags & (Whitespace | HardBreak)))
            g.adv += g.px / 24.f;
    }
}

// Adds an entry for a tab or line break, which the shaper is not given.
void TextGenerator::AddPseudoGlyph(uint32_t cluster, uint8_t face, uint32_t glyph, int units, uint16_t run,
                                   uint8_t flags) {
    glyphs.push_back({cluster, glyph, units, 0, 0, run, face, flags, 0, 0});
}

// Whitespace among the characters whose UTF-8 starts with these bytes needs decoding to tell.
static bool MayBeWhitespace(unsigned char lead) { return lead == 0xC2 || lead == 0xE1 || lead == 0xE2 || lead == 0xE3; }

// Shapes one stretch of visible text that holds no control characters and appends its glyphs in
// order.
void TextGenerator::ShapeSegment(uint32_t begin, uint32_t end, uint16_t run) {
    if (begin >= end) return;
    const auto& faces = font->Faces();
    hb_buffer_clear_contents(buffer);
    // The whole text is passed with a range inside it, so clusters are offsets into the full text
    // and the shaper sees the neighbouring characters.
    hb_buffer_add_utf8(buffer, visible.data(), static_cast<int>(visible.size()), begin, static_cast<int>(end - begin));
    // Set before the guess, which fills in just the properties still unset, here script and
    // language.
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(faces[0]->Shaper(), buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
    for (unsigned i = 0; i < count; ++i) {
        const uint32_t cluster = info[i].cluster;
        const auto lead = static_cast<unsigned char>(visible[cluster]);
        size_t length = 0;
        const bool space = lead == ' ' || (MayBeWhitespace(lead) && IsWhitespace(Decode(visible, cluster, length)));
        // Written field by field where it stays: a glyph assembled elsewhere and copied in
        // stalls on reading back its freshly written bytes.
        Glyph& g = glyphs.emplace_back();
        g.cluster = cluster;
        g.id = info[i].codepoint;
        g.advance = pos[i].x_advance;
        g.xOffset = pos[i].x_offset;
        g.yOffset = pos[i].y_offset;
        g.run = run;
        g.face = 0;
        g.flags = static_cast<uint8_t>(space ? Whitespace : 0);
        // Glyph 0 means the primary face lacks the character.
        if (g.id == 0) {
            // Not in the primary face: the next face that has it, else the replacement character.
            const char32_t c = Decode(visible, cluster, length);
            // The shaped metrics belong to the primary face's missing-glyph box, so they are
            // dropped and the advance is read from the chosen face. If no face has even the
            // replacement character, that box is drawn after all.
            g.advance = g.xOffset = g.yOffset = 0;
            if (!FindFace(c, g.face, g.id) && !FindFace(codec::Utf8::Replacement, g.face, g.id)) g.face = 0;
            g.advance = faces[g.face]->Advance(g.id);
        }
    }
}

// Searches in fallback order and leaves both outputs untouched when no face has the character.
bool TextGenerator::FindFace(char32_t c, uint8_t& face, uint32_t& glyph) const {
    const auto& faces = font->Faces();
    for (size_t f = 0; f < faces.size() && f < UINT8_MAX; ++f)
        if (uint32_t id = faces[f]->GlyphIndex(c)) {
            face = static_cast<uint8_t>(f);
            glyph = id;
            return true;
        }
    return false;
}

// Fills glyphs for the whole text, independent of pixel size, so best fit can lay out many times
// from one shaping.
void TextGenerator::Shape() {
    glyphs.clear();
    // The visible text has changed, so the line breaker must be given it again before its next
    // use.
    breaksFound = false;
    const detail::FontFace& primary = *font->Faces()[0];
    const uint32_t space = primary.GlyphIndex(' ');
    for (size_t r = 0; r < runs.size(); ++r) {
        // The index has 16 bits; glyphs of runs past 65535 take the style of run 65535.
        const auto run = static_cast<uint16_t>(std::min<size_t>(r, UINT16_MAX));
        uint32_t start = runs[r].begin;
        // Control characters split the run: line breaks and tabs are placed, the rest dropped.
        for (uint32_t i = runs[r].begin; i < runs[r].end; ++i) {
            const auto b = static_cast<unsigned char>(visible[i]);
            // Testing single bytes is enough: every byte of a multi-byte UTF-8 character is 0x80
            // or higher.
            if (b >= 0x20 && b != 0x7F) continue;
            // For "ab", tab, "cd" this shapes bytes 0 to 2, adds the tab, and the call after the
            // loop shapes bytes 3 to 5. Empty stretches return at once.
            ShapeSegment(start, i, run);
            start = i + 1;
            // A carriage return matches neither case and is dropped, so CR LF makes one line
            // break.
            if (b == '\n')
                AddPseudoGlyph(i, 0, 0, 0, run, HardBreak);
            else if (b == '\t')
                AddPseudoGlyph(i, 0, space, TabSpaces * primary.Advance(space), run, Whitespace);
        }
        ShapeSegment(start, runs[r].end, run);
    }
}

// Returns the glyph that starts the next line, between lineStart + 1 and i. The line being ended
// therefore keeps at least one glyph and Layout moves forward.
uint32_t TextGenerator::BreakBefore(uint32_t lineStart, uint32_t i) {
    // The last break opportunity at or before glyph i's character, inside the line. The common
    // cases need no lookup, and agree with UAX #14: a line may break between two ideographs
    // (both of class ID), never inside a run of ASCII letters and digits, and before a word
    // that follows spaces after a word. Anything else is asked of ICU.
    size_t length = 0;
    auto at = [&](uint32_t k) { return Decode(visible, glyphs[k].cluster, length); };
    // In "hello world" with 'r' (glyph 8) overflowing, k steps back over letters to 'w' (glyph 6),
    // finds the space before it and the 'o' before that, and returns 6.
    for (uint32_t k = i; k > lineStart; --k) {
        const char32_t cur = at(k), prev = at(k - 1);
        if (IsIdeograph(cur) && IsIdeograph(prev)) return k;
        if (!IsAsciiAlnum(cur)) break;
        if (IsAsciiAlnum(prev)) continue;
        if (prev != ' ') break;
        uint32_t q = k - 1;
        while (q > lineStart && at(q) == ' ') --q;
        // Spaces reaching back to the line start leave a space here, and the case goes to ICU.
        const char32_t before = at(q);
        if (before != ' ' && (IsAsciiAlnum(before) || IsIdeograph(before))) return k;
        break;
    }
    // The breaker gets the text once per shaping, and not at all when the quick rules settle every
    // break.
    if (!breaksFound) {
        breaksFound = true;
        breakerReady = breaker->SetText(visible);
    }
    if (!breakerReady) return i;
    // Asked from the end of glyph i's character: ICU snaps an offset inside a character back to its start.
    at(i);
    const int32_t boundary = breaker->Preceding(glyphs[i].cluster + static_cast<uint32_t>(length));
    // No boundary inside this line, so the word is split right before the glyph that did not fit.
    if (boundary < 0 || static_cast<uint32_t>(boundary) <= glyphs[lineStart].cluster) return i;
    // Steps back to the first glyph at or past the boundary.
    uint32_t cut = i;
    while (cut > lineStart + 1 && glyphs[cut - 1].cluster >= static_cast<uint32_t>(boundary)) --cut;
    return cut;
}

// Breaks the glyphs into lines at the given base size, stacks them and returns whether everything
// fits. It can be repeated after one Shape, because it replaces all the results it sets.
bool TextGenerator::Layout(const TextGenerationSettings& s, int basePx) {
    Measure(basePx);
    lines.clear();
    const bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap;
    const detail::FontFace& primary = *font->Faces()[0];
    const float upem = static_cast<float>(primary.UnitsPerEm());
    const float spacing = Finite(s.lineSpacing, 1.f);
    float maxWidth = 0;

    auto endLine = [&](uint32_t b, uint32_t e) {
        Line line{b, e, 0, 0, 0, 0};
        // The pen counts all advances, while trimmed stops at the last visible glyph, so trailing
        // spaces do not shift centred or right-aligned lines.
        float pen = 0, trimmed = 0;
        // An empty line after a final line break has no glyph to take a size from and uses the
        // base size.
        float px = b < e ? 0.f : static_cast<float>(basePx);
        if (b == e && b < glyphs.size()) px = glyphs[b].px;  // an empty line takes its break's size
        for (uint32_t i = b; i < e; ++i) {
            const Glyph& g = glyphs[i];
            pen += g.adv;
            if (!(g.flags & Whitespace)) trimmed = pen;
            px = std::max(px, g.px);
        }
        line.width = trimmed;
        // With a line height of 1200, ascender 900, descender -200 and 1000 units per em at 20
        // pixels, the height is 24, the ink 22 and the ascent 18 + 1 = 19.
        line.height = static_cast<float>(primary.LineHeight()) * px / upem;
        const float inkHeight = static_cast<float>(primary.Ascender() - primary.Descender()) * px / upem;
        // The line gap is split above and below the glyphs.
        line.ascent = static_cast<float>(primary.Ascender()) * px / upem + (line.height - inkHeight) / 2;
        maxWidth = std::max(maxWidth, line.width);
        lines.push_back(line);
    };

    uint32_t lineStart = 0;
    float pen = 0;
    const auto n = static_cast<uint32_t>(glyphs.size());
    for (uint32_t i = 0; i < n; ++i) {
        const Glyph& g = glyphs[i];
        if (g.flags & HardBreak) {
            endLine(lineStart, i);
            lineStart = i + 1;
            pen = 0;
            continue;
        }
        const float adv = g.adv;
        // Spaces may hang past the edge without wrapping. Requiring i > lineStart lets a glyph
        // wider than the line stand alone on it, and the small slack absorbs float error.
        if (wrap && i > lineStart && !(g.flags & Whitespace) && pen + adv > widthPx + 0.01f) {
            // One word wider than the line is broken inside it.
            const uint32_t cut = BreakBefore(lineStart, i);
            endLine(lineStart, cut);
            lineStart = cut;
            pen = 0;
            // Glyphs from the cut up to i move to the new line, so their advances are counted
            // again there.
            for (uint32_t k = cut; k < i; ++k) pen += glyphs[k].adv;
        }
        pen += adv;
    }
    // Text ending in a line break gets a final empty line; empty text gets none.
    if (lineStart < n || (n > 0 && (glyphs[n - 1].flags & HardBreak))) endLine(lineStart, n);

    // Stack the lines; truncation keeps those whose bottom lies inside the height.
    const bool truncate = s.verticalOverflow == VerticalWrapMode::Truncate && !s.generateOutOfBounds;
    float top = 0, keptBottom = 0, allBottom = 0;
    keptLines = 0;
    bool cut = false;
    for (Line& line : lines) {
        line.top = top;
        const float bottom = top + line.height;
        // Once one line is cut, all later ones are too, so the kept lines form an unbroken prefix.
        if (!cut && (!truncate || bottom <= heightPx + FitSlack)) {
            ++keptLines;
            keptBottom = bottom;
        } else {
            cut = true;
        }
        allBottom = bottom;
        // Spacing stretches the distance between line tops, not the last line's height: two
        // 24-pixel lines at 1.5 start at 0 and 36 and end at 60.
        top += line.height * spacing;
    }
    // Negative line spacing can move a bottom above the start, hence the floor at 0.
    blockHeight = std::max(0.f, keptBottom);
    preferredHeight = std::max(0.f, allBottom);
    preferredWidth = maxWidth;
    // Height is checked even when overflow is allowed, since best fit relies on this result. Width
    // matters just when wrapping is off.
    return !cut && allBottom <= heightPx + FitSlack && (wrap || maxWidth <= widthPx + FitSlack);
}

// Builds the vertices from the last Layout, with y pointing up and the pivot at the origin.
void TextGenerator::Emit(const TextGenerationSettings& s) {
    GlyphAtlas& atlas = font->Atlas();
    const auto& faces = font->Faces();
    const Vector2 pivot{Finite(s.pivot.x, 0.5f), Finite(s.pivot.y, 0.5f)};
    // A 200 by 100 area with a centred pivot runs from x = -100 and has its top at y = 50.
    const float xMin = -pivot.x * widthPx, yMax = (1.f - pivot.y) * heightPx;
    const int anchor = static_cast<int>(s.textAnchor);
    // Anchors are numbered row by row: 5 gives column 2 and row 1, middle right. Values out of
    // range fall back to upper left.
    const int col = anchor >= 0 && anchor <= 8 ? anchor % 3 : 0, row = anchor >= 0 && anchor <= 8 ? anchor / 3 : 0;
    // In that 100-high area a 60-high block starts at 50, 30 or 10 for upper, middle and lower.
    const float blockTop = row == 0   ? yMax
                           : row == 1 ? yMax - (heightPx - blockHeight) / 2
                                      : yMax - heightPx + blockHeight;
    const Color32 baseColor = Color32::From(s.color);
    const bool styleBold = IsBold(style), styleItalic = IsItalic(style);

    auto find = [&](const Glyph& g, int& rasterPx, float& stretch) -> const GlyphAtlas::Glyph& {
        const int px = static_cast<int>(g.px);
        // Glyphs larger than MaxRasterSize are rasterised at that size and their quads stretched,
        // which limits the atlas space they take.
        rasterPx = std::min(px, MaxRasterSize);
        stretch = static_cast<float>(px) / static_cast<float>(rasterPx);
        detail::FontFace& face = *faces[g.face];
        const bool bold = styleBold || runs[g.run].bold, italic = styleItalic || runs[g.run].italic;
        // Bold or italic is synthesised just where the face itself lacks it.
        return atlas.Find(face, g.face, g.id, rasterPx, bold, italic, bold && !face.IsBold(),
                          italic && !face.IsItalic());
    };

    lineInfos.clear();
    for (int li = 0; li < keptLines; ++li) {
        const Line& line = lines[static_cast<size_t>(li)];
        // An empty last line has no glyph, so it starts at the end of the text.
        const int start = line.begin < glyphs.size() ? static_cast<int>(glyphs[line.begin].cluster)
                                                     : static_cast<int>(visible.size());
        lineInfos.push_back({start, line.height, blockTop - line.top});
    }
    float extMinX = 0, extMaxX = 0;
    bool anyLine = false;
    vertices.reserve(std::min<size_t>(glyphs.size(), MaxVisibleGlyphs) * 4);
    // At most three passes: a rebuild during one makes its earlier coordinates stale, while the
    // next finds most glyphs already stored.
    for (int attempt = 0; attempt < 3; ++attempt) {
        vertices.clear();
        visibleGlyphs = 0;
        const uint64_t rebuilds = atlas.RebuildCount();
        for (int li = 0; li < keptLines; ++li) {
            const Line& line = lines[static_cast<size_t>(li)];
            float inkLeft = 0, width = line.width;
            // This measuring pass also fetches glyphs, so it comes after the rebuild count was
            // taken.
            if (s.alignByGeometry) {
                // Ink from the first drawn glyph's left edge to the last one's right edge.
                float pen = 0, left = 0, right = 0;
                bool first = true;
                for (uint32_t i = line.begin; i < line.end; ++i) {
                    const Glyph& g = glyphs[i];
                    int rp = 0;
                    float k = 1;
                    if (!(g.flags & (Whitespace | HardBreak))) {
                        const GlyphAtlas::Glyph& a = find(g, rp, k);
                        if (!a.empty) {
                            if (first) left = pen + a.x0 * k;
                            right = pen + a.x1 * k;
                            first = false;
                        }
                    }
                    pen += g.adv;
                }
                inkLeft = left;
                width = right - left;
            }
            const float align = col == 0 ? 0.f : col == 1 ? (widthPx - width) / 2 : widthPx - width;
            // The line origin is rounded to whole pixels, and subtracting the left bearing puts
            // the ink itself at the aligned edge.
            const float lineX = RoundPx(xMin + align) - RoundPx(inkLeft);
            const float baseline = RoundPx(blockTop - line.top - line.ascent);
            if (!anyLine || lineX + inkLeft < extMinX) extMinX = lineX + inkLeft;
            if (!anyLine || lineX + inkLeft + width > extMaxX) extMaxX = lineX + inkLeft + width;
            anyLine = true;
            float pen = 0;
            for (uint32_t i = line.begin; i < line.end; ++i) {
                const Glyph& g = glyphs[i];
                const float adv = g.adv;
                if (!(g.flags & (Whitespace | HardBreak))) {
                    // Leaves the current line; later lines stop likewise at their first glyph to
                    // be drawn.
                    if (visibleGlyphs >= MaxVisibleGlyphs) break;
                    int rasterPx = 0;
                    float k = 1;
                    const GlyphAtlas::Glyph& a = find(g, rasterPx, k);
                    if (!a.empty) {
                        // Offsets are mostly 0, which needs no division (0 times the unit is 0).
                        float dx = 0, dy = 0;
                        if (g.xOffset != 0 || g.yOffset != 0) {
                            const float unit = g.px / static_cast<float>(faces[g.face]->UnitsPerEm());
                            dx = static_cast<float>(g.xOffset) * unit;
                            dy = static_cast<float>(g.yOffset) * unit;
                        }
                        // The pen adds up unrounded and is rounded per glyph, so errors do not
                        // accumulate: advances of 7.4 place glyphs at 0, 7, 15 and 22.
                        const float ox = lineX + RoundPx(pen + dx);
                        const float oy = baseline + RoundPx(dy);
                        const detail::StyleRun& run = runs[g.run];
                        UIVertex v;
                        v.color = run.hasColor ? run.color : baseColor;
                        const float xs[2] = {ox + a.x0 * k, ox + a.x1 * k}, ys[2] = {oy + a.y0 * k, oy + a.y1 * k};
                        const float us[2] = {a.u0, a.u1}, vs[2] = {a.v0, a.v1};
                        // Around the quad from the lower-left corner: (0, 0) (0, 1) (1, 1) (1, 0).
                        for (int corner = 0; corner < 4; ++corner) {
                            // Corners 0 to 3 give cx 0, 0, 1, 1 and cy 0, 1, 1, 0.
                            const int cx = corner >> 1, cy = ((corner + 1) >> 1) & 1;
                            v.position = {xs[cx], ys[cy], 0};
                            v.uv0 = {us[cx], vs[cy], 0, 0};
                            vertices.push_back(v);
                        }
                        ++visibleGlyphs;
                    }
                }
                pen += adv;
            }
        }
        // A rebuild in the middle left earlier coordinates stale: lay the glyphs out again.
        if (atlas.RebuildCount() == rebuilds) break;
    }
    // Publishes the new glyphs once, after the last pass.
    atlas.ApplyIfChanged();
    if (visibleGlyphs >= MaxVisibleGlyphs && !warnedTooLong) {
        warnedTooLong = true;
        Log::Warning("text generator: only the first " + std::to_string(MaxVisibleGlyphs) + " glyphs are drawn");
    }
    // The rectangle starts at its lower edge, since y points up.
    extents = Rect(extMinX, blockTop - blockHeight, extMaxX - extMinX, blockHeight);
}

// Runs everything up to and including layout. False means there is no font or it has no faces; the
// earlier output has been cleared by then.
bool TextGenerator::Prepare(std::string_view text, const TextGenerationSettings& s) {
    vertices.clear();
    lines.clear();
    lineInfos.clear();
    visibleGlyphs = lineCount = 0;
    extents = Rect();
    font = s.font;
    if (!font || font->Faces().empty()) return false;
    style = s.fontStyle;
    // A zero, negative or non-finite scale counts as 1, which keeps the division after best fit
    // valid.
    scale = Finite(s.scaleFactor, 1.f) > 0 ? Finite(s.scaleFactor, 1.f) : 1.f;
    widthPx = std::max(0.f, Finite(s.generationExtents.x * scale, 0.f));
    heightPx = std::max(0.f, Finite(s.generationExtents.y * scale, 0.f));
    if (!codec::Utf8::IsValid(text)) {
        // text is just a view, so the repaired copy lives in a member.
        repaired = codec::Utf8::Repair(text);
        text = repaired;
    }
    detail::ParseMarkup(text, s.richText, visible, runs, colorStack, sizeStack);
    capacity = std::max(capacity, static_cast<int>(std::min<size_t>(visible.size(), INT32_MAX)));
    Shape();
    const int requested = font->Dynamic() && s.fontSize > 0 ? s.fontSize : font->FontSize();
    basePx = ClampPx(static_cast<float>(requested) * scale);
    bestFitSize = 0;
    if (s.resizeTextForBestFit && font->Dynamic()) {
        // The largest size between the bounds at which everything fits.
        int lo = ClampPx(static_cast<float>(s.resizeTextMinSize) * scale);
        int hi = std::max(lo, ClampPx(static_cast<float>(s.resizeTextMaxSize) * scale));
        // Starts at the lower bound, so the minimum size is used even when nothing fits.
        int best = lo;
        // Binary search, relying on text that fits at one size also fitting at smaller ones.
        // Between 10 and 40 it tries 25; if that fits it goes on with 26 to 40, otherwise with 10
        // to 24.
        while (lo <= hi) {
            const int mid = lo + (hi - lo) / 2;
            if (Layout(s, mid))
                best = mid, lo = mid + 1;
            else
                hi = mid - 1;
        }
        basePx = best;
        // Converted back to layout units: 30 pixels at scale 2 is reported as 15.
        bestFitSize = static_cast<int>(Mathf::RoundHalfEven(static_cast<float>(best) / scale));
    }
    // Needed after the search as well, because the last size tried may not be the best one.
    Layout(s, basePx);
    lineCount = keptLines;
    return true;
}

bool TextGenerator::Populate(std::string_view text, const TextGenerationSettings& settings) {
    ++populateCount;
    Font* f = settings.font;
    // The rebuild count is part of the comparison because another text using the same font can
    // grow or clear the atlas and make these vertices stale.
    if (valid && f && f->Id() == lastFontId && settings == lastSettings && text == lastText &&
        f->Atlas().RebuildCount() == lastAtlasRebuilds)
        return true;
    // Stays false until the end, so a failed run is not reused.
    valid = false;
    if (!Prepare(text, settings)) return false;
    Emit(settings);
    lastText.assign(text);
    lastSettings = settings;
    lastFontId = f->Id();
    // Read after Emit, which may itself have caused a rebuild.
    lastAtlasRebuilds = f->Atlas().RebuildCount();
    valid = true;
    return true;
}

// Width in pixels of the widest line, with just hard breaks ending lines. The settings are taken
// by value, so the caller's copy keeps its overflow modes.
float TextGenerator::GetPreferredWidth(std::string_view text, TextGenerationSettings settings) {
    ++populateCount;
    settings.horizontalOverflow = HorizontalWrapMode::Overflow;
    settings.verticalOverflow = VerticalWrapMode::Overflow;
    settings.updateBounds = true;
    valid = false;  // layout only: the vertices no longer match the last input
    return Prepare(text, settings) ? preferredWidth : 0.f;
}

// Height in pixels of all lines. Horizontal wrapping is left as requested, so the result depends
// on the width in generationExtents.
float TextGenerator::GetPreferredHeight(std::string_view text, TextGenerationSettings settings) {
    ++populateCount;
    settings.verticalOverflow = VerticalWrapMode::Overflow;
    settings.updateBounds = true;
    valid = false;
    return Prepare(text, settings) ? preferredHeight : 0.f;
}

}  // namespace zorvan::engine
