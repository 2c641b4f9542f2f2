/*
 * Checks text layout by its results: line starts, quad positions and colours, atlas coverage and
 * counters. Each test fills a Settings value, passes it with UTF-8 text to a TextGenerator, and
 * reads back lines, vertices or preferred sizes, which describe the latest Populate. Widths are
 * compared with HarfBuzz and FreeType used directly, and line breaks with ICU, so the expected
 * values do not come from the generator itself. The tests share the built-in font and its atlas,
 * so atlas counters are compared with values read earlier in the same test.
 */
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <hb-ft.h>
#include <hb.h>
#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/codec/Utf8.h"
#include "engine/text/Font.h"
#include "engine/text/TextGenerator.h"
#include "tests/engine/text/TextTestFonts.h"

using namespace zorvan::engine;
using zorvan::test::BuiltinFont;
using zorvan::test::Settings;

namespace {

struct Box {
    // Starts inside out, so the first vertex sets all four sides; with no vertices it stays that
    // way.
    float xMin = 1e9f, yMin = 1e9f, xMax = -1e9f, yMax = -1e9f;
};

Box Bounds(const TextGenerator& g) {
    Box b;
    for (const UIVertex& v : g.Vertices()) {
        b.xMin = std::min(b.xMin, v.position.x);
        b.xMax = std::max(b.xMax, v.position.x);
        b.yMin = std::min(b.yMin, v.position.y);
        b.yMax = std::max(b.yMax, v.position.y);
    }
    return b;
}

// Coverage summed over the atlas texels a quad samples.
int Coverage(const Texture2D& atlas, const UIVertex* quad) {
    // Rounds instead of truncating, because a texel edge stored as a fraction of the texture size
    // may come back slightly below its whole number.
    const int x0 = static_cast<int>(std::lround(quad[0].uv0.x * atlas.Width()));
    const int x1 = static_cast<int>(std::lround(quad[2].uv0.x * atlas.Width()));
    const int y0 = static_cast<int>(std::lround(quad[0].uv0.y * atlas.Height()));
    const int y1 = static_cast<int>(std::lround(quad[2].uv0.y * atlas.Height()));
    int sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) sum += atlas.Data()[static_cast<size_t>(y) * atlas.Width() + x];
    return sum;
}

// The first code point of each drawn line.
std::u32string LineStarts(const TextGenerator& g) {
    std::u32string out;
    const std::string_view text = g.VisibleText();
    for (const UILineInfo& line : g.Lines()) {
        // startCharIdx is a byte offset into the visible text, not a character count. A line that
        // starts at the very end decodes to nothing and is left out, so the result can be shorter
        // than the line count.
        const auto cps = codec::Utf8::Decode(text.substr(static_cast<size_t>(line.startCharIdx)));
        if (!cps.empty()) out.push_back(cps[0]);
    }
    return out;
}

// Advances of the text shaped by HarfBuzz on FreeType's own metrics, at a pixel size.
float RawShapedWidth(const std::string& text, int px) {
    FT_Library lib = nullptr;
    FT_Init_FreeType(&lib);
    FT_Face face = nullptr;
    // EXPECT is used because ASSERT needs a function that returns void.
    EXPECT_EQ(FT_New_Face(lib, "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 0, &face), 0);
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px));
    hb_font_t* font = hb_ft_font_create_referenced(face);
    // Unhinted advances keep their fractions of a pixel. They come in 1/64 pixel units, hence the
    // division below: 1024 is 16 pixels.
    hb_ft_font_set_load_flags(font, FT_LOAD_NO_HINTING);
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), 0, -1);
    hb_buffer_guess_segment_properties(buf);
    hb_shape(font, buf, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    float width = 0;
    for (unsigned i = 0; i < n; ++i) width += pos[i].x_advance / 64.f;
    hb_buffer_destroy(buf);
    hb_font_destroy(font);
    // The order matters: the HarfBuzz font holds a reference to the face, and the face belongs to
    // the library, which goes last.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return width;
}

}  // namespace

TEST(TextGenerator, PreferredWidthIsTheShapedAdvance) {
    Font* font = BuiltinFont();
    TextGenerator gen;
    const std::string text = "Hello 世界";
    EXPECT_NEAR(gen.GetPreferredWidth(text, Settings(font, 32, {})), RawShapedWidth(text, 32), 0.1f);
    // The scale factor lays out in pixels: twice the units.
    auto s = Settings(font, 32, {});
    s.scaleFactor = 2;
    EXPECT_NEAR(gen.GetPreferredWidth(text, s), RawShapedWidth(text, 64), 0.1f);
    // One line is one line height; two lines two.
    const float one = gen.GetPreferredHeight("A", Settings(font, 32, {500, 0}));
    EXPECT_GT(one, 32.f);
    EXPECT_NEAR(gen.GetPreferredHeight("A\nB", Settings(font, 32, {500, 0})), 2 * one, 0.01f);
    EXPECT_EQ(gen.GetPreferredWidth("", Settings(font, 32, {})), 0.f);
}

