#pragma once
// RGBA pictures to and from PNG files (8 bits a channel, straight alpha).
#include <filesystem>

#include "engine/ui/RasterImage.h"

namespace zorvan::engine::PngFile {

// Throws std::runtime_error naming the file and libpng's reason.
void Write(const RasterImage& image, const std::filesystem::path& file);
// Any PNG colour type is converted to RGBA. A missing, truncated or non-PNG file, or one with
// sides beyond RasterImage::MaxSide, throws std::runtime_error naming the file.
RasterImage Read(const std::filesystem::path& file);

}  // namespace zorvan::engine::PngFile
