/*
 * Checks a component that hides a UI label and draws the same text through a child node, with
 * glyphs rasterised larger than they are shown. Most tests build a label, attach the component,
 * change the label or its surroundings, run frames with Step and read what arrived at the child.
 * Settings travel one way, from label to child, either on a frame or at once through RefreshNow.
 * The raster size is state shared between renderers and does not shrink, so a test that compares
 * sizes has to reset it first.
 */
#include <gtest/gtest.h>

#include "engine/core/Instantiate.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "src/text/ZorvanText.h"
#include "tests/src/text/SharpTextFixture.h"

using namespace zorvan;
using namespace zorvan::engine;

namespace {

class ZorvanTextTest : public zorvan::test::SharpTextFixture {
protected:
    // A label with the component on it, settled.
    ZorvanText* Make(const std::string& text, int fontSize = 30, Node* parent = nullptr) {
        // The label member is replaced on each call, so it refers to the newest label only.
        label = ui->AddLabel("label", text, {400, 100}, {}, parent);
        label->SetFontSize(fontSize);
        // Added last, so text and font size are already in place when the component first reads
        // them. Some tests inspect the child straight after this call, without running a frame.
        return label->GetNode()->AddComponent<ZorvanText>();
    }

    // Raw pointer to the label under test. It dangles once a test destroys the label's node, as
    // the raster size loop does, until the next Make.
    Text* label = nullptr;
};

}  // namespace

// Follows one label through hiding, editing and restoring. The child must stay out of the way of
// the rest of the UI: last among its siblings, not saved, not hit by raycasts and ignored by
// layout.
TEST_F(ZorvanTextTest, HiddenChildDrawsWhileTheSourceIsHidden) {
    ZorvanText* z = Make("高清文字");
    Node* child = z->RenderNode();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->Name(), ZorvanText::RenderNodeName);
    EXPECT_EQ(child->Parent(), label->GetNode());
    EXPECT_EQ(child->GetSiblingIndex(), label->GetNode()->ChildCount() - 1);
    EXPECT_TRUE(HasFlag(child->GetHideFlags(), HideFlags::DontSave));
    EXPECT_TRUE(HasFlag(child->GetHideFlags(), HideFlags::DontUnloadUnusedAsset));
    ZorvanTextRenderer* r = z->RenderText();
    EXPECT_FALSE(r->RaycastTarget());
    EXPECT_TRUE(r->SkipLayoutRebuild());
    EXPECT_TRUE(child->GetComponent<LayoutElement>()->IgnoreLayout());
    EXPECT_TRUE(r->Enabled());
    // The child fills the label exactly.
    EXPECT_EQ(child->GetComponent<RectTransform>()->GetRect(), label->GetRectTransform()->GetRect());

    Step(3);
    // The source is hidden through its canvas renderer, by alpha and cull, while the Text
    // component itself stays enabled and can still be edited.
    EXPECT_EQ(label->GetCanvasRenderer().GetAlpha(), 0.f);
    EXPECT_TRUE(label->GetCanvasRenderer().Cull());
    // The hidden label lays nothing out, so only the raster-size glyphs go into the atlas.
    EXPECT_TRUE(label->GetCanvasRenderer().Vertices().empty());
    // Four glyphs of four vertices each make 16; the two glyphs set further down make 8.
    EXPECT_EQ(r->GetCanvasRenderer().Vertices().size(), 16u);
    EXPECT_EQ(r->GetCanvasRenderer().GetTexture(), z->GetFallbackFont()->Atlas().Texture());

    // Editing the source reaches the child on the next frame.
    label->SetText("改了");
    Step(2);
    EXPECT_EQ(r->_text(), "改了");
    EXPECT_EQ(r->GetCanvasRenderer().Vertices().size(), 8u);
    EXPECT_TRUE(label->GetCanvasRenderer().Vertices().empty());

    // Disabling brings the source back as it was, and it draws again.
    z->SetEnabled(false);
    // Alpha and cull are restored inside SetEnabled, before any frame runs. The label's mesh is
    // still empty at this point and needs the Step below to be built.
    EXPECT_EQ(label->GetCanvasRenderer().GetAlpha(), 1.f);
    EXPECT_FALSE(label->GetCanvasRenderer().Cull());
    EXPECT_FALSE(r->Enabled());
    Step();
    EXPECT_EQ(label->GetCanvasRenderer().Vertices().size(), 8u);
}