TEST(TextGenerator, OneQuadPerVisibleGlyphSamplingTheAtlas) {
    Font* font = BuiltinFont();
    TextGenerator gen;
    const uint64_t revision = font->Atlas().Texture()->Revision();
    ASSERT_TRUE(gen.Populate("ab 正在\t检查", Settings(font, 24, {400, 100})));
    EXPECT_EQ(gen.VertexCount(), 6 * 4);  // spaces and tabs draw nothing
    EXPECT_EQ(gen.CharacterCountVisible(), 6);
    EXPECT_GT(font->Atlas().Texture()->Revision(), revision) << "new glyphs are published";
    const Texture2D& atlas = *font->Atlas().Texture();
    for (int q = 0; q < 6; ++q) {
        const UIVertex* quad = &gen.Vertices()[static_cast<size_t>(q) * 4];
        for (int k = 0; k < 4; ++k) {
            EXPECT_GE(quad[k].uv0.x, 0.f);
            EXPECT_LE(quad[k].uv0.x, 1.f);
            EXPECT_GE(quad[k].uv0.y, 0.f);
            EXPECT_LE(quad[k].uv0.y, 1.f);
            EXPECT_EQ(quad[k].color, Color32(255, 255, 255, 255));
        }
        // Corners in order around the quad, one texel per pixel at the raster size.
        EXPECT_EQ(quad[0].position.x, quad[1].position.x);
        EXPECT_EQ(quad[1].position.y, quad[2].position.y);
        EXPECT_NEAR((quad[2].position.x - quad[0].position.x), (quad[2].uv0.x - quad[0].uv0.x) * atlas.Width(), 1e-3f);
        // Asks for the equivalent of more than four fully covered texels, so a few faint edge
        // texels do not pass as a glyph.
        EXPECT_GT(Coverage(atlas, quad), 255 * 4) << "glyph " << q << " has ink in the atlas";
    }
    // Glyphs advance left to right inside the rectangle (pivot at its top-left corner).
    const Box b = Bounds(gen);
    // y grows upwards from the pivot, so a rectangle 100 high hanging from its top-left corner
    // spans 0 down to -100.
    EXPECT_GE(b.xMin, 0.f);
    EXPECT_LE(b.yMax, 0.f);
    EXPECT_GT(b.yMin, -100.f);
}

TEST(TextGenerator, LinesBreakWhereUnicodeAllows) {
    Font* font = BuiltinFont();
    TextGenerator gen;
    // Ideographs break anywhere, but "，" and "。" never start a line.
    const std::string cjk = "正在检查更新，请稍候。正在检查更新，请稍候。正在检查更新，请稍候。";
    for (float width : {70.f, 90.f, 110.f, 150.f, 200.f}) {
        ASSERT_TRUE(gen.Populate(cjk, Settings(font, 20, {width, 1000})));
        EXPECT_GT(gen.LineCount(), 1) << width;
        const std::u32string starts = LineStarts(gen);
        EXPECT_EQ(starts.find(U'，'), std::u32string::npos) << width;
        EXPECT_EQ(starts.find(U'。'), std::u32string::npos) << width;
        EXPECT_LE(Bounds(gen).xMax, width + 1) << width;
    }
    // Latin breaks at spaces and after hyphens, not inside words.
    const float helloWorld = gen.GetPreferredWidth("Hello world-", Settings(font, 20, {}));
    ASSERT_TRUE(gen.Populate("Hello world-wide test", Settings(font, 20, {helloWorld + 2, 1000})));
    EXPECT_EQ(LineStarts(gen), U"Hw");
    const float world = gen.GetPreferredWidth("world-", Settings(font, 20, {}));
    // Now only "world-" fits, which gives the four lines "Hello", "world-", "wide" and "test".
    ASSERT_TRUE(gen.Populate("Hello world-wide test", Settings(font, 20, {world + 2, 1000})));
    EXPECT_EQ(LineStarts(gen), U"Hwwt");
    // Overflow keeps one line; a hard break still breaks.
    auto s = Settings(font, 20, {40, 1000});
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    ASSERT_TRUE(gen.Populate("Hello world-wide\ntest", s));
    EXPECT_EQ(LineStarts(gen), U"Ht");
    // A word wider than the line is broken inside.
    ASSERT_TRUE(gen.Populate("Incomprehensibilities", Settings(font, 20, {60, 1000})));
    EXPECT_GT(gen.LineCount(), 2);
}

