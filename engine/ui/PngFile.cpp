/*
 * Moves RGBA pictures to and from files through libpng's simplified interface and turns its
 * failures into exceptions. Write and Read each keep a Control on the stack, which frees libpng's
 * state on every way out, a throw included. Reading takes two steps, the header for the size and
 * then the pixels into a picture made to fit.
 */
#include "engine/ui/PngFile.h"

#include <png.h>

#include <stdexcept>
#include <string>

namespace zorvan::engine::PngFile {
namespace {

// libpng's simplified interface reports through the control structure instead of longjmp,
// which would skip C++ destructors.
struct Control {
    png_image image{};
    // libpng expects the structure zeroed apart from its version, which it checks before doing
    // anything else.
    Control() { image.version = PNG_IMAGE_VERSION; }
    ~Control() { png_image_free(&image); }
    std::string Reason() const { return image.message[0] ? image.message : "unknown libpng error"; }
};

}  // namespace

void Write(const RasterImage& image, const std::filesystem::path& file) {
    if (image.Empty()) throw std::runtime_error("PNG " + file.string() + ": the picture is empty");
    Control png;
    png.image.width = static_cast<png_uint_32>(image.Width());
    png.image.height = static_cast<png_uint_32>(image.Height());
    png.image.format = PNG_FORMAT_RGBA;
    // Snapshots are looked at, not shipped: speed over the last bytes of compression.
    png.image.flags = PNG_IMAGE_FLAG_FAST;
    // The pixels are handed over as raw RGBA bytes, so a Color32 must be exactly four of them.
    static_assert(sizeof(Color32) == 4);
    // The zero after the pixels is the row stride and means tightly packed rows.
    if (!png_image_write_to_file(&png.image, file.c_str(), 0, image.Pixels().data(), 0, nullptr))
        throw std::runtime_error("PNG " + file.string() + " could not be written: " + png.Reason());
}

RasterImage Read(const std::filesystem::path& file) {
    Control png;
    if (!png_image_begin_read_from_file(&png.image, file.c_str()))
        throw std::runtime_error("PNG " + file.string() + " could not be read: " + png.Reason());
    const auto w = png.image.width, h = png.image.height;
    // Checked before the picture is allocated, so a header that claims a huge size costs no
    // memory.
    if (w < 1 || h < 1 || w > RasterImage::MaxSide || h > RasterImage::MaxSide)
        throw std::runtime_error("PNG " + file.string() + ": size " + std::to_string(w) + "x" + std::to_string(h) +
                                 " is out of range");
    RasterImage image(static_cast<int>(w), static_cast<int>(h));
    // Set after the header is read, because that step stores the file's own format here; the
    // changed value makes libpng convert.
    png.image.format = PNG_FORMAT_RGBA;
    if (!png_image_finish_read(&png.image, nullptr, image.MutablePixels().data(), 0, nullptr))
        throw std::runtime_error("PNG " + file.string() + " could not be read: " + png.Reason());
    return image;
}

}  // namespace zorvan::engine::PngFile
