// `zorvan snapshot`, run as `make demo` runs it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/ui/PngFile.h"
#include "tests/support/TempDir.h"
#include "tests/tools/zorvan/CliProcess.h"

using ::testing::HasSubstr;
using zorvan::engine::Color32;
using zorvan::engine::RasterImage;
using zorvan::test::CliProcess;
using zorvan::test::TempDir;

namespace {

// The boot screen's layout: its background, and the bar (720 x 40 at 200 pixels below the
// centre of a 1080 x 1920 screen) with its track and its fill.
const Color32 Background{31, 41, 56, 255};
const Color32 Track{51, 51, 51, 255};
const Color32 Fill{224, 161, 48, 255};
// The bar is centred: (1080 - 720) / 2 = 180 on the left and 180 + 720 = 900 on the right. Its row
// is 1920 / 2 + 200 = 1160. BarRight is one past the end, so 899 is the bar's last column and 900
// is background again.
constexpr int BarLeft = 180, BarRight = 900, BarRow = 1160;

TEST(SnapshotCommand, BootScreenShowsItsBarPartWay) {
    TempDir dir;
    std::string out, err;
    // The shots folder is not made here, so the command has to create it.
    const auto file = dir / "shots" / "boot.png";
    ASSERT_EQ(CliProcess::Run({"snapshot", "--scene", "boot", "--size", "1080x1920", "--at", "0.3", "--out",
                               file.string()},
                              &out, &err),
              0)
        << err;
    EXPECT_THAT(out, HasSubstr(file.string()));
    const RasterImage picture = zorvan::engine::PngFile::Read(file);
    ASSERT_EQ(picture.Width(), 1080);
    ASSERT_EQ(picture.Height(), 1920);
    EXPECT_EQ(picture.At(540, 100), Background);
    EXPECT_EQ(picture.At(BarLeft - 1, BarRow), Background);
    EXPECT_EQ(picture.At(BarRight, BarRow), Background);
    // Along the bar: fill from the left, then the track, nothing else.
    int fill = 0;
    while (fill < BarRight - BarLeft && picture.At(BarLeft + fill, BarRow) == Fill) ++fill;
    // The loop above stops at the first pixel that is not fill. From there on each pixel must be
    // exactly the track's colour, so a gap or a blended edge fails with its column.
    for (int x = BarLeft + fill; x < BarRight; ++x) ASSERT_EQ(picture.At(x, BarRow), Track) << x;
    EXPECT_GT(fill, 0) << "the bar has not moved into the download";
    EXPECT_LT(fill, BarRight - BarLeft) << "the download is paced to last seconds";
}

TEST(SnapshotCommand, DemoGameAtTheChosenSize) {
    TempDir dir;
    std::string out, err;
    const auto file = dir / "game.png";
    ASSERT_EQ(CliProcess::Run({"snapshot", "--scene", "demo", "--size", "270x480", "--at", "0.2", "--out", file.string()},
                              &out, &err),
              0)
        << err;
    // The bracket is left open, so the command may print more after the size.
    EXPECT_THAT(out, HasSubstr("the demo game at 0.2 s (270x480"));
    const RasterImage picture = zorvan::engine::PngFile::Read(file);
    EXPECT_EQ(picture.Width(), 270);
    EXPECT_EQ(picture.Height(), 480);
}

TEST(SnapshotCommand, BadOptionsFailWithAMessage) {
    TempDir dir;
    const std::string file = (dir / "x.png").string();
    // Each case pairs a command line with a piece of text that its failure must show, such as the
    // option at fault.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"snapshot", "--out", file, "--size", "0x100"}, "--size 0x100"},
        {{"snapshot", "--out", file, "--size", "100x100x3"}, "WIDTHxHEIGHT"},
        {{"snapshot", "--out", file, "--scene", "menu"}, "menu"},
        {{"snapshot", "--out", file, "--at", "-1"}, "--at"},
        {{"snapshot", "--scene", "demo"}, "--out is required"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        std::string out, err;
        EXPECT_NE(CliProcess::Run(c.args, &out, &err), 0);
        // The two streams are joined, so the message may come on either of them.
        EXPECT_THAT(err + out, HasSubstr(c.message));
    }
    // One check after the loop is enough, since the cases with --out share this path and the last
    // case names no file at all.
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