TEST(TextGenerator, EveryLineStartsWhereIcuAllowsABreak) {
    Font* font = BuiltinFont();
    TextGenerator gen;
    // Has no markup, so byte offsets into the visible text are also offsets into this string and
    // can be handed to ICU unchanged.
    const std::string text =
        "下载速度 1.25 MB/s，网络连接失败（请重试）。Downloading bundle prefab_p, version 2.0.13 "
        "of the \"main\" content; 资源文件已经是最新版本！Hello world-wide test (again) 正在检查更新";
    UErrorCode err = U_ZERO_ERROR;
    UBreakIterator* icu = ubrk_open(UBRK_LINE, "zh", nullptr, 0, &err);
    UText ut = UTEXT_INITIALIZER;
    // Opened as UTF-8 so that ICU counts positions in bytes, the unit of startCharIdx; UTF-16
    // offsets would differ after the first ideograph.
    utext_openUTF8(&ut, text.data(), static_cast<int64_t>(text.size()), &err);
    ubrk_setUText(icu, &ut, &err);
    // ICU calls do nothing once err holds a failure, so one check covers the three calls above.
    ASSERT_TRUE(U_SUCCESS(err));
    // From the widest unbreakable word up, so that no line has to break inside one.
    for (float width = 160; width < 700; width += 23) {
        ASSERT_TRUE(gen.Populate(text, Settings(font, 18, {width, 10000})));
        ASSERT_GT(gen.LineCount(), 1);
        for (size_t l = 1; l < gen.Lines().size(); ++l) {
            const int start = gen.Lines()[l].startCharIdx;
            EXPECT_TRUE(ubrk_isBoundary(icu, start))
                << "line " << l << " at width " << width << " starts at byte " << start;
        }
        EXPECT_LE(Bounds(gen).xMax, width + 1) << width;
    }
    utext_close(&ut);
    ubrk_close(icu);
}

TEST(TextGenerator, AnchorPlacesTheBlock) {
    Font* font = BuiltinFont();
    TextGenerator gen;
    const Vector2 size{300, 200};
    for (int a = 0; a < 9; ++a) {
        auto s = Settings(font, 20, size);
        s.textAnchor = static_cast<TextAnchor>(a);
        // A centred pivot makes the rectangle run from -150 to 150 across and from -100 to 100 up,
        // so the limits below are distances from its edges.
        s.pivot = {0.5f, 0.5f};
        ASSERT_TRUE(gen.Populate("正在检查", s));
        const Box b = Bounds(gen);
        const float cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
        // The nine anchors run row by row from the top left. For example, 5 gives column 2 and row
        // 1, the middle of the right edge.
        const int col = a % 3, row = a / 3;
        SCOPED_TRACE(a);
        if (col == 0) {
            EXPECT_LT(b.xMin, -140.f);
        }
        if (col == 1) {
            EXPECT_NEAR(cx, 0.f, 3.f);
        }
        if (col == 2) {
            EXPECT_GT(b.xMax, 140.f);
        }
        if (row == 0) {
            EXPECT_GT(b.yMax, 75.f);
        }
        if (row == 1) {
            // The box measures ink, not the line's full height, so it need not be centred exactly;
            // hence a wider tolerance than across.
            EXPECT_NEAR(cy, 0.f, 6.f);
        }
        if (row == 2) {
            EXPECT_LT(b.yMin, -75.f);
        }
        EXPECT_GE(b.xMin, -150.f);
        EXPECT_LE(b.xMax, 150.f);
    }
}

