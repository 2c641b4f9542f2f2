/*
 * Checks a texture's pixel storage on its own, without starting the engine. Pixels are written and
 * read by column and row and compared with the raw bytes, which fixes the layout: rows follow one
 * another from row 0, the bottom one.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "engine/render2d/Texture2D.h"

using namespace zorvan::engine;

TEST(Texture2DTest, PixelsRoundTripInBothFormatsBottomRowFirst) {
    Texture2D rgba(3, 2, "rgba");
    rgba.SetPixel32(2, 1, {10, 20, 30, 40});
    EXPECT_EQ(rgba.GetPixel32(2, 1), Color32(10, 20, 30, 40));
    EXPECT_EQ(rgba.GetPixel32(0, 0), Color32(0, 0, 0, 0));
    // Row 1 of a texture 3 wide, column 2, is pixel 5; at 4 bytes each, its alpha is byte 5 * 4 +
    // 3 = 23, the last one.
    EXPECT_EQ(rgba.Data()[(1 * 3 + 2) * 4 + 3], 40);
    auto all = rgba.GetPixels32();
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[5], Color32(10, 20, 30, 40));

    Texture2D alpha(2, 2, "a", TextureFormat::Alpha8);
    alpha.SetPixel32(1, 0, {1, 2, 3, 200});
    // This format stores alpha alone, so the colour written is dropped and reads back as white.
    EXPECT_EQ(alpha.GetPixel32(1, 0), Color32(255, 255, 255, 200));
    EXPECT_EQ(alpha.Data().size(), 4u);
    EXPECT_EQ(alpha.Data()[1], 200);
}

TEST(Texture2DTest, BadAccessIsRefusedClearly) {
    Texture2D t(2, 2, "t");
    // Each pair is one step past a different side.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 2}}) {
        EXPECT_THROW(t.GetPixel32(x, y), std::out_of_range) << x << "," << y;
        EXPECT_THROW(t.SetPixel32(x, y, {}), std::out_of_range) << x << "," << y;
    }
    std::vector<Color32> three(3);
    EXPECT_THROW(t.SetPixels32(three), std::invalid_argument);
    t.SetReadable(false);
    // The position is valid here, so the different exception type comes from the texture being
    // unreadable.
    EXPECT_THROW(t.GetPixel32(0, 0), std::logic_error);
    EXPECT_THROW(t.GetPixels32(), std::logic_error);
}

TEST(Texture2DTest, ApplyBumpsTheRevisionAndResizeClears) {
    Texture2D t(2, 2, "t");
    t.SetPixel32(0, 0, {1, 1, 1, 1});
    // Taken after the pixel write, so the difference measures Apply alone.
    uint64_t r = t.Revision();
    t.Apply();
    EXPECT_EQ(t.Revision(), r + 1);
    // 4 by 1 needs as many pixels as 2 by 2, so the old ones would fit, yet they must still be
    // cleared.
    t.Resize(4, 1);
    EXPECT_EQ(t.Width(), 4);
    EXPECT_EQ(t.Height(), 1);
    EXPECT_EQ(t.GetPixel32(0, 0), Color32(0, 0, 0, 0));
    EXPECT_THROW(t.Resize(0, 1), std::invalid_argument);
}
