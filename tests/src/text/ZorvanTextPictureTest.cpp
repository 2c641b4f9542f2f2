// Pictures of labels drawn through ZorvanText: what it draws in place of its source label,
// and the point of it, edges that stay sharp when the label is scaled up.
#include <gtest/gtest.h>

#include "engine/core/Instantiate.h"
#include "engine/ui/Screen.h"
#include "engine/ui/UiRaster.h"
#include "src/text/ZorvanText.h"
#include "tests/src/text/SharpTextFixture.h"
#include "tests/support/picture/PictureCompare.h"
#include "tests/support/picture/PictureMeasure.h"

using namespace zorvan;
using namespace zorvan::engine;
using zorvan::test::BoundsOf;
using zorvan::test::PixelBounds;

namespace {

const Color32 Black{0, 0, 0, 255};

bool IsInk(Color32 c) { return c.r > 128; }

class ZorvanTextPictureTest : public zorvan::test::SharpTextFixture {
protected:
    RasterImage Render(int width, int height) {
        Step();
        UiRaster raster(width, height);
        raster.Clear(Black);
        raster.DrawScenes();
        return raster.Picture();
    }
};

}  // namespace

TEST_F(ZorvanTextPictureTest, LabelIsDrawnByTheChildInsteadOfTheSource) {
    Screen::SetResolution(160, 48);
    Text* label = ui->AddLabel("label", "高清文字 Sharp", {160, 48});
    label->SetFontSize(22);
    label->SetAlignment(TextAnchor::MiddleCenter);
    label->GetNode()->AddComponent<ZorvanText>();
    Step(2);
    const RasterImage picture = Render(160, 48);
    EXPECT_TRUE(zorvan::test::MatchesReference(picture, "pictures/zorvan-text.png"));
    EXPECT_TRUE(label->GetCanvasRenderer().Vertices().empty()) << "the hidden source draws nothing";
    EXPECT_GT(BoundsOf(picture, IsInk).count, 150);
}

TEST_F(ZorvanTextPictureTest, ScaledUpLabelKeepsSharpEdgesOnlyThroughZorvanText) {
    constexpr int Side = 256, FontSize = 24;
    Screen::SetResolution(Side, Side);
    // The median width of the left edge of an "I"'s stem, drawn at the given scale of its
    // parent, plain or through ZorvanText (qualityScale 0: its default).
    const auto edgeWidth = [&](float scale, bool zorvanText, int qualityScale) {
        ZorvanTextRenderer::ResetSharedState();
        Node* parent = ui->AddNode("parent", {60, 60});
        Text* label = ui->AddLabel("label", "I", {60, 60}, {}, parent);
        label->SetFontSize(FontSize);
        label->SetAlignment(TextAnchor::MiddleCenter);
        if (zorvanText) {
            // Set up before it first runs, so its first raster size is already that scale's.
            label->GetNode()->SetActive(false);
            auto* z = label->GetNode()->AddComponent<ZorvanText>();
            if (qualityScale) z->SetQualityScale(qualityScale);
            label->GetNode()->SetActive(true);
        }
        // Scaled once the label has measured itself unscaled, as a screen would scale it.
        Step(2);
        parent->SetLocalScale({scale, scale, 1});
        Step(2);
        const RasterImage picture = Render(Side, Side);
        const PixelBounds ink = BoundsOf(picture, IsInk);
        parent->SetParent(nullptr);
        Destroy(parent);
        Step();
        EXPECT_GT(ink.bottom - ink.top, static_cast<int>(FontSize * scale * 0.5f)) << "the stem is drawn";
        const int quarter = (ink.bottom - ink.top) / 4;
        const auto widths = zorvan::test::RisingEdgeWidths(picture, ink.top + quarter, ink.bottom - quarter);
        EXPECT_GE(widths.size(), static_cast<size_t>(quarter)) << "every middle row has an edge";
        return zorvan::test::Median(widths);
    };

    const double plain = edgeWidth(1, false, 0);
    const double plain4 = edgeWidth(4, false, 0);
    const double sharp = edgeWidth(1, true, 0);
    const double sharp4 = edgeWidth(4, true, 0);
    // At quality scale 1 the raster is the font size until the scale raises it, so a
    // renderer that stops following the scale draws exactly as blurred as the plain label.
    const double exact4 = edgeWidth(4, true, 1);
    RecordProperty("edge_plain_1x", std::to_string(plain));
    RecordProperty("edge_plain_4x", std::to_string(plain4));
    RecordProperty("edge_zorvan_1x", std::to_string(sharp));
    RecordProperty("edge_zorvan_4x", std::to_string(sharp4));
    RecordProperty("edge_zorvan_quality1_4x", std::to_string(exact4));

    // A hard edge crosses at most one partly covered pixel: under 1.6 pixels by this measure.
    EXPECT_LT(plain, 1.8);
    EXPECT_LT(sharp, 1.8);
    EXPECT_GT(plain4, plain + 2) << "the plain label's glyphs are stretched four times";
    EXPECT_LT(sharp4, plain + 1) << "rasterised at the scaled size";
    EXPECT_LT(exact4, plain + 1) << "rasterised at the scaled size";
    EXPECT_LT(exact4 * 2, plain4);
}
