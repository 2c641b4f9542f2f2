// Text: generation of a wrapped 2,000-character mixed paragraph beside raw HarfBuzz shaping on
// FreeType advances (ns_per_glyph); a renderer redrawn after a colour change (the quad cache)
// beside a full regeneration (ns_per_redraw, allocs_per_redraw); and a list of 200 labels
// scrolling through 10,000 item texts over a 3,000-character vocabulary (atlas_hit_rate after
// the first screen, atlas_bytes).
#include <ft2build.h>
#include FT_FREETYPE_H
#include <benchmark/benchmark.h>
#include <hb-ft.h>
#include <hb.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "engine/codec/Utf8.h"
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Player.h"
#include "engine/text/Font.h"
#include "engine/text/TextGenerator.h"
#include "engine/ui/CanvasUpdateRegistry.h"
#include "engine/ui/RectTransform.h"
#include "src/text/ZorvanTextRenderer.h"

namespace {

using namespace zorvan;
using engine::Font;
using engine::TextGenerator;

const char* const FontFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr int Size = 24;

// About 2,000 characters of Chinese with Latin words and numbers mixed in.
const std::string& Paragraph() {
    // Built on the first call and shared afterwards, so both paragraph benchmarks work on the same
    // string.
    static const std::string text = [] {
        const std::string pieces[] = {"正在检查更新，请稍候。",   "Downloading bundle ",    "prefab_p ",
                                      "下载速度 1.25 MB/s，",     "网络连接失败，请重试。", "Hello world-wide test, ",
                                      "资源文件已经是最新版本。", "Version 2.0.13 "};
        // Whole pieces are appended in rotation until the count reaches 2,000, so the text can end
        // up to 22 characters over, the longest piece having 23.
        std::string out;
        for (size_t i = 0; engine::codec::Utf8::CodePointCount(out) < 2000; ++i) out += pieces[i % 8];
        return out;
    }();
    return text;
}

engine::TextGenerationSettings Wrapped(Font* font) {
    engine::TextGenerationSettings s;
    s.font = font;
    s.fontSize = Size;
    // The width of 600 makes the lines wrap, while the height is far more than the paragraph
    // needs.
    s.generationExtents = {600, 100000};
    s.pivot = {0, 1};
    return s;
}

void BM_GenerateParagraph(benchmark::State& state) {
    // Static because the benchmark library may call this function several times with growing
    // iteration counts: the font and its filled atlas carry over from one call to the next.
    static auto font = Font::FromFile(FontFile);
    TextGenerator gen(2000);
    const auto settings = Wrapped(font.get());
    gen.Populate(Paragraph(), settings);  // warm: every glyph in the atlas
    // Taken after the warm-up, so rasterised_in_loop shows whether the timed passes still had to
    // draw glyphs; 0 means that the atlas served them all.
    const uint64_t rasterised = font->Atlas().GetStats().rasterised;
    for (auto _ : state) {
        // Text and settings are the same on each pass, so the previous result is dropped first to
        // make Populate generate again.
        gen.Invalidate();
        gen.Populate(Paragraph(), settings);
        benchmark::DoNotOptimize(gen.Vertices().data());
    }
    // Counts code points, not shaped glyphs. The raw shaping case divides by the same number, so
    // the two figures compare directly.
    const double glyphs = static_cast<double>(engine::codec::Utf8::CodePointCount(Paragraph()));
    // An inverted rate is elapsed time divided by the count: 2,000 glyphs over 1,000 iterations in
    // 0.4 s give 0.4 / 2,000,000 s, or 200 ns.
    state.counters["ns_per_glyph"] = benchmark::Counter(glyphs * static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["lines"] = gen.LineCount();
    state.counters["rasterised_in_loop"] = static_cast<double>(font->Atlas().GetStats().rasterised - rasterised);
}
BENCHMARK(BM_GenerateParagraph)->Unit(benchmark::kMicrosecond);

// The peer: the same text shaped once by HarfBuzz over FreeType's own metrics, no layout.
void BM_RawShapingParagraph(benchmark::State& state) {
    FT_Library lib = nullptr;
    FT_Init_FreeType(&lib);
    FT_Face face = nullptr;
    FT_New_Face(lib, FontFile, 0, &face);
    // Must come before the HarfBuzz font is created, because that call takes its scale from the
    // face's current size. A width of 0 means the same as the height.
    FT_Set_Pixel_Sizes(face, 0, Size);
    // The HarfBuzz font takes its own reference to the face and releases it when destroyed.
    hb_font_t* font = hb_ft_font_create_referenced(face);
    hb_buffer_t* buf = hb_buffer_create();
    const std::string& text = Paragraph();
    for (auto _ : state) {
        // Clearing keeps the buffer object for reuse but also resets its script, direction and
        // language, so they have to be guessed again on each pass.
        hb_buffer_clear_contents(buf);
        hb_buffer_add_utf8(buf, text.data(), static_cast<int>(text.size()), 0, -1);
        // The guess covers the buffer as a whole, so Chinese and Latin are shaped here as one run,
        // with the script taken from the first character that has a definite one.
        hb_buffer_guess_segment_properties(buf);
        hb_shape(font, buf, nullptr, 0);
        unsigned n = 0;
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
        // Summing the advances makes the loop read the shaped result.
        int64_t width = 0;
        for (unsigned i = 0; i < n; ++i) width += pos[i].x_advance;
        benchmark::DoNotOptimize(width);
    }
    const double glyphs = static_cast<double>(engine::codec::Utf8::CodePointCount(text));
    state.counters["ns_per_glyph"] = benchmark::Counter(glyphs * static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    hb_buffer_destroy(buf);
    // The font goes before the library, since it still holds a reference to the face.
    // FT_Done_FreeType then closes the face along with the library.
    hb_font_destroy(font);
    FT_Done_FreeType(lib);
}
BENCHMARK(BM_RawShapingParagraph)->Unit(benchmark::kMicrosecond);

// An engine with a canvas; renderers on nodes of a given size.
struct Canvas {
    // Declared before the player, which is constructed from it: members are initialised in
    // declaration order.
    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    engine::Player player{clock};
    engine::Node* root;
    std::unique_ptr<Font> font = Font::FromFile(FontFile);

    Canvas() {
        player.Start();
        root = engine::Node::Create("Canvas");
        root->AddComponent<engine::RectTransform>()->SetSizeDelta({1080, 1920});
    }
    ZorvanTextRenderer* Add(const std::string& text, engine::Vector2 size, int quality) {
        engine::Node* n = engine::Node::Create("label", root);
        n->AddComponent<engine::RectTransform>()->SetSizeDelta(size);
        auto* r = n->AddComponent<ZorvanTextRenderer>();
        // All labels of a canvas share this one font and therefore one glyph atlas, which is what
        // the scrolling case measures.
        r->SetFont(font.get());
        r->SetSize(Size);
        r->SetQuality(quality);
        r->Set_text(text);
        return r;
    }
};

const std::string Label = "恭喜获得：金币 x1000、钻石 x20、体力药水 x5，请在邮件中领取。Rewards are in your mailbox.";

// Redraw cases: 0 colour change (cache), 1 regeneration.
void BM_RendererRedraw(benchmark::State& state) {
    const bool regenerate = state.range(0) == 1;
    Canvas canvas;
    ZorvanTextRenderer* r = canvas.Add(Label, {500, 200}, 72);
    for (int i = 0; i < 3; ++i) engine::CanvasUpdateRegistry::PerformUpdate();
    bool flip = false;
    auto redraw = [&] {
        if (regenerate) r->InvalidateVertices();
        // Alternating two colours means that, from the second call on, no call sets the colour
        // that is already there.
        r->SetColor(flip ? engine::Color(1, 0.5f, 0.5f, 1) : engine::Color::White());
        flip = !flip;
        engine::CanvasUpdateRegistry::PerformUpdate();
    };
    // Four passes go through both colours twice before anything is counted.
    for (int i = 0; i < 4; ++i) redraw();
    // The count is static, not per renderer, so only its growth over the loop is reported. It
    // tells whether redraws went through the generator or were served from the cached quads.
    const uint64_t populations = TextGenerator::PopulateCount();
    bench::AllocationScope allocations;
    for (auto _ : state) redraw();
    state.counters["allocs_per_redraw"] =
        static_cast<double>(allocations.Count()) / static_cast<double>(state.iterations());
    state.counters["generations_per_redraw"] =
        static_cast<double>(TextGenerator::PopulateCount() - populations) / static_cast<double>(state.iterations());
    state.counters["quads"] = static_cast<double>(r->GetCanvasRenderer().Vertices().size() / 4);
    state.counters["ns_per_redraw"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RendererRedraw)->ArgName("regenerate")->Arg(0)->Arg(1);

// 3,000 ideographs the font has, and 10,000 item texts over them with a skewed (Zipf-like)
// character frequency, as real text has.
std::vector<std::string> ItemTexts(Font& font) {
    std::vector<char32_t> vocabulary;
    // Walks up from the start of the CJK ideographs and stops at 3,000 hits or at the end of the
    // range, so a font with fewer of them gives a shorter vocabulary.
    for (char32_t c = 0x4E00; vocabulary.size() < 3000 && c < 0x9FFF; ++c)
        if (font.HasCharacter(c)) vocabulary.push_back(c);
    // The fixed seed gives the same texts on each run with the same standard library.
    std::mt19937 rng(12345);
    std::vector<double> weights;
    // Weights fall as 1, 1/2, 1/3 and so on. Over 3,000 characters they add up to about 8.58, so
    // the first character makes up roughly 12% of the picks.
    for (size_t i = 0; i < vocabulary.size(); ++i) weights.push_back(1.0 / static_cast<double>(i + 1));
    std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
    std::uniform_int_distribution<int> length(12, 28);
    std::vector<std::string> items;
    for (int i = 0; i < 10000; ++i) {
        // The leading number makes each text different, whatever characters are drawn.
        std::string s = std::to_string(i + 1) + ". ";
        for (int k = length(rng); k > 0; --k) engine::codec::Utf8::Append(s, vocabulary[pick(rng)]);
        items.push_back(std::move(s));
    }
    return items;
}

// The list scrolled down through every item, 10 rows per frame, then back up; hit rates after
// the first screen for the way down (hit_rate_down) and for the round trip (atlas_hit_rate).
void BM_ScrollingList(benchmark::State& state) {
    constexpr int Rows = 200, RowsPerFrame = 10;
    Canvas canvas;
    const std::vector<std::string> items = ItemTexts(*canvas.font);
    std::vector<ZorvanTextRenderer*> rows;
    for (int i = 0; i < Rows; ++i) rows.push_back(canvas.Add(items[static_cast<size_t>(i)], {900, 40}, 48));
    // Two frames: a label whose atlas was rebuilt while it generated redraws in the next one.
    auto serve = [] {
        for (int i = 0; i < 2; ++i) engine::CanvasUpdateRegistry::PerformUpdate();
    };
    serve();
    engine::GlyphAtlas& atlas = canvas.font->Atlas();
    // Leaves the glyphs of the first screen out of the hit rates. Rebuilds are counted apart from
    // these statistics, so their starting value is saved below.
    atlas.ResetStats();
    const uint64_t rebuildsBefore = atlas.RebuildCount();
    uint64_t frames = 0;
    engine::GlyphAtlas::Stats down;
    for (auto _ : state) {
        // Rows leaving the top are refilled with the items entering at the bottom, and back.
        for (int first = 0; first + Rows < 10000; first += RowsPerFrame, ++frames) {
            // Item j is shown by row j % 200, so a step touches only the 10 rows whose items left.
            // At first = 0, rows 0 to 9 change from items 0 to 9 to items 200 to 209. The way down
            // takes 980 frames and ends with item 9999.
            for (int k = 0; k < RowsPerFrame; ++k)
                rows[static_cast<size_t>((first + k) % Rows)]->Set_text(items[static_cast<size_t>(first + Rows + k)]);
            serve();
        }
        // A copy taken at the bottom, because the counters keep running on the way up.
        down = atlas.GetStats();
        for (int first = 10000 - Rows; first > 0; first -= RowsPerFrame, ++frames) {
            // Keeps the same row rule in reverse: at first = 9800 and k = 1, row 199 goes from
            // item 9999 back to item 9799. The last step restores items 0 to 9, so the list ends
            // as it began.
            for (int k = 1; k <= RowsPerFrame; ++k)
                rows[static_cast<size_t>((first - k) % Rows)]->Set_text(items[static_cast<size_t>(first - k)]);
            serve();
        }
    }
    const auto& s = atlas.GetStats();
    // The share of lookups that needed no rasterising: 30 rasterised in 1,000 lookups give 0.97.
    state.counters["atlas_hit_rate"] = 1.0 - static_cast<double>(s.rasterised) / static_cast<double>(s.lookups);
    state.counters["hit_rate_down"] = 1.0 - static_cast<double>(down.rasterised) / static_cast<double>(down.lookups);
    state.counters["glyphs_rasterised"] = static_cast<double>(s.rasterised);
    state.counters["glyph_lookups"] = static_cast<double>(s.lookups);
    state.counters["atlas_rebuilds"] = static_cast<double>(atlas.RebuildCount() - rebuildsBefore);
    state.counters["atlas_bytes"] = static_cast<double>(atlas.MemoryBytes());
    state.counters["atlas_glyphs"] = static_cast<double>(atlas.GlyphCount());
    state.counters["time_per_frame"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Held to one iteration because the statistics are not reset inside the loop: in a second one, the
// snapshot for the way down would also contain the whole first round trip.
BENCHMARK(BM_ScrollingList)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