// Gives the label values that differ from what it started with, so a setting that is not copied
// shows up as a mismatch on the child.
TEST_F(ZorvanTextTest, EveryLabelSettingIsCopiedToTheChild) {
    ZorvanText* z = Make("设置");
    Step();
    Material material("mat");
    label->SetFontStyle(FontStyle::BoldAndItalic);
    label->SetSupportRichText(false);
    label->SetColor({0.2f, 0.4f, 0.6f, 0.8f});
    label->SetMaskable(false);
    label->SetAlignment(TextAnchor::LowerRight);
    label->SetAlignByGeometry(true);
    label->SetLineSpacing(1.5f);
    label->SetHorizontalOverflow(HorizontalWrapMode::Overflow);
    label->SetVerticalOverflow(VerticalWrapMode::Overflow);
    label->SetResizeTextForBestFit(true);
    label->SetResizeTextMinSize(12);
    label->SetResizeTextMaxSize(33);
    label->SetMaterial(&material);
    // The child's pixelsPerUnit is expected to be 2 because of this canvas scale, which is not a
    // property of the label.
    ui->GetCanvas()->SetScaleFactor(2);
    label->SetVerticesDirty();
    Step();
    ZorvanTextRenderer* r = z->RenderText();
    EXPECT_EQ(r->_text(), "设置");
    EXPECT_EQ(r->font(), ZorvanText::GetFallbackFont());
    // The copied size stays at the label's 30; the enlarged raster size is kept apart in
    // quality().
    EXPECT_EQ(r->size(), 30.f);
    EXPECT_EQ(r->style(), FontStyle::BoldAndItalic);
    EXPECT_FALSE(r->richText());
    EXPECT_EQ(r->GetColor(), Color(0.2f, 0.4f, 0.6f, 0.8f));
    EXPECT_FALSE(r->Maskable());
    EXPECT_EQ(r->anchor(), TextAnchor::LowerRight);
    EXPECT_TRUE(r->alignByGeometry());
    EXPECT_EQ(r->pixelsPerUnit(), 2.f);
    EXPECT_EQ(r->lineSpacing(), 1.5f);
    // Overflow on the label turns the matching child switch off: horizontal overflow means no
    // wrapping, vertical overflow means no height limit. Truncate, set below, turns the limit on
    // and selects CutOff.
    EXPECT_FALSE(r->uiWrap());
    EXPECT_FALSE(r->uiLimit());
    EXPECT_EQ(r->verticalLimitMode(), ZorvanTextRenderer::VerticalLimitMode::Ignore);
    EXPECT_EQ(r->bestFit(), ZorvanTextRenderer::BestFitMode::Always);
    EXPECT_EQ(r->minSize(), 12.f);
    EXPECT_EQ(r->maxSize(), 33.f);
    EXPECT_EQ(r->textMaterial(), &material);
    EXPECT_TRUE(r->disableAnimatedText);
    EXPECT_EQ(r->filterMode, FilterMode::Bilinear);

    label->SetVerticalOverflow(VerticalWrapMode::Truncate);
    label->SetMaterial(nullptr);
    // The label's own material is cleared just before, so the material seen on the child can only
    // come from this override.
    z->materialOverride = &material;
    Step();
    EXPECT_TRUE(r->uiLimit());
    EXPECT_EQ(r->verticalLimitMode(), ZorvanTextRenderer::VerticalLimitMode::CutOff);
    EXPECT_EQ(r->textMaterial(), &material) << "the override wins";
    z->materialOverride = nullptr;
    z->RefreshNow();
    EXPECT_EQ(r->textMaterial(), nullptr) << "the default UI material is not copied";
}

