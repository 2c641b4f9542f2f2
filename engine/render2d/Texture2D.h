#pragma once
// A texture with CPU-side pixels: the software raster samples it, the glyph atlas writes into it,
// and sprite code reads and writes it. Nothing is uploaded to a device; Apply() marks a new
// revision so that anything caching what it drew from the texture knows to look again.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Object.h"

namespace zorvan::engine {

enum class TextureFormat : uint8_t {
    RGBA32 = 0,  // 4 bytes a pixel, straight (not premultiplied) alpha
    Alpha8 = 1,  // 1 byte a pixel: coverage, sampled as white with that alpha
};

class Texture2D final : public Object {
public:
    // Sides beyond this are refused; larger textures do not exist on the target devices.
    static constexpr int MaxSize = 16384;

    // Throws std::invalid_argument unless both sides lie in [1, MaxSize]. Pixels start transparent
    // black (RGBA32) or zero coverage (Alpha8).
    Texture2D(int width, int height, std::string name = {}, TextureFormat format = TextureFormat::RGBA32);

    int Width() const { return width; }
    int Height() const { return height; }
    TextureFormat Format() const { return format; }
    int BytesPerPixel() const { return format == TextureFormat::RGBA32 ? 4 : 1; }

    // A texture that is not readable refuses pixel reads with std::logic_error, as a texture
    // whose CPU copy was dropped would.
    bool IsReadable() const { return readable; }
    void SetReadable(bool value) { readable = value; }

    // Row-major from the bottom row up (y = 0 is the bottom). Out-of-range coordinates throw
    // std::out_of_range.
    Color32 GetPixel32(int x, int y) const;
    void SetPixel32(int x, int y, Color32 c);
    // All pixels, row by row from the bottom; SetPixels32 requires exactly Width()*Height() values.
    std::vector<Color32> GetPixels32() const;
    void SetPixels32(std::span<const Color32> pixels);

    // Raw bytes, BytesPerPixel() per pixel, same order as GetPixels32.
    std::span<const uint8_t> Data() const { return pixels; }
    std::span<uint8_t> MutableData() { return pixels; }

    // New size (same limits as the constructor); the pixels are cleared.
    void Resize(int width, int height);

    // Publishes the pixel changes made so far: bumps Revision().
    void Apply() { ++revision; }
    uint64_t Revision() const { return revision; }

private:
    void CheckReadable() const;
    size_t IndexOf(int x, int y) const;

    int width;
    int height;
    TextureFormat format;
    bool readable = true;
    uint64_t revision = 0;
    std::vector<uint8_t> pixels;
};

}  // namespace zorvan::engine
