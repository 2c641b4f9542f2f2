/*
 * Drives ZorvanTextRenderer on a test canvas with a real font and checks both what it draws and
 * how much work that took. Setters mark parts dirty, Step runs the frame that rebuilds them, and
 * the result is read at two stages: CachedGeometry in raster space and Mesh as handed to the
 * canvas. TextGenerator::PopulateCount tells a redraw from the cache apart from a new layout. The
 * generator pool and the raster size per font are static and shared by all renderers, so the
 * fixture resets them around each test, and some tests plant their own generators in the pool.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/codec/Utf8.h"
#include "engine/core/Instantiate.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Shadow.h"
#include "src/text/ZorvanTextRenderer.h"
#include "tests/support/ui/CanvasFixture.h"

using namespace zorvan;
using namespace zorvan::engine;

namespace {

// The tests read this font from the system, so it has to be installed. It covers the Chinese
// characters used throughout.
const char* const FontFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// The real generator, with its output cut to a number of vertices.
class CutGenerator : public TextGenerator {
public:
    explicit CutGenerator(size_t keep) : keep(keep) {}
    bool Populate(std::string_view text, const TextGenerationSettings& settings) override {
        const bool ok = TextGenerator::Populate(text, settings);
        // The base class lays out the text as usual and only the surplus is cut, so the caller
        // sees a successful run with too few vertices. A shorter text is left alone.
        if (MutableVertices().size() > keep) MutableVertices().resize(keep);
        return ok;
    }

private:
    size_t keep;
};

// Fails before any layout is made, to show what the renderer does with a rented generator when an
// exception passes through.
class ThrowingGenerator : public TextGenerator {
public:
    bool Populate(std::string_view, const TextGenerationSettings&) override { throw std::runtime_error("boom"); }
};

struct Notices {
    int vertices = 0, layout = 0, material = 0;
    // The callbacks keep the address of this object, so n = {} sets the counts back to zero
    // without detaching them.
    void Watch(Graphic& g) {
        g.DirtyVerticesCallbacks().Add([this] { ++vertices; });
        g.DirtyLayoutCallbacks().Add([this] { ++layout; });
        g.DirtyMaterialCallbacks().Add([this] { ++material; });
    }
};

class ZorvanTextRendererTest : public zorvan::test::CanvasFixture {
protected:
    // The pool has to start empty and the shared raster size unset, or generators and sizes left
    // by an earlier test would change the counts.
    void SetUp() override {
        ZorvanTextRenderer::ResetSharedState();
        CanvasFixture::SetUp();
        font = Font::FromFile(FontFile);
    }
    void TearDown() override {
        CanvasFixture::TearDown();
        ZorvanTextRenderer::ResetSharedState();
    }

    // The returned pointer doesn't own the renderer, which belongs to its node. The font stays
    // owned by the fixture, and the renderer gets only a pointer to it. The default rectangle of
    // 400 by 100 is what the expected extents in the settings test are computed from.
    ZorvanTextRenderer* Make(const std::string& text, Vector2 size = {400, 100}) {
        auto* r = ui->AddNode("renderer", size)->AddComponent<ZorvanTextRenderer>();
        r->SetFont(font.get());
        r->Set_text(text);
        return r;
    }
    // A reference to the live vertices, which the next rebuild changes; tests that compare before
    // and after take a copy.
    const std::vector<UIVertex>& Mesh(ZorvanTextRenderer* r) { return r->GetCanvasRenderer().Vertices(); }

    std::unique_ptr<Font> font;
};

// The distance between the lowest and the highest vertex. An empty mesh gives 0, not the huge
// negative difference of the starting values.
float Height(const std::vector<UIVertex>& v) {
    float lo = 1e9f, hi = -1e9f;
    for (const UIVertex& x : v) lo = std::min(lo, x.position.y), hi = std::max(hi, x.position.y);
    return v.empty() ? 0 : hi - lo;
}

}  // namespace

TEST_F(ZorvanTextRendererTest, SettersClampAndEqualValuesSendNothing) {
    ZorvanTextRenderer* r = Make("abc");
    Step();
    Notices n;
    n.Watch(*r);
    r->SetSize(0);
    EXPECT_EQ(r->size(), 0.01f);
    // NaN must not get through the lower limit; the size stays at 0.01.
    r->SetSize(NAN);
    EXPECT_EQ(r->size(), 0.01f);
    struct {
        int in, stored;
    } qualities[] = {{0, 1}, {-5, 1}, {1, 1}, {2, 2}, {5000, 2048}, {2048, 2048}};
    // Quality is held between 1 and 2048, with both ends allowed. The table ends on 2048, which
    // the equal-value check below relies on.
    for (auto q : qualities) {
        r->SetQuality(q.in);
        EXPECT_EQ(r->quality(), q.stored) << q.in;
    }
    r->SetPixelsPerUnit(0);
    EXPECT_EQ(r->pixelsPerUnit(), 0.0001f);
    r->SetPixelsPerUnit(1);
    // Lets the changes made so far be drawn, so what follows is counted from a settled state.
    Step();

    n = {};
    r->Set_text("abc");
    r->Set_text(std::string("abc"));
    // About 1e-9 away from the stored size, so a difference of mere float rounding counts as
    // equal.
    r->SetSize(0.01f * (1 + 1e-7f));
    r->SetQuality(2048);
    // From here to the maximum size these are the renderer's defaults, as Make sets none of them.
    r->SetStyle(FontStyle::Normal);
    r->SetAnchor(TextAnchor::UpperLeft);
    r->SetLineSpacing(1);
    r->SetMinSize(10);
    r->SetMaxSize(40);
    r->SetPixelsPerUnit(1);
    r->SetFont(font.get());
    r->SetTextMaterial(nullptr);
    EXPECT_EQ(n.vertices + n.layout + n.material, 0);

    // Quality touches vertices only; text also layout; null text is the empty string.
    r->SetQuality(64);
    EXPECT_EQ(n.vertices, 1);
    EXPECT_EQ(n.layout, 0);
    // The cast selects the overload that takes a pointer, the one that can be given no text at
    // all.
    r->Set_text(static_cast<const std::string*>(nullptr));
    EXPECT_EQ(r->_text(), "");
    EXPECT_EQ(n.layout, 1);

    // Stored-only settings keep what is written.
    r->SetAlignment(ZorvanTextRenderer::Alignment::Right);
    r->SetVerticalLimitMode(ZorvanTextRenderer::VerticalLimitMode::CutOff);
    r->readDelay = 3;
    r->filterMode = FilterMode::Point;
    EXPECT_EQ(r->alignment(), ZorvanTextRenderer::Alignment::Right);
    EXPECT_EQ(r->verticalLimitMode(), ZorvanTextRenderer::VerticalLimitMode::CutOff);
}

TEST_F(ZorvanTextRendererTest, ColourChangeRedrawsFromTheCacheWithoutTheGenerator) {
    ZorvanTextRenderer* r = Make("缓存路径");
    r->SetSize(24);
    Step(2);  // glyphs in the atlas
    // The same four characters in another order: a new layout is needed but no new glyphs, so the
    // atlas stays put and exactly one generator run is expected.
    r->Set_text("路径缓存");
    const uint64_t before = TextGenerator::PopulateCount();
    Step();
    EXPECT_EQ(TextGenerator::PopulateCount(), before + 1);
    // Four characters with four vertices each.
    ASSERT_EQ(Mesh(r).size(), 16u);
    ASSERT_EQ(r->CachedGeometry().size(), 16u);
    // The cache is in raster space (quality 96 for a size of 24: four times larger).
    EXPECT_NEAR(Height(r->CachedGeometry()), 4 * Height(Mesh(r)), 0.01f);
    const std::vector<UIVertex> first = Mesh(r);

    r->SetColor({200 / 255.f, 1, 128 / 255.f, 0.5f});
    Step();
    EXPECT_EQ(TextGenerator::PopulateCount(), before + 1) << "a colour change re-emits the cache";
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(Mesh(r)[i].position, first[i].position);
        EXPECT_EQ(Mesh(r)[i].uv0, first[i].uv0);
        // The colour is converted to bytes by rounding: an alpha of 0.5 is 127.5 and becomes 128.
        EXPECT_EQ(Mesh(r)[i].color, Color32(200, 255, 128, 128));
    }
    r->SetVerticesDirty();
    Step();
    EXPECT_EQ(TextGenerator::PopulateCount(), before + 1) << "so does a plain redraw";
    // A single line looks the same with any line spacing, yet the setting belongs to the layout,
    // so the cache no longer counts.
    r->SetLineSpacing(2);
    Step();
    EXPECT_EQ(TextGenerator::PopulateCount(), before + 2) << "a new setting needs a new layout";

    // Products are divided by 255 and cut, not rounded: 200 * 200 / 255 is 156.86 and gives 156. A
    // factor of 255 must return the other value unchanged, even for 1 and 254.
    struct {
        Color32 value, tint, product;
    } products[] = {
        {{255, 255, 255, 255}, {128, 128, 128, 128}, {128, 128, 128, 128}},
        {{200, 200, 200, 200}, {200, 200, 200, 200}, {156, 156, 156, 156}},
        {{0, 1, 254, 255}, {255, 255, 255, 0}, {0, 1, 254, 0}},
    };
    for (auto p : products) EXPECT_EQ(ZorvanTextRenderer::MultiplyColor(p.value, p.tint), p.product);
}

// Colour changes served from the cache leave exactly the mesh a fresh renderer draws in the
// last colour: every channel, the indices, markup colours, and effects that rework the mesh.
TEST_F(ZorvanTextRendererTest, RecolouredCacheMatchesAFreshRenderer) {
    // Characters with colours of their own, one of them half transparent, have to be tinted from
    // their markup colour each time and not from the last tinted result.
    const std::string text = "缓存<color=#FF000080>红色 red</color>路径 path <color=#00FF00FF>绿</color>";
    // The first colour returns at the end, after others have been applied. Errors that build up
    // from one recolouring to the next would show as a difference from the fresh renderer.
    const Color colours[] = {{1, 0.5f, 0.25f, 1}, {0.2f, 0.4f, 0.6f, 0.8f}, Color::White(), {1, 0.5f, 0.25f, 1}};
    for (const bool withShadow : {false, true}) {
        SCOPED_TRACE(withShadow ? "with a shadow" : "plain");
        ZorvanTextRenderer* cached = Make(text);
        // The effect reworks the mesh after the text is written, so the mesh shown is no longer a
        // plain copy of the cache.
        if (withShadow) cached->GetNode()->AddComponent<Shadow>()->SetEffectDistance({3, -2});
        Step(2);
        // Read after two frames, once the glyphs are in the atlas, so nothing but the colour
        // changes could add to it.
        const uint64_t populations = TextGenerator::PopulateCount();
        for (const Color& c : colours) {
            cached->SetColor(c);
            Step();
            cached->SetVerticesDirty();  // a redraw with no change at all
            Step();
        }
        EXPECT_EQ(TextGenerator::PopulateCount(), populations) << "served from the cache";

        ZorvanTextRenderer* fresh = Make(text);
        if (withShadow) fresh->GetNode()->AddComponent<Shadow>()->SetEffectDistance({3, -2});
        fresh->SetColor(colours[3]);
        Step(2);
        ASSERT_GT(Mesh(fresh).size(), 0u);
        // Compares every field of every vertex. Both renderers use the same font and rectangle, so
        // even the texture coordinates must agree.
        EXPECT_EQ(Mesh(cached), Mesh(fresh));
        EXPECT_EQ(cached->GetCanvasRenderer().Indices(), fresh->GetCanvasRenderer().Indices());
    }
}

// A recoloured mesh is built on the one shown; a shown mesh changed since (cleared by a
// disable, resized) is not reused.
TEST_F(ZorvanTextRendererTest, RecolouringFollowsChangesToTheShownMesh) {
    ZorvanTextRenderer* r = Make("显示的网格");
    Step(2);
    // A copy, since disabling the node empties the live mesh at once.
    const std::vector<UIVertex> shown = Mesh(r);
    r->GetNode()->SetActive(false);
    EXPECT_TRUE(Mesh(r).empty());
    r->GetNode()->SetActive(true);
    // Changed while no mesh is left to recolour, so the vertices have to be written again in full.
    r->SetColor({0, 0, 1, 1});
    Step();
    ASSERT_EQ(Mesh(r).size(), shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(Mesh(r)[i].position, shown[i].position);
        EXPECT_EQ(Mesh(r)[i].color, Color32(0, 0, 255, 255));
    }
    r->SetSize(16);
    Step();
    // The new size is drawn a frame earlier, so this recolouring must start from the resized mesh
    // and not from the one kept before it.
    r->SetColor({1, 0, 0, 1});
    Step();
    ZorvanTextRenderer* fresh = Make("显示的网格");
    fresh->SetSize(16);
    fresh->SetColor({1, 0, 0, 1});
    Step(2);
    EXPECT_EQ(Mesh(r), Mesh(fresh));
}

TEST_F(ZorvanTextRendererTest, APartialQuadIsDropped) {
    ZorvanTextRenderer* r = Make("四个字符");
    Step(2);  // glyphs in the atlas
    // The pool hands out the generator returned last, so the next layout gets this one. Ten
    // vertices are two whole quads and half of a third.
    ZorvanTextRenderer::ReturnTextGenerator(std::make_unique<CutGenerator>(10));
    r->Set_text("字符四个");
    Step();
    // The two leftover vertices are gone from the mesh and the cache alike, and two quads need 2 *
    // 6 = 12 indices. Indices for the third quad would point past the end.
    EXPECT_EQ(Mesh(r).size(), 8u);
    EXPECT_EQ(r->CachedGeometry().size(), 8u);
    EXPECT_EQ(r->GetCanvasRenderer().Indices().size(), 12u);
}

TEST_F(ZorvanTextRendererTest, GeneratorThatThrowsGoesBackToThePool) {
    ZorvanTextRenderer* r = Make("抛出");
    r->Set_text("再来");
    // Both texts are drawn once in advance, so their glyphs are in the atlas and the later steps
    // don't depend on new ones.
    Step(2);
    r->Set_text("抛出");
    Step(2);
    // This is a number of vertices. Both texts have two characters, so it also fits the text drawn
    // at the end.
    const size_t quads = Mesh(r).size();
    ZorvanTextRenderer::ReturnTextGenerator(std::make_unique<ThrowingGenerator>());
    const int pooled = ZorvanTextRenderer::PooledTextGeneratorCount();
    r->Set_text("再来");
    // Called directly, not through Step, so the exception reaches the test.
    EXPECT_THROW(r->RebuildGraphic(), std::runtime_error);
    // The generator was rented and came back while the exception passed, so a failed layout costs
    // the pool nothing.
    EXPECT_EQ(ZorvanTextRenderer::PooledTextGeneratorCount(), pooled);
    // The geometry stays marked dirty after the failure, so a later redraw lays the text out again
    // and doesn't take the old cache for the new text.
    EXPECT_TRUE(r->GeometryDirty());
    // The thrower sits on top of the pool; take it out, and the next population regenerates.
    auto thrower = ZorvanTextRenderer::RentTextGenerator(0);
    r->SetVerticesDirty();
    Step();
    EXPECT_EQ(Mesh(r).size(), quads);
    EXPECT_FALSE(r->GeometryDirty());
}

TEST_F(ZorvanTextRendererTest, PoolKeepsSixteenLastInFirstOut) {
    std::vector<TextGenerator*> returned;
    // The addresses are kept for comparison only and are not followed, because the pool destroys
    // the generator it has no room for.
    for (int i = 0; i < 17; ++i) {
        auto g = std::make_unique<TextGenerator>();
        returned.push_back(g.get());
        ZorvanTextRenderer::ReturnTextGenerator(std::move(g));
    }
    // Returning null is ignored and takes no place in the pool.
    ZorvanTextRenderer::ReturnTextGenerator(nullptr);
    EXPECT_EQ(ZorvanTextRenderer::PooledTextGeneratorCount(), ZorvanTextRenderer::MaxPooledTextGenerators);
    auto top = ZorvanTextRenderer::RentTextGenerator(10);
    EXPECT_EQ(top.get(), returned[15]) << "the 17th was disposed; the 16th is on top";
    EXPECT_EQ(ZorvanTextRenderer::PooledTextGeneratorCount(), 15);
    while (ZorvanTextRenderer::PooledTextGeneratorCount() > 0) ZorvanTextRenderer::RentTextGenerator(0);
    // The pool is empty by now, so both calls make new generators. The capacity is the one asked
    // for but at least 64: 100 stays 100, and 5 becomes 64.
    EXPECT_EQ(ZorvanTextRenderer::RentTextGenerator(100)->Capacity(), 100);
    EXPECT_EQ(ZorvanTextRenderer::RentTextGenerator(5)->Capacity(), 64);
}

TEST_F(ZorvanTextRendererTest, SharedRasterSizeRaisedBySecondRendererRegeneratesBoth) {
    ZorvanTextRenderer* a = Make("共享");
    ZorvanTextRenderer* b = Make("共享");
    a->SetSize(20);
    b->SetSize(20);
    // Two requests for one font: the larger one wins, so the first renderer is rasterised at 96
    // although it asked for 64.
    a->SetQuality(64);
    b->SetQuality(96);
    Step();
    // The second argument is what comes back for a font without an entry, so 96 can only be a
    // recorded size.
    EXPECT_EQ(ZorvanTextRenderer::GetSharedDynamicFontQuality(font.get(), 0), 96);
    Step(2);  // the first renderer regenerates at the raised size the frame after
    EXPECT_EQ(a->CachedGeometry(), b->CachedGeometry()) << "both at 96";
    const float at96 = Height(a->CachedGeometry());

    const uint64_t before = TextGenerator::PopulateCount();
    b->SetQuality(128);
    Step(3);  // a bigger atlas may cost both one more generation
    EXPECT_EQ(ZorvanTextRenderer::GetSharedDynamicFontQuality(font.get(), 0), 128);
    // Only the second renderer was changed, yet both must lay out again, since the first one's
    // cache still holds geometry for 96.
    EXPECT_GE(TextGenerator::PopulateCount(), before + 2);
    // Heights in raster space grow by 128 / 96, a third. Glyph outlines are fitted to whole pixels
    // at each size, hence the wide tolerance.
    EXPECT_NEAR(Height(a->CachedGeometry()), at96 * 128 / 96, 3.f);
    EXPECT_EQ(a->CachedGeometry(), b->CachedGeometry());
    // The raster geometry is scaled back to the font size when it is drawn, so a higher raster
    // size makes the text sharper but not larger.
    EXPECT_NEAR(Height(Mesh(a)), Height(Mesh(b)), 1e-3f) << "display size unchanged";
    // A lower request never lowers the shared size.
    EXPECT_EQ(ZorvanTextRenderer::ResolveDynamicFontQuality(font.get(), 32), 128);
    // Without a font there is nothing to share; the request is merely raised to the minimum of 1.
    EXPECT_EQ(ZorvanTextRenderer::ResolveDynamicFontQuality(nullptr, -3), 1);
    EXPECT_EQ(ZorvanTextRenderer::GetSharedDynamicFontQuality(nullptr, 0), 1);
}

TEST_F(ZorvanTextRendererTest, AtlasRebuiltDuringGenerationShowsTextTheNextFrame) {
    // Large glyphs of a fresh font overflow its first atlas texture while they are generated.
    const std::string text = "正在检查更新请稍候加载资源文件网络连接失败重试确定取消";
    ZorvanTextRenderer* r = Make(text, {2000, 400});
    r->SetSize(60);
    r->SetQuality(120);
    ASSERT_TRUE(ZorvanTextRenderer::FontTextureCallbackRegistered());
    // The renderer listens for atlas changes of its font from the time it is enabled, which is how
    // it learns of the rebuild below.
    EXPECT_EQ(ZorvanTextRenderer::FontListenerCount(font.get()), 1u);
    Step();
    EXPECT_GT(font->Atlas().RebuildCount(), 0u);
    EXPECT_TRUE(Mesh(r).empty()) << "stale coordinates are not drawn";
    EXPECT_TRUE(r->DeferredFontRebuild());
    // -1 matches no real revision, so the next frame can't mistake the cache for current.
    EXPECT_EQ(r->CachedFontTextureRevision(), -1);
    Step();
    // 27 characters make 108 vertices. Code points are counted because each of these characters
    // takes three bytes in UTF-8.
    EXPECT_EQ(Mesh(r).size(), 4 * codec::Utf8::CodePointCount(text));
    EXPECT_FALSE(r->DeferredFontRebuild());
    EXPECT_EQ(r->CachedFontTextureRevision(), ZorvanTextRenderer::GetFontTextureRevision(font.get()));
    r->SetEnabled(false);
    EXPECT_EQ(ZorvanTextRenderer::FontListenerCount(font.get()), 0u);
    // The last listener takes the shared texture callback with it.
    EXPECT_FALSE(ZorvanTextRenderer::FontTextureCallbackRegistered());
}

TEST_F(ZorvanTextRendererTest, BatchesFoldDirtyRequests) {
    ZorvanTextRenderer* r = Make("批量");
    Step();
    Notices n;
    n.Watch(*r);
    r->EndUpdate();  // without BeginUpdate: nothing
    r->BeginUpdate();
    r->BeginUpdate();
    // Outside a batch these setters would each send their notices at once; here they are only
    // remembered.
    r->Set_text("一");
    r->SetSize(30);
    r->SetStyle(FontStyle::Bold);
    r->SetTextMaterial(font->GetMaterial());
    r->SetPixelsPerUnit(2);
    r->EndUpdate();
    EXPECT_EQ(n.vertices + n.layout + n.material, 0) << "the inner end flushes nothing";
    r->EndUpdate();
    // Several of the changes touch the vertices, but the outer end sends one notice of each kind.
    EXPECT_EQ(n.vertices, 1);
    EXPECT_EQ(n.layout, 1);
    EXPECT_EQ(n.material, 1);
    EXPECT_EQ(r->UpdateDepth(), 0);
    r->BeginUpdate();
    r->EndUpdate(true);
    EXPECT_EQ(n.vertices, 2) << "a rebuild is asked for even with nothing deferred";
    EXPECT_EQ(n.layout, 1);

    // Layout requests are dropped while the renderer skips layout, deferred ones too.
    r->BeginUpdate();
    r->Set_text("二");
    // Set after the text has already deferred a layout request. The flag is looked at when the
    // batch ends, so that request is dropped too.
    r->SetSkipLayoutRebuild(true);
    r->EndUpdate();
    EXPECT_EQ(n.layout, 1);
    r->SetLayoutDirty();
    EXPECT_EQ(n.layout, 1);
    // While layout is skipped the renderer reports no size of its own, whatever its text.
    EXPECT_EQ(r->PreferredWidth(), 0.f);
    EXPECT_EQ(r->PreferredHeight(), 0.f);
}

TEST_F(ZorvanTextRendererTest, PreferredSizesComeFromTheGenerator) {
    ZorvanTextRenderer* r = Make("Hello 世界", {1000, 100});
    r->SetSize(32);
    // A separate generator with the same font, size and extents gives the expected values, so no
    // measured numbers are written into the test.
    TextGenerator reference;
    TextGenerationSettings s;
    s.font = font.get();
    s.fontSize = 32;
    s.generationExtents = {1000, 100};
    const float width = reference.GetPreferredWidth("Hello 世界", s);
    EXPECT_GT(width, 100.f);
    EXPECT_NEAR(r->PreferredWidth(), width, 1e-3f);
    EXPECT_NEAR(r->PreferredHeight(), reference.GetPreferredHeight("Hello 世界", s), 1e-3f);
    // Laid out in pixels at twice the size and divided back: the same in layout units.
    r->SetPixelsPerUnit(2);
    // Glyph widths at 64 pixels are not exactly twice those at 32, so halving them leaves a small
    // difference.
    EXPECT_NEAR(r->PreferredWidth(), width, 0.5f);
    EXPECT_EQ(r->MinWidth(), 0.f);
    EXPECT_EQ(r->FlexibleWidth(), -1.f);
    EXPECT_EQ(r->LayoutPriority(), 0);
    // Narrow rectangles wrap, so the preferred height grows.
    r->SetPixelsPerUnit(1);
    const float oneLine = r->PreferredHeight();
    r->GetRectTransform()->SetSizeDelta({80, 100});
    // At a width of 80 the line breaks at the space: the two Chinese characters take about 64 at
    // size 32 and fit on the second line.
    EXPECT_NEAR(r->PreferredHeight(), 2 * oneLine, 0.01f);
    r->Set_text("");
    EXPECT_EQ(r->PreferredWidth(), 0.f);
}

TEST_F(ZorvanTextRendererTest, FontsThatAreNotDynamicOrAreGone) {
    const std::string bytes = [] {
        std::FILE* f = std::fopen(FontFile, "rb");
        std::string out;
        char buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
        std::fclose(f);
        return out;
    }();
    // The same font data loaded as a font that is not dynamic, which is what the false stands for.
    auto fixed = Font::FromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), "fixed", false, 20);
    ZorvanTextRenderer* r = Make("固定");
    r->SetFont(fixed.get());
    r->SetSize(20.5f);
    const TextGenerationSettings s = r->BuildSettings(1, 20);
    // Such a font can't be rasterised at a chosen size, so the font size and both best-fit limits
    // are passed as 0, although 20 was asked for.
    EXPECT_EQ(s.fontSize, 0);
    EXPECT_EQ(s.resizeTextMinSize, 0);
    EXPECT_EQ(s.resizeTextMaxSize, 0);
    EXPECT_EQ(ZorvanTextRenderer::FontListenerCount(fixed.get()), 0u) << "only dynamic fonts are listened to";
    Step();
    EXPECT_EQ(Mesh(r).size(), 8u);
    // No shared size is recorded for this font, so the fallback of 7 comes back.
    EXPECT_EQ(ZorvanTextRenderer::GetSharedDynamicFontQuality(fixed.get(), 7), 7);

    // A destroyed font: nothing to draw, nothing to measure, no crash.
    fixed.reset();
    // The renderer was given a plain pointer but reports null once the font is destroyed, so users
    // should ask font() each time and not keep the pointer.
    EXPECT_EQ(r->font(), nullptr);
    r->SetVerticesDirty();
    Step();
    EXPECT_TRUE(Mesh(r).empty());
    // The cache is emptied too, so a later colour change can't bring back glyphs of the destroyed
    // font.
    EXPECT_TRUE(r->CachedGeometry().empty());
    r->Set_text("别的");
    EXPECT_EQ(r->PreferredWidth(), 0.f);
    EXPECT_EQ(r->MainTexture(), nullptr);
}

TEST_F(ZorvanTextRendererTest, MainTextureAndBestFitSettings) {
    ZorvanTextRenderer* r = Make("纹理");
    // Without a material of its own the renderer shows the font's atlas; a material that has a
    // texture takes precedence below.
    EXPECT_EQ(r->MainTexture(), font->Atlas().Texture());
    Texture2D custom(4, 4);
    Material material("custom", &custom);
    r->SetTextMaterial(&material);
    EXPECT_EQ(r->MainTexture(), &custom);
    EXPECT_EQ(r->GetMaterial(), &material);
    r->SetBestFit(ZorvanTextRenderer::BestFitMode::Always);
    r->SetMinSize(10);
    r->SetMaxSize(40);
    // The first argument is the size of a raster unit on display, so lengths are divided by it:
    // the limits 10 and 40 become 40 and 160, and the rectangle of 400 by 100 becomes 1600 by 400.
    // The font size is the raster size itself and is not scaled.
    const TextGenerationSettings s = r->BuildSettings(0.25f, 96);
    EXPECT_TRUE(s.resizeTextForBestFit);
    EXPECT_EQ(s.fontSize, 96);
    EXPECT_EQ(s.resizeTextMinSize, 40);
    EXPECT_EQ(s.resizeTextMaxSize, 160);
    EXPECT_EQ(s.generationExtents, Vector2(1600, 400));
    // A scale of 0 is raised to 0.0001 before the division, so the extents come out large
    // (4,000,000 wide) but finite.
    EXPECT_EQ(r->BuildSettings(0, 96).generationExtents, Vector2(400, 100) / 0.0001f);
}
