/*
 * Checks that pictures survive being written to and read from PNG files, that damaged files and
 * impossible sizes are refused, and that the picture comparison used by other tests passes and
 * fails where it should. Small computed gradients serve as input, and the files go into a
 * temporary folder for each test. The comparison test also reads the failure message to find the
 * pictures it names and opens them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/ui/PngFile.h"
#include "tests/support/TempDir.h"
#include "tests/support/picture/PictureCompare.h"

using namespace zorvan::engine;

namespace {

// Red depends on the column, green on the row and alpha on the column, so swapped axes or a lost
// alpha channel change the pixels. Values wrap at 256: column 7 gives 280, stored as 24. Both
// sides must be at least 1, since RasterImage refuses 0.
RasterImage Gradient(int w, int h) {
    RasterImage image(w, h);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x)
            image.Set(x, row, {static_cast<uint8_t>(x * 40), static_cast<uint8_t>(row * 60), 200, static_cast<uint8_t>(255 - x)});
    return image;
}

}  // namespace

TEST(PngFileTest, WrittenPicturesReadBackExactly) {
    zorvan::test::TempDir dir;
    // Unequal sides make an exchange of width and height visible.
    const RasterImage image = Gradient(5, 3);
    PngFile::Write(image, dir / "g.png");
    const RasterImage back = PngFile::Read(dir / "g.png");
    // The sizes are asserted first because std::equal reads as many pixels from back as image has,
    // and a smaller picture would be read past its end.
    ASSERT_EQ(back.Width(), 5);
    ASSERT_EQ(back.Height(), 3);
    EXPECT_TRUE(std::equal(image.Pixels().begin(), image.Pixels().end(), back.Pixels().begin()));
}

TEST(PngFileTest, BadFilesAreRefusedNamingTheFile) {
    zorvan::test::TempDir dir;
    PngFile::Write(Gradient(6, 6), dir / "whole.png");
    const std::string whole = dir.Read("whole.png");
    // The broken files are cut from a valid one. Its first 8 bytes are just the PNG signature, so
    // that case passes a signature check and must fail on the absent data.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty.png", ""},
        {"text.png", "not a picture at all"},
        {"truncated.png", whole.substr(0, whole.size() / 2)},
        {"header-only.png", whole.substr(0, 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.Write(c.name, c.bytes);
        // The try block is used instead of EXPECT_THROW because the message must also contain the
        // file name. A failure here does not stop the loop, so the remaining cases still run.
        try {
            PngFile::Read(path);
            ADD_FAILURE() << "read without an error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(PngFile::Read(dir / "missing.png"), std::runtime_error);
    // Write does not create missing folders. A default-constructed picture may exist but cannot be
    // written, whereas giving a zero side explicitly is refused in the constructor.
    EXPECT_THROW(PngFile::Write(Gradient(2, 2), dir / "no-such-folder" / "x.png"), std::runtime_error);
    EXPECT_THROW(PngFile::Write(RasterImage{}, dir / "empty-picture.png"), std::runtime_error);
    EXPECT_THROW(RasterImage(0, 4), std::invalid_argument);
    EXPECT_THROW(RasterImage(4, RasterImage::MaxSide + 1), std::invalid_argument);
}

TEST(PictureCompareTest, SmallDifferencesPassAndLargeOnesNameTheirImages) {
    if (std::getenv("ZORVAN_UPDATE_PICTURES")) GTEST_SKIP() << "references are being rewritten";
    zorvan::test::TempDir dir;
    const RasterImage reference = Gradient(10, 10);
    PngFile::Write(reference, dir / "ref.png");

    RasterImage close = reference;
    // One changed pixel of 100 is a share of 1 %, below the allowed 2 %. The row altered next goes
    // from blue 200 to 206, within the tolerance of 8, so its ten pixels do not count.
    close.Set(3, 3, {0, 0, 0, 0});  // one pixel in a hundred, within a 2 % share
    for (int x = 0; x < 10; ++x) {
        Color32 c = close.At(x, 5);
        c.b = static_cast<uint8_t>(c.b + 6);  // within the channel tolerance
        close.Set(x, 5, c);
    }
    EXPECT_TRUE(zorvan::test::MatchesReference(close, dir / "ref.png", {8, 0.02}));

    RasterImage far = reference;
    // The whole row is far from the gradient, so 10 % of the pixels differ.
    for (int x = 0; x < 10; ++x) far.Set(x, 7, {255, 0, 255, 255});
    const ::testing::AssertionResult result = zorvan::test::MatchesReference(far, dir / "ref.png", {8, 0.02});
    ASSERT_FALSE(result);
    const std::string message = result.message();
    EXPECT_NE(message.find("10 of 100 pixels"), std::string::npos) << message;
    const size_t actualAt = message.find("actual: "), diffAt = message.find("difference: ");
    ASSERT_NE(actualAt, std::string::npos) << message;
    ASSERT_NE(diffAt, std::string::npos) << message;
    // The offsets 8 and 12 are the lengths of "actual: " and "difference: ". The first path ends
    // at the next comma and the second at the end of the message, so a comma in the folder name
    // would break this.
    const std::string actualPath = message.substr(actualAt + 8, message.find(',', actualAt) - actualAt - 8);
    const std::string diffPath = message.substr(diffAt + 12);
    const RasterImage diff = PngFile::Read(diffPath);
    // Pixels that differ are painted red in the difference picture; row 6 matched and is not.
    EXPECT_EQ(diff.At(4, 7), Color32(255, 0, 0, 255));
    EXPECT_NE(diff.At(4, 6), Color32(255, 0, 0, 255));
    const RasterImage written = PngFile::Read(actualPath);
    EXPECT_EQ(written.At(4, 7), Color32(255, 0, 255, 255));
    // The comparison leaves its pictures on disk, so their folder is removed here, after both have
    // been read.
    std::filesystem::remove_all(std::filesystem::path(actualPath).parent_path());

    // Pictures of different size fail with the size in the message. Here the actual path is taken
    // up to the end of the text.
    const auto sized = zorvan::test::MatchesReference(Gradient(4, 4), dir / "ref.png");
    EXPECT_FALSE(sized);
    EXPECT_NE(std::string(sized.message()).find("is 4x4"), std::string::npos) << sized.message();
    std::filesystem::remove_all(std::filesystem::path(
        std::string(sized.message()).substr(std::string(sized.message()).find("actual: ") + 8)).parent_path());
}
