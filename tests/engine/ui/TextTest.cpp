/*
 * Checks the vertices and indices that a label hands to its canvas renderer, without drawing them.
 * A label yields four vertices and six indices per glyph, and the effects then put recoloured,
 * shifted copies in front of them in the list, which makes them lie beneath the text. Changes
 * reach the renderer during a Step, so the tests change the label, step, and then read the
 * renderer. Fonts are covered too, both the built-in one and one destroyed while a label still
 * points at it.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Instantiate.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/Outline.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/Text.h"
#include "tests/support/ui/CanvasFixture.h"

using namespace zorvan::engine;

namespace {

using TextTest = zorvan::test::CanvasFixture;

// Horizontal extent of the vertices in [begin, end). An empty range gives -2e9, so pass at least
// one vertex.
float Width(const std::vector<UIVertex>& v, size_t begin, size_t end) {
    float lo = 1e9f, hi = -1e9f;
    for (size_t i = begin; i < end; ++i) {
        lo = std::min(lo, v[i].position.x);
        hi = std::max(hi, v[i].position.x);
    }
    return hi - lo;
}

}  // namespace

TEST_F(TextTest, LabelDrawsGlyphQuadsFromItsFontAtlas) {
    Text* label = ui->AddLabel("title", "正在检查更新", {400, 60});
    label->SetFontSize(24);
    Step();
    const CanvasRenderer& r = label->GetCanvasRenderer();
    // Six characters make six quads: 24 vertices and 36 indices.
    EXPECT_EQ(r.Vertices().size(), 6u * 4);
    EXPECT_EQ(r.Indices().size(), 6u * 6);
    // No font was set, and GetFont says so; the font really used comes from EffectiveFont.
    EXPECT_EQ(label->GetFont(), nullptr);
    EXPECT_EQ(r.GetTexture(), label->EffectiveFont()->Atlas().Texture()) << "the built-in font's atlas";
    EXPECT_EQ(label->MainTexture(), r.GetTexture());
    for (const UIVertex& v : r.Vertices()) {
        // The label is 400 wide around its centre, so glyphs must stay within 200 on either side.
        EXPECT_GE(v.position.x, -200.f);
        EXPECT_LE(v.position.x, 200.f);
    }

    // Colour reaches the vertices; a canvas scale factor lays out in pixels and scales back.
    const float width = Width(r.Vertices(), 0, r.Vertices().size());
    label->SetColor({1, 0, 0, 1});
    ui->GetCanvas()->SetScaleFactor(2);
    label->SetVerticesDirty();
    Step();
    EXPECT_EQ(r.Vertices()[0].color, Color32(255, 0, 0, 255));
    // Laid out at 48 pixels and halved, the glyphs need not match the 24 pixel layout exactly,
    // hence the tolerance.
    EXPECT_NEAR(Width(r.Vertices(), 0, r.Vertices().size()), width, 1.5f);

    // Preferred sizes for layouts, in layout units.
    EXPECT_NEAR(label->PreferredWidth(), width, 2.f);
    EXPECT_GT(label->PreferredHeight(), 24.f);
    label->SetText("");
    Step();
    EXPECT_TRUE(r.Vertices().empty());
    EXPECT_EQ(label->PreferredWidth(), 0.f);
}

TEST_F(TextTest, DestroyedFontFallsBackToTheBuiltinFont) {
    // The test needs this font file on the machine that runs it.
    auto font = Font::FromFile("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
    Text* label = ui->AddLabel("label", "字体", {200, 60});
    label->SetFont(font.get());
    Step();
    EXPECT_EQ(label->GetCanvasRenderer().GetTexture(), font->Atlas().Texture());
    // The label does not own the font. Once it is destroyed, GetFont gives null instead of a
    // dangling pointer, and the next rebuild uses the built-in font.
    font.reset();
    EXPECT_EQ(label->GetFont(), nullptr);
    label->SetVerticesDirty();
    Step();
    EXPECT_EQ(label->GetCanvasRenderer().Vertices().size(), 8u);
    EXPECT_EQ(label->GetCanvasRenderer().GetTexture(), Font::GetBuiltinResource("Arial.ttf")->Atlas().Texture());
}

TEST_F(TextTest, ShadowAndOutlineAddOffsetCopiesBeneathTheText) {
    Text* label = ui->AddLabel("label", "阴影", {200, 60});
    Step();
    // A copy, not a reference: it has to outlive the rebuild that adds the shadow.
    const auto glyphs = label->GetCanvasRenderer().Vertices();
    ASSERT_EQ(glyphs.size(), 8u);

    auto* shadow = label->GetNode()->AddComponent<Shadow>();
    shadow->SetEffectColor({0, 0, 1, 0.5f});
    shadow->SetEffectDistance({3, -4});
    Step();
    const auto& withShadow = label->GetCanvasRenderer().Vertices();
    ASSERT_EQ(withShadow.size(), 16u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(withShadow[i].position.x, glyphs[i].position.x + 3);
        EXPECT_EQ(withShadow[i].position.y, glyphs[i].position.y - 4);
        // Half of 255 is 127.5, which rounds to 128.
        EXPECT_EQ(withShadow[i].color, Color32(0, 0, 255, 128));
        EXPECT_EQ(withShadow[i].uv0, glyphs[i].uv0);
        EXPECT_EQ(withShadow[i + 8], glyphs[i]) << "the text itself is drawn last, on top";
    }
    EXPECT_EQ(label->GetCanvasRenderer().Indices().size(), 24u);
    // The shadow's two quads take the first 12 indices and 8 vertices, so the text starts at index
    // 12 with vertex 8.
    EXPECT_EQ(label->GetCanvasRenderer().Indices()[12], 8) << "the text's triangles use its own vertices";

    // Graphic alpha scales the effect's; an outline is four more copies.
    label->SetColor({1, 1, 1, 0.5f});
    auto* outline = label->GetNode()->AddComponent<Outline>();
    outline->SetEffectDistance({2, 2});
    Step();
    const auto& both = label->GetCanvasRenderer().Vertices();
    // The outline works on what the shadow left, 16 vertices, and adds four copies of them: 16 * 5
    // = 80.
    ASSERT_EQ(both.size(), 16u * 5);
    // The outline's first copy is of the shadow: 0.5 (outline) of 0.5 (shadow) of 0.5 (text).
    EXPECT_EQ(both[0].color.a, 32);
    shadow->SetEnabled(false);
    outline->SetEnabled(false);
    Step();
    EXPECT_EQ(label->GetCanvasRenderer().Vertices().size(), 8u);
    // Bad distances are corrected here, not refused with an exception: NaN becomes 0 and a value
    // too large is cut to the maximum.
    shadow->SetEffectDistance({NAN, 1e9f});
    EXPECT_EQ(shadow->EffectDistance(), Vector2(0, Shadow::MaxEffectDistance));
}
