/*
 * Keeps a picture in one flat row-major array: the constructor checks the sides and sizes it, and
 * single-pixel reads and writes share one checked index computation.
 */
#include "engine/ui/RasterImage.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace zorvan::engine {

RasterImage::RasterImage(int width_, int height_) : width(width_), height(height_) {
    if (width < 1 || height < 1 || width > MaxSide || height > MaxSide)
        throw std::invalid_argument("RasterImage: sides must lie in [1, " + std::to_string(MaxSide) + "], not " +
                                    std::to_string(width) + "x" + std::to_string(height));
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), Color32{});
}

// A default-constructed picture has zero sides, so every coordinate throws there instead of
// indexing an empty vector.
size_t RasterImage::IndexOf(int x, int row) const {
    if (x < 0 || row < 0 || x >= width || row >= height)
        throw std::out_of_range("RasterImage: pixel (" + std::to_string(x) + ", " + std::to_string(row) +
                                ") outside " + std::to_string(width) + "x" + std::to_string(height));
    // In a picture 4 pixels wide, x 1 in row 2 is element 2 * 4 + 1 = 9.
    return static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x);
}

Color32 RasterImage::At(int x, int row) const { return pixels[IndexOf(x, row)]; }

void RasterImage::Set(int x, int row, Color32 c) { pixels[IndexOf(x, row)] = c; }

void RasterImage::Fill(Color32 c) { std::fill(pixels.begin(), pixels.end(), c); }

}  // namespace zorvan::engine