TEST(TextGenerator, MarkupStylesRunsAndLeavesUnknownTagsAsText) {
    Font* font = BuiltinFont();
    TextGenerator gen;
    const auto s = Settings(font, 24, {600, 200});
    // The last two hex digits are alpha, so 80 becomes 128, and six digits mean fully opaque. G
    // lies outside both tags and keeps the base white. Three glyphs give 12 vertices, with quads
    // starting at 0, 4 and 8.
    ASSERT_TRUE(gen.Populate("<color=#FF000080>R</color>G<color=#00FF00>B</color>", s));
    ASSERT_EQ(gen.VertexCount(), 12);
    EXPECT_EQ(gen.Vertices()[0].color, Color32(255, 0, 0, 128));
    EXPECT_EQ(gen.Vertices()[4].color, Color32(255, 255, 255, 255));
    EXPECT_EQ(gen.Vertices()[8].color, Color32(0, 255, 0, 255));

    ASSERT_TRUE(gen.Populate("I", s));
    const Box plain = Bounds(gen);
    ASSERT_TRUE(gen.Populate("<b>I</b>", s));
    const Box bold = Bounds(gen);
    EXPECT_GT(bold.xMax - bold.xMin, plain.xMax - plain.xMin) << "synthetic bold thickens the stem";
    ASSERT_TRUE(gen.Populate("<size=48>I</size>", s));
    const Box big = Bounds(gen);
    // Size 48 is twice the base of 24; asking for only 1.6 times the height leaves room for
    // rounding to whole pixels.
    EXPECT_GT(big.yMax - big.yMin, 1.6f * (plain.yMax - plain.yMin));

    struct Case {
        const char* text;
        const char* visible;
    } cases[] = {
        {"<foo>x</foo>", "<foo>x</foo>"},
        {"</b>x", "</b>x"},
        {"<color=red>x</color>", "<color=red>x</color>"},
        {"<size=0>x</size>", "<size=0>x</size>"},
        {"a<b", "a<b"},
        {"<b><i>x</i></b>", "x"},
        {"<b>open", "open"},
    };
    // An unknown tag, a closing tag without an opening one, and a value that is not accepted stay
    // visible as typed. A known tag left open is still taken as markup and runs to the end of the
    // text.
    for (const Case& c : cases) {
        ASSERT_TRUE(gen.Populate(c.text, s));
        EXPECT_EQ(gen.VisibleText(), c.visible) << c.text;
    }
    auto plainText = s;
    plainText.richText = false;
    ASSERT_TRUE(gen.Populate("<b>x</b>", plainText));
    EXPECT_EQ(gen.VisibleText(), "<b>x</b>");
}

TEST(TextGenerator, VerticalTruncationAndBestFit) {
    Font* font = BuiltinFont();
    TextGenerator gen;
    const std::string text = "一\n二\n三\n四\n五";
    auto s = Settings(font, 20, {200, 60});
    ASSERT_TRUE(gen.Populate(text, s));
    // The exact number depends on the font's line height, so only its range is checked: something
    // is kept and something is cut.
    const int kept = gen.LineCount();
    EXPECT_GE(kept, 1);
    EXPECT_LT(kept, 5);
    // Each line holds one ideograph, so glyphs and lines must agree; a cut line may not leave its
    // glyph behind.
    EXPECT_EQ(gen.CharacterCountVisible(), kept);
    EXPECT_GE(Bounds(gen).yMin, -60.f);
    s.verticalOverflow = VerticalWrapMode::Overflow;
    ASSERT_TRUE(gen.Populate(text, s));
    EXPECT_EQ(gen.LineCount(), 5);

    // Best fit: the largest size in the bounds at which everything fits.
    auto fit = Settings(font, 20, {300, 80});
    fit.resizeTextForBestFit = true;
    fit.resizeTextMinSize = 8;
    fit.resizeTextMaxSize = 60;
    const std::string paragraph = "正在检查更新，请稍候。正在检查更新，请稍候。";
    ASSERT_TRUE(gen.Populate(paragraph, fit));
    const int used = gen.FontSizeUsedForBestFit();
    EXPECT_GT(used, 8);
    EXPECT_LT(used, 60);
    // The sentence has 11 characters including its punctuation and appears twice, so 22 means
    // nothing was cut.
    EXPECT_EQ(gen.CharacterCountVisible(), 22);
    EXPECT_GE(Bounds(gen).yMin, -80.f);
    TextGenerator probe;
    auto bigger = Settings(font, used + 1, {300, 80});
    bigger.verticalOverflow = VerticalWrapMode::Overflow;
    // The extra half unit keeps rounding from deciding the result. Together with the check above,
    // it shows that the chosen size is the largest that fits.
    EXPECT_GT(probe.GetPreferredHeight(paragraph, bigger), 80.5f) << "one size up no longer fits";
}