// Covers how a font size becomes a raster size: multiply, round up to a step, then cap. The
// expected values fit a factor of 3 and a step of 8. Size 30 gives 90 and rounds up to 96, size 1
// gives 3 and becomes 8, and size 200 gives 600 and is capped at 500, which is itself no multiple
// of 8.
TEST_F(ZorvanTextTest, RasterSizeIsQuantisedAndFollowsScale) {
    struct {
        int fontSize;
        int quality;
    } cases[] = {{24, 72}, {30, 96}, {1, 8}, {200, 500}};
    for (auto c : cases) {
        // Without this reset the size 1 row would inherit the 96 left by the row before it,
        // because the shared size does not go down.
        ZorvanTextRenderer::ResetSharedState();
        ZorvanText* z = Make("质量", c.fontSize);
        EXPECT_EQ(z->RenderText()->quality(), c.quality) << c.fontSize;
        // Taken off the canvas and destroyed before the next row, so that each row measures a
        // single label.
        z->GetNode()->SetParent(nullptr);
        Destroy(z->GetNode());
        Step();
    }
    ZorvanTextRenderer::ResetSharedState();
    Node* parent = ui->AddNode("parent", {400, 400});
    ZorvanText* z = Make("缩放", 30, parent);
    ZorvanTextRenderer* r = z->RenderText();
    EXPECT_EQ(r->quality(), 96);
    // The scale is set on the parent, so the component has to notice a change above its own node.
    // 30 times 2 times 3 is 180, which rounds up to 184.
    parent->SetLocalScale({2, 2, 1});
    // Read before the frames run, so that the rise in the count can only come from the text being
    // generated again.
    const uint64_t before = TextGenerator::PopulateCount();
    Step(2);
    EXPECT_EQ(r->quality(), 184);
    EXPECT_GT(TextGenerator::PopulateCount(), before) << "regenerated at the new size";
    parent->SetLocalScale({0.5f, 0.5f, 1});
    Step(2);
    EXPECT_EQ(r->quality(), 184) << "the shared size never goes down, and shrinking is zoom 1";
    EXPECT_EQ(z->GetExplicitZoom(), 1.f);

    struct {
        int step, cap, requested, quantised;
    } steps[] = {{8, 500, 90, 96}, {8, 500, 180, 184}, {8, 500, 600, 500}, {1, 500, 77, 77}, {32, 32, 0, 32}};
    // Rounding and cap are checked apart from any label. A request of 0 still yields one full
    // step, 32, and with a step of 1 the request of 77 passes unchanged.
    for (auto s : steps) {
        z->SetQualityStep(s.step);
        z->SetMaxQuality(s.cap);
        EXPECT_EQ(z->QuantizeQuality(s.requested), s.quantised) << s.requested;
    }
    // The setters clamp what they are given: the cap has a floor of 32, the step a floor of 1 and
    // the scale a ceiling of 8.
    z->SetMaxQuality(10);
    EXPECT_EQ(z->MaxQuality(), 32);
    z->SetQualityStep(0);
    EXPECT_EQ(z->QualityStep(), 1);
    z->SetQualityScale(20);
    EXPECT_EQ(z->QualityScale(), 8);
    // With tracking off, the fourfold parent scale below must leave the zoom at 1.
    z->SetTrackScaleChanges(false);
    parent->SetLocalScale({4, 4, 1});
    EXPECT_EQ(z->GetExplicitZoom(), 1.f);
}

