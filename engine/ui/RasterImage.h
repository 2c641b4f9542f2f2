#pragma once
// An RGBA picture with straight alpha, stored top row first as image files keep it. Row 0 is
// the top of the screen, while UI positions have y growing upwards.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/Color.h"

namespace zorvan::engine {

class RasterImage {
public:
    // Sides beyond this are refused: a picture of the largest phone screens fits many times.
    static constexpr int MaxSide = 16384;

    RasterImage() = default;
    // Throws std::invalid_argument unless both sides lie in [1, MaxSide]. Starts transparent.
    RasterImage(int width, int height);

    int Width() const { return width; }
    int Height() const { return height; }
    bool Empty() const { return pixels.empty(); }

    // Out-of-range coordinates throw std::out_of_range.
    Color32 At(int x, int row) const;
    void Set(int x, int row, Color32 c);
    void Fill(Color32 c);
    // Row by row from the top.
    std::span<const Color32> Pixels() const { return pixels; }
    std::span<Color32> MutablePixels() { return pixels; }

private:
    size_t IndexOf(int x, int row) const;

    int width = 0;
    int height = 0;
    std::vector<Color32> pixels;
};

}  // namespace zorvan::engine
