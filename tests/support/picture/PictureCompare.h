#pragma once
// Compares a rendered picture with a stored reference PNG, tolerantly: a pixel differs when
// one of its channels is off by more than a few levels, and the pictures match while only a
// small share of pixels differ. So a change in font hinting or rounding reads as a named
// failure with images to look at, never as a flake.
//
// On a mismatch the actual picture and a difference image (differing pixels red, the rest a
// faded copy of the actual one) are written to a fresh folder under the system temporary
// folder and named in the message. With ZORVAN_UPDATE_PICTURES=1 in the environment the
// actual picture is written over the reference instead, which is how references are made:
// look at each one before committing it.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/ui/RasterImage.h"

namespace zorvan::test {

struct PictureTolerance {
    int channel = 8;        // largest difference in any channel that still counts as equal
    double share = 0.002;   // largest share of differing pixels for a match
};

struct PictureDifference {
    int differing = 0;      // pixels beyond the channel tolerance
    int largest = 0;        // largest channel difference seen
    int largestX = 0, largestRow = 0;
};

// Throws std::invalid_argument for pictures of different sizes.
PictureDifference ComparePictures(const engine::RasterImage& actual, const engine::RasterImage& expected,
                                  int channelTolerance);

::testing::AssertionResult MatchesReference(const engine::RasterImage& actual,
                                            const std::filesystem::path& reference, PictureTolerance tolerance = {});

}  // namespace zorvan::test
