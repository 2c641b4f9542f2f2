// Pictures of labels drawn by the UI raster: real glyphs from the built-in font, and the
// outline and drop-shadow effects as the offset copies they add.
#include <gtest/gtest.h>

#include "engine/ui/Outline.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRaster.h"
#include "tests/support/picture/PictureCompare.h"
#include "tests/support/picture/PictureMeasure.h"
#include "tests/support/ui/CanvasFixture.h"

using namespace zorvan::engine;
using zorvan::test::BoundsOf;
using zorvan::test::MatchesReference;
using zorvan::test::PixelBounds;

namespace {

// The screen, the label and the raster share this size, so a distance in the canvas is the same
// number of pixels in the picture.
constexpr int Width = 160, Height = 72;
const Color32 Black{0, 0, 0, 255};

// The gap between 80 and 160 leaves blended edge pixels out: (200, 120, 120), white running into
// red, counts as neither white nor red.
bool IsWhite(Color32 c) { return c.r > 160 && c.g > 160 && c.b > 160; }
bool IsRed(Color32 c) { return c.r > 160 && c.g < 80 && c.b < 80; }
bool IsBlue(Color32 c) { return c.b > 160 && c.r < 80 && c.g < 80; }

class TextPictureTest : public zorvan::test::CanvasFixture {
protected:
    void SetUp() override {
        CanvasFixture::SetUp();
        Screen::SetResolution(Width, Height);
    }

    Text* AddLabel(const std::string& text, int fontSize) {
        Text* label = ui->AddLabel("label", text, {Width, Height});
        label->SetFontSize(fontSize);
        label->SetAlignment(TextAnchor::MiddleCenter);
        return label;
    }

    // Steps a frame first so that changes to the text or its effects reach the meshes before they
    // are drawn. Each call starts with a new black raster, so one test can compare several
    // pictures.
    RasterImage Render() {
        Step();
        UiRaster raster(Width, Height);
        raster.Clear(Black);
        raster.DrawScenes();
        return raster.Picture();
    }
};

// Compares the four edges within slack pixels and leaves the pixel count out.
void ExpectBounds(const PixelBounds& actual, const PixelBounds& expected, int slack) {
    EXPECT_NEAR(actual.left, expected.left, slack);
    EXPECT_NEAR(actual.right, expected.right, slack);
    EXPECT_NEAR(actual.top, expected.top, slack);
    EXPECT_NEAR(actual.bottom, expected.bottom, slack);
}

}  // namespace

TEST_F(TextPictureTest, BuiltinFontDrawsALatinAndAChineseLine) {
    AddLabel("Zorvan 1.0 ok\n正在检查更新", 20);
    const RasterImage picture = Render();
    EXPECT_TRUE(MatchesReference(picture, "pictures/text-latin-chinese.png"));
    // Two lines of ink, one above the middle and one below it, within the label.
    const PixelBounds ink = BoundsOf(picture, IsWhite);
    // Without enough ink the bounds below would say nothing about the lines.
    ASSERT_GT(ink.count, 200);
    // The middle row is 36, so ink must begin above row 28 and reach below row 44.
    EXPECT_LT(ink.top, Height / 2 - 8);
    EXPECT_GT(ink.bottom, Height / 2 + 8);
    int middleRowInk = 0;
    for (int x = 0; x < Width; ++x) middleRowInk += IsWhite(picture.At(x, Height / 2));
    EXPECT_EQ(middleRowInk, 0) << "a gap between the lines";
}

TEST_F(TextPictureTest, OutlineDrawsCopiesOnEverySideAndShadowOneCopyBelowRight) {
    Text* label = AddLabel("描边 Ab", 28);
    // Measured before any effect is added, as the base for both comparisons below.
    const PixelBounds text = BoundsOf(Render(), IsWhite);
    ASSERT_GT(text.count, 100);

    auto* outline = label->GetNode()->AddComponent<Outline>();
    outline->SetEffectColor({1, 0, 0, 1});
    outline->SetEffectDistance({2, 2});
    const RasterImage outlined = Render();
    EXPECT_TRUE(MatchesReference(outlined, "pictures/text-outline.png"));
    // No slack here: the copies lie beneath the text and must not change its white pixels.
    ExpectBounds(BoundsOf(outlined, IsWhite), text, 0);
    // The copies reach 2 pixels out on every side. The slack of 1 allows for partly covered edge
    // pixels that change class where copies overlap.
    ExpectBounds(BoundsOf(outlined, IsRed), {text.left - 2, text.top - 2, text.right + 2, text.bottom + 2}, 1);
    // Switched off so that the next picture holds the shadow's copy alone.
    outline->SetEnabled(false);

    // The shadow goes 4 right and 4 down (y is up in the canvas, rows count down).
    auto* shadow = label->GetNode()->AddComponent<Shadow>();
    shadow->SetEffectColor({0, 0, 1, 1});
    shadow->SetEffectDistance({4, -4});
    const RasterImage shadowed = Render();
    EXPECT_TRUE(MatchesReference(shadowed, "pictures/text-shadow.png"));
    ExpectBounds(BoundsOf(shadowed, IsWhite), text, 0);
    ExpectBounds(BoundsOf(shadowed, IsBlue), {text.left + 4, text.top + 4, text.right + 4, text.bottom + 4}, 1);
}