TEST(TextGenerator, BadInputDrawsReplacementsAndNeverOverreads) {
    Font* font = BuiltinFont();
    TextGenerator gen;
    const auto s = Settings(font, 24, {600, 200});
    // Invalid UTF-8: each bad sequence becomes U+FFFD, which is drawn.
    const std::string broken = std::string("a\xFF") + "b\xC3" + "\xE6\xAD";
    ASSERT_TRUE(gen.Populate(broken, s));
    EXPECT_EQ(codec::Utf8::Decode(gen.VisibleText()), U"a\uFFFDb\uFFFD\uFFFD");
    EXPECT_EQ(gen.CharacterCountVisible(), 5);
    // A character no font has still shows a glyph.
    ASSERT_FALSE(font->HasCharacter(0x10FFFD));
    ASSERT_TRUE(gen.Populate("\xF4\x8F\xBF\xBD", s));
    EXPECT_EQ(gen.CharacterCountVisible(), 1);
    // Control characters draw nothing; size 0 takes the font's size; NaN settings are ignored.
    ASSERT_TRUE(gen.Populate(std::string("x\0\x01\r", 4), s));
    EXPECT_EQ(gen.CharacterCountVisible(), 1);
    auto odd = Settings(font, 0, {NAN, NAN});
    odd.scaleFactor = NAN;
    odd.lineSpacing = NAN;
    odd.pivot = {NAN, NAN};
    odd.horizontalOverflow = HorizontalWrapMode::Overflow;
    odd.verticalOverflow = VerticalWrapMode::Overflow;
    ASSERT_TRUE(gen.Populate("Ab", odd));
    EXPECT_EQ(gen.CharacterCountVisible(), 2);
    // One NaN setting that reached the arithmetic would spread into the positions and show up
    // here.
    for (const UIVertex& v : gen.Vertices()) EXPECT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y));
    // No font: nothing, and a clear false.
    EXPECT_FALSE(gen.Populate("x", Settings(nullptr, 24, {100, 100})));
    // The failed call must also clear the quads of "Ab" and not leave them to be drawn again.
    EXPECT_EQ(gen.VertexCount(), 0);
}

TEST(TextGenerator, HugeTextIsBoundedInGlyphsDrawn) {
    Font* font = BuiltinFont();
    TextGenerator gen;
    std::string text;
    const std::string unit = "正在检查更新 please wait。";
    while (text.size() < (1u << 20)) text += unit;
    auto s = Settings(font, 12, {800, 600});
    s.verticalOverflow = VerticalWrapMode::Overflow;
    ASSERT_TRUE(gen.Populate(text, s));
    EXPECT_EQ(gen.CharacterCountVisible(), TextGenerator::MaxVisibleGlyphs);
    EXPECT_EQ(gen.VertexCount(), 4 * TextGenerator::MaxVisibleGlyphs);
    // The limit applies to glyphs drawn, not to measuring, so the height still grows with the
    // whole text of about a megabyte.
    EXPECT_GT(gen.GetPreferredHeight(text, s), 10000.f) << "every line is laid out";
    s.verticalOverflow = VerticalWrapMode::Truncate;
    ASSERT_TRUE(gen.Populate(text, s));
    // Even with lines no taller than the font size, 600 / 12 allows 50, so layout has to stop near
    // the bottom of the rectangle.
    EXPECT_LT(gen.LineCount(), 60);
}

TEST(TextGenerator, RemembersItsLastInputUntilInvalidated) {
    Font* font = BuiltinFont();
    TextGenerator gen;
    const auto s = Settings(font, 24, {300, 100});
    ASSERT_TRUE(gen.Populate("缓存", s));
    // Copied after the first Populate, so the glyphs are already in the atlas and later
    // differences come from the repeated calls alone.
    const GlyphAtlas::Stats before = font->Atlas().GetStats();
    const uint64_t calls = TextGenerator::PopulateCount();
    ASSERT_TRUE(gen.Populate("缓存", s));
    // The counter counts calls, including one answered from the last output, so it cannot tell
    // whether layout ran; the lookups can.
    EXPECT_EQ(TextGenerator::PopulateCount(), calls + 1);
    EXPECT_EQ(font->Atlas().GetStats().lookups, before.lookups) << "served from the last output";
    gen.Invalidate();
    ASSERT_TRUE(gen.Populate("缓存", s));
    // Two characters mean two lookups once the text is laid out again, but no new rasterising,
    // since both glyphs are still in the atlas.
    EXPECT_EQ(font->Atlas().GetStats().lookups, before.lookups + 2);
    EXPECT_EQ(font->Atlas().GetStats().rasterised, before.rasterised) << "glyphs come from the atlas";
    // A disposed generator can be filled again, and has to produce both quads, 8 vertices, anew.
    gen.Dispose();
    ASSERT_TRUE(gen.Populate("缓存", s));
    EXPECT_EQ(gen.VertexCount(), 8);
}
