/*
 * Turns a pixel-by-pixel comparison of two pictures into a gtest result. MatchesReference drives
 * it: it rewrites or reads the reference, checks the sizes, lets ComparePictures count the
 * differing pixels and weighs that count against the allowed share. The failure paths write their
 * images before the result is returned, because the message has to name the paths.
 */
#include "tests/support/picture/PictureCompare.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/ui/PngFile.h"

namespace zorvan::test {

namespace fs = std::filesystem;
using engine::Color32;
using engine::RasterImage;

namespace {

// Alpha counts like a colour: {10, 20, 30, 255} against {10, 20, 30, 250} gives 5.
int ChannelDifference(Color32 a, Color32 b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
}

// Needs the exact text "1"; unset, empty or "true" all mean no.
bool UpdateRequested() {
    const char* value = std::getenv("ZORVAN_UPDATE_PICTURES");
    return value && std::string(value) == "1";
}

// A folder that outlives the test, so the files named in the message can be opened.
fs::path FailureFolder() {
    // mkdtemp replaces the six X in place, so it needs this writable string, which then holds the
    // real path.
    std::string pattern = (fs::temp_directory_path() / "zorvan-pictures-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    return pattern;
}

// Reads both pictures at the same coordinates, so the sizes must already be known to match. The
// test is the same strict one as in ComparePictures, so the red pixels are exactly the counted
// ones.
RasterImage DifferenceImage(const RasterImage& actual, const RasterImage& expected, int tolerance) {
    RasterImage diff(actual.Width(), actual.Height());
    for (int row = 0; row < actual.Height(); ++row)
        for (int x = 0; x < actual.Width(); ++x) {
            const Color32 a = actual.At(x, row);
            const int d = ChannelDifference(a, expected.At(x, row));
            if (d > tolerance) {
                diff.Set(x, row, {255, 0, 0, 255});
            } else {
                // The sum of three channels runs from 0 to 765, so the grey runs from 128 for
                // black to 191 for white and stays apart from the red.
                const auto grey = static_cast<uint8_t>(128 + (a.r + a.g + a.b) / 12);
                diff.Set(x, row, {grey, grey, grey, 255});
            }
        }
    return diff;
}

}  // namespace

PictureDifference ComparePictures(const RasterImage& actual, const RasterImage& expected, int channelTolerance) {
    if (actual.Width() != expected.Width() || actual.Height() != expected.Height())
        throw std::invalid_argument("pictures of different sizes");
    PictureDifference result;
    for (int row = 0; row < actual.Height(); ++row)
        for (int x = 0; x < actual.Width(); ++x) {
            const int d = ChannelDifference(actual.At(x, row), expected.At(x, row));
            if (d > channelTolerance) ++result.differing;
            // Rebuilding the struct carries the count along, already raised for this pixel. Being
            // strict, it keeps the first of equal maxima: differences 3, 9, 9 with tolerance 8
            // give 2 differing, largest 9 at the second pixel.
            if (d > result.largest) result = {result.differing, d, x, row};
        }
    return result;
}

::testing::AssertionResult MatchesReference(const RasterImage& actual, const fs::path& reference,
                                            PictureTolerance tolerance) {
    // Comes before the read, so a reference that does not exist yet can be created.
    if (UpdateRequested()) {
        fs::create_directories(reference.parent_path());
        engine::PngFile::Write(actual, reference);
        return ::testing::AssertionSuccess() << "reference " << reference.string() << " rewritten";
    }
    const std::string stem = reference.stem().string();
    // Returns the folder so a difference image can go beside the actual one; calling it twice
    // would make two folders.
    auto keepActual = [&](std::ostream& message) {
        const fs::path folder = FailureFolder();
        engine::PngFile::Write(actual, folder / (stem + ".actual.png"));
        message << "; actual: " << (folder / (stem + ".actual.png")).string();
        return folder;
    };
    std::ostringstream message;
    RasterImage expected;
    try {
        expected = engine::PngFile::Read(reference);
    } catch (const std::exception& e) {
        message << e.what() << " (run with ZORVAN_UPDATE_PICTURES=1 to write it)";
        keepActual(message);
        return ::testing::AssertionFailure() << message.str();
    }
    // ComparePictures would throw here; checking first gives a failure with both sizes and the
    // picture kept.
    if (expected.Width() != actual.Width() || expected.Height() != actual.Height()) {
        message << "picture is " << actual.Width() << "x" << actual.Height() << ", reference " << reference.string()
                << " is " << expected.Width() << "x" << expected.Height();
        keepActual(message);
        return ::testing::AssertionFailure() << message.str();
    }
    const PictureDifference d = ComparePictures(actual, expected, tolerance.channel);
    const int total = actual.Width() * actual.Height();
    // A 200x100 picture has 20000 pixels, so a share of 0.002 lets 40 differ and fails at 41.
    if (d.differing <= tolerance.share * total) return ::testing::AssertionSuccess();
    message << "picture differs from " << reference.string() << ": " << d.differing << " of " << total
            << " pixels differ by more than " << tolerance.channel << " in a channel (largest " << d.largest
            << " at x " << d.largestX << ", row " << d.largestRow << " from the top)";
    const fs::path folder = keepActual(message);
    engine::PngFile::Write(DifferenceImage(actual, expected, tolerance.channel), folder / (stem + ".diff.png"));
    message << ", difference: " << (folder / (stem + ".diff.png")).string();
    return ::testing::AssertionFailure() << message.str();
}

}  // namespace zorvan::test