TEST_F(ZorvanTextTest, FontThatIsNotDynamicUsesItsSize) {
    // Loaded from an absolute path, so the test depends on this font being installed. The variable
    // keeps the font alive while the label holds a bare pointer to it.
    auto fixed = Font::FromFile("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", false, 24);
    label = ui->AddLabel("label", "固定", {400, 100});
    label->SetFont(fixed.get());
    label->SetFontSize(30);
    auto* z = label->GetNode()->AddComponent<ZorvanText>();
    // The expected 30 is the label's font size, not the 24 the font was loaded with. It is neither
    // multiplied nor rounded to a step, and the threefold scale below does not change it either.
    EXPECT_EQ(z->RenderText()->quality(), 30);
    label->GetNode()->SetLocalScale({3, 3, 1});
    Step(2);
    EXPECT_EQ(z->RenderText()->quality(), 30);
    EXPECT_EQ(z->RenderText()->font(), fixed.get());
}

TEST_F(ZorvanTextTest, OutlineAndShadowAreConvertedToTheChild) {
    label = ui->AddLabel("label", "描边", {400, 100});
    auto* outline = label->GetNode()->AddComponent<Outline>();
    outline->SetEffectColor({1, 0, 0, 1});
    outline->SetEffectDistance({2, -2});
    outline->SetUseGraphicAlpha(false);
    auto* shadow = label->GetNode()->AddComponent<Shadow>();
    shadow->SetEffectColor({0, 0, 0, 0.25f});
    shadow->SetEffectDistance({3, -5});
    // Attached after both effects are configured, so they are converted right away and the child's
    // copies can be read without a frame.
    auto* z = label->GetNode()->AddComponent<ZorvanText>();
    Outline* childOutline = z->RenderOutlineEffect();
    Shadow* childShadow = z->RenderShadowEffect();
    ASSERT_NE(childOutline, nullptr);
    ASSERT_NE(childShadow, nullptr);
    // The cast gives null for a plain shadow, which differs from the outline already found to be
    // non-null. It fails only if both accessors return the same outline object.
    EXPECT_NE(dynamic_cast<Outline*>(childShadow), childOutline);
    EXPECT_TRUE(childOutline->Enabled());
    EXPECT_EQ(childOutline->EffectColor(), Color(1, 0, 0, 1));
    EXPECT_EQ(childOutline->EffectDistance(), Vector2(2, -2));
    EXPECT_FALSE(childOutline->UseGraphicAlpha());
    EXPECT_EQ(childShadow->EffectColor(), Color(0, 0, 0, 0.25f));
    EXPECT_EQ(childShadow->EffectDistance(), Vector2(3, -5));
    EXPECT_TRUE(childShadow->UseGraphicAlpha());
    Step(3);
    // Outline (four copies) then shadow (one copy of all that) on two glyphs.
    EXPECT_EQ(z->RenderText()->GetCanvasRenderer().Vertices().size(), 8u * 5 * 2);

    // Suppression disables the source's own; turning it off brings them back.
    z->SetSuppressNativeEffectsAfterConversion(true);
    EXPECT_FALSE(outline->Enabled());
    EXPECT_FALSE(shadow->Enabled());
    EXPECT_TRUE(childOutline->Enabled()) << "still converted while suppressed";
    z->SetSuppressNativeEffectsAfterConversion(false);
    EXPECT_TRUE(outline->Enabled());
    EXPECT_TRUE(shadow->Enabled());
    z->SetSuppressNativeEffectsAfterConversion(true);
    // Suppression is still switched on here, so the outline returns only because the component was
    // disabled.
    z->SetEnabled(false);
    EXPECT_TRUE(outline->Enabled()) << "disabling the component restores them";
    z->SetEnabled(true);

    // A change on the source effect follows; with conversion off the child's turn off.
    z->SetSuppressNativeEffectsAfterConversion(false);
    shadow->SetEffectDistance({7, -7});
    Step();
    EXPECT_EQ(childShadow->EffectDistance(), Vector2(7, -7));
    // A plain field that notifies nobody, so RefreshNow is called to apply it at once.
    z->convertEffects = false;
    z->RefreshNow();
    EXPECT_FALSE(childOutline->Enabled());
    EXPECT_FALSE(childShadow->Enabled());
}

