#pragma once
// Measurements on rendered pictures, for tests that check what a picture shows rather than
// only that it still matches a reference: where pixels of a kind are, and how wide the edges
// of light ink on a dark background are.
#include <functional>
#include <vector>

#include "engine/ui/RasterImage.h"

namespace zorvan::test {

// Inclusive bounds of the matching pixels, rows counted from the top; count 0 when none match.
struct PixelBounds {
    int left = 0, top = 0, right = -1, bottom = -1;
    int count = 0;
};
PixelBounds BoundsOf(const engine::RasterImage& picture, const std::function<bool(engine::Color32)>& matches);

// For each row in [rowBegin, rowEnd): the width in pixels of the first rising edge from the
// left, from where coverage crosses 10 % to where it then crosses 90 %, both interpolated
// between pixel centres. Coverage is the brightest colour channel over 255, so the picture
// should be light ink on black. Rows without a full rise are left out. A hard edge measures
// between 1 and 2 pixels; a glyph stretched n times measures about n times its unstretched width.
std::vector<double> RisingEdgeWidths(const engine::RasterImage& picture, int rowBegin, int rowEnd);

// The middle value (the mean of the two middle ones for an even count); NaN when empty.
double Median(std::vector<double> values);

}  // namespace zorvan::test
