/*
 * Stores pixels as one byte array, row by row, and converts to and from Color32 according to the
 * format. Single-pixel access goes through IndexOf for bounds and offset, and the bulk calls are
 * built on it. Reads need the readable flag while writes do not, and no write here changes the
 * revision; that is left to Apply.
 */
#include "engine/render2d/Texture2D.h"

#include <stdexcept>

namespace zorvan::engine {
namespace {

// Returns the side it checked, so it can run inside the initialiser list before any memory is
// allocated.
int CheckedSide(int side) {
    if (side < 1 || side > Texture2D::MaxSize)
        throw std::invalid_argument("Texture2D: sides must lie in [1, " + std::to_string(Texture2D::MaxSize) + "]");
    return side;
}

}  // namespace

Texture2D::Texture2D(int width_, int height_, std::string name, TextureFormat format_)
    : Object(std::move(name)), width(CheckedSide(width_)), height(CheckedSide(height_)), format(format_) {
    // BytesPerPixel reads format, so the buffer can be sized only after format is set.
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * BytesPerPixel(), 0);
}

void Texture2D::CheckReadable() const {
    if (!readable) throw std::logic_error("Texture2D '" + Name() + "' is not readable");
}

size_t Texture2D::IndexOf(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        throw std::out_of_range("Texture2D: pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                ") outside " + std::to_string(width) + "x" + std::to_string(height));
    // In a texture 4 wide, pixel (1, 2) is number 2 * 4 + 1 = 9, so its offset is 36 in RGBA32 and
    // 9 in Alpha8.
    return (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * BytesPerPixel();
}

Color32 Texture2D::GetPixel32(int x, int y) const {
    CheckReadable();
    size_t i = IndexOf(x, y);
    // One stored byte is the alpha; the colour is reported as white.
    if (format == TextureFormat::Alpha8) return {255, 255, 255, pixels[i]};
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

void Texture2D::SetPixel32(int x, int y, Color32 c) {
    size_t i = IndexOf(x, y);
    if (format == TextureFormat::Alpha8) {
        // Red, green and blue are dropped, so reading the pixel back gives white with this alpha.
        pixels[i] = c.a;
        return;
    }
    pixels[i] = c.r;
    pixels[i + 1] = c.g;
    pixels[i + 2] = c.b;
    pixels[i + 3] = c.a;
}

std::vector<Color32> Texture2D::GetPixels32() const {
    // Checked up front, so an unreadable texture throws before the output is allocated.
    CheckReadable();
    std::vector<Color32> out;
    out.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out.push_back(GetPixel32(x, y));
    return out;
}

void Texture2D::SetPixels32(std::span<const Color32> values) {
    // Tested before the first write, so a wrong count leaves the pixels as they were.
    if (values.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        throw std::invalid_argument("Texture2D::SetPixels32: " + std::to_string(values.size()) + " pixels for a " +
                                    std::to_string(width) + "x" + std::to_string(height) + " texture");
    size_t k = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) SetPixel32(x, y, values[k++]);
}

void Texture2D::Resize(int width_, int height_) {
    width = CheckedSide(width_);
    height = CheckedSide(height_);
    // Refills every byte with zero and may move the buffer, so spans taken earlier from Data or
    // MutableData must not be used afterwards.
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * BytesPerPixel(), 0);
}

}  // namespace zorvan::engine
