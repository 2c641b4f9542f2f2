/*
 * Reduces pictures to a few numbers by scanning them row by row. RisingEdgeWidths finds two
 * coverage crossings per row and collects their distances, a list that Median can then condense to
 * one value.
 */
#include "tests/support/picture/PictureMeasure.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zorvan::test {

using engine::Color32;
using engine::RasterImage;

PixelBounds BoundsOf(const RasterImage& picture, const std::function<bool(Color32)>& matches) {
    PixelBounds bounds;
    for (int row = 0; row < picture.Height(); ++row)
        for (int x = 0; x < picture.Width(); ++x) {
            if (!matches(picture.At(x, row))) continue;
            // The first match replaces the empty bounds outright; otherwise their left and top of
            // 0 would win every min below.
            if (bounds.count++ == 0) {
                bounds = {x, row, x, row, 1};
                continue;
            }
            bounds.left = std::min(bounds.left, x);
            bounds.right = std::max(bounds.right, x);
            bounds.top = std::min(bounds.top, row);
            bounds.bottom = std::max(bounds.bottom, row);
        }
    return bounds;
}

namespace {

double Coverage(Color32 c) { return std::max({c.r, c.g, c.b}) / 255.0; }

// Where coverage first reaches level at or after column from, interpolated from the column
// before; -1 when it never does.
double Crossing(const RasterImage& picture, int row, int from, double level) {
    // Starts at column 1 at the earliest because each step looks at its left neighbour. A row that
    // is bright from column 0 has no crossing until it has dropped below the level.
    for (int x = std::max(from, 1); x < picture.Width(); ++x) {
        const double before = Coverage(picture.At(x - 1, row)), at = Coverage(picture.At(x, row));
        if (at >= level && before < level) return x - 1 + (level - before) / (at - before);
    }
    return -1;
}

}  // namespace

std::vector<double> RisingEdgeWidths(const RasterImage& picture, int rowBegin, int rowEnd) {
    std::vector<double> widths;
    rowBegin = std::max(rowBegin, 0);
    rowEnd = std::min(rowEnd, picture.Height());
    for (int row = rowBegin; row < rowEnd; ++row) {
        const double low = Crossing(picture, row, 0, 0.1);
        if (low < 0) continue;
        // Starts at the column that ended the first crossing, since one step may pass both levels.
        // Coverages of about 0, 0.5 and 1 in columns 4 to 6 give low 4.2, high 5.8 and a width of
        // 1.6.
        const double high = Crossing(picture, row, static_cast<int>(low) + 1, 0.9);
        // Also drops the row when the second search returned -1.
        if (high >= low) widths.push_back(high - low);
    }
    return widths;
}

double Median(std::vector<double> values) {
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    const size_t mid = values.size() / 2;
    // A partial sort is enough: whatever lands before mid is no larger than it, so the largest of
    // that part is the lower middle value. {4, 1, 3, 2} gives upper 3, lower 2 and a median of
    // 2.5. The reordering touches only the by-value copy.
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid), values.end());
    if (values.size() % 2) return values[mid];
    const double upper = values[mid];
    return (upper + *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid))) / 2;
}

}  // namespace zorvan::test