// While pooled, the child is culled and label edits are not passed on. Leaving the pool uncovers
// the child at once but only requests a synchronisation, so the new text arrives with the next
// frame.
TEST_F(ZorvanTextTest, PoolingSuspendsAndResumesSynchronisation) {
    ZorvanText* z = Make("池");
    Step(2);
    ZorvanTextRenderer* r = z->RenderText();
    z->SetPooled(true);
    EXPECT_TRUE(r->GetCanvasRenderer().Cull());
    label->SetText("停");
    Step(2);
    EXPECT_EQ(r->_text(), "池") << "no synchronisation while pooled";
    z->SetPooled(false);
    EXPECT_FALSE(r->GetCanvasRenderer().Cull());
    EXPECT_TRUE(z->SyncRequested());
    Step();
    EXPECT_EQ(r->_text(), "停");
}

TEST_F(ZorvanTextTest, OneSynchronisationSendsEachDirtyNoticeOnce) {
    ZorvanText* z = Make("批量");
    Step(2);
    ZorvanTextRenderer* r = z->RenderText();
    int vertices = 0, material = 0;
    // Registered after the label has settled, so the notices from building the child are not
    // counted.
    r->DirtyVerticesCallbacks().Add([&] { ++vertices; });
    r->DirtyMaterialCallbacks().Add([&] { ++material; });
    // Four separate changes, two of which need new glyphs or layout, must reach the child as a
    // single vertex notice.
    label->SetText("很多设置");
    label->SetFontStyle(FontStyle::Bold);
    label->SetColor({1, 0, 0, 1});
    label->SetLineSpacing(2);
    Step();
    EXPECT_EQ(vertices, 1);
    EXPECT_LE(material, 1);
    vertices = 0;
    z->RefreshNow();  // nothing changed: no rebuild
    EXPECT_EQ(vertices, 0);
    // The child's own quads are scaled from the raster size to the display size.
    Step();
    const auto& mesh = r->GetCanvasRenderer().Vertices();
    ASSERT_FALSE(mesh.empty());
    float hi = -1e9f, lo = 1e9f;
    for (const UIVertex& v : mesh) hi = std::max(hi, v.position.y), lo = std::min(lo, v.position.y);
    // At font size 30 the glyphs are rasterised at 96, so quads left at raster size would be
    // taller than 60. The lower bound of 25 catches quads that were shrunk too far.
    EXPECT_LT(hi - lo, 60.f);
    EXPECT_GT(hi - lo, 25.f);
}

// The drawing child is an ordinary child node, so copying the label can bring one along. The
// copied component must adopt it, since creating another would draw the text twice.
TEST_F(ZorvanTextTest, ACopiedLabelTakesOverTheCopiedChild) {
    ZorvanText* z = Make("模板");
    label->GetNode()->AddComponent<Outline>();
    Step(2);
    Node* copy = Instantiate(*label->GetNode(), ui->Root());
    Step(2);
    int children = 0;
    // Counts by name, because a second drawing child would carry the same name as the adopted one.
    for (int i = 0; i < copy->ChildCount(); ++i) children += copy->Child(i)->Name() == ZorvanText::RenderNodeName;
    EXPECT_EQ(children, 1) << "the text is drawn once";
    auto* copied = copy->GetComponent<ZorvanText>();
    ASSERT_NE(copied->RenderText(), nullptr);
    EXPECT_EQ(copied->RenderNode()->Parent(), copy);
    EXPECT_NE(copied->RenderText(), z->RenderText());
    // Changing only the copy proves that the two components write to separate children and that
    // the copy is tied to its own label.
    copy->GetComponent<Text>()->SetText("副本");
    Step(2);
    EXPECT_EQ(copied->RenderText()->_text(), "副本");
    EXPECT_EQ(z->RenderText()->_text(), "模板");
    EXPECT_EQ(copy->GetComponent<Text>()->GetCanvasRenderer().GetAlpha(), 0.f) << "the copy hides its own label";
}
