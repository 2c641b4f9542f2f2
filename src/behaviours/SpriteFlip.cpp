/*
 * Builds a new texture of the same size and format and fills it from the source in reversed column
 * or row order. Both entry points first check the source through Readable and return an empty
 * result if it fails, so the copy loops can rely on pixel access.
 */
#include "src/behaviours/SpriteFlip.h"

#include <cstring>

#include "engine/core/Log.h"

namespace zorvan::SpriteFlip {
namespace {

bool Readable(const engine::Texture2D* texture, const char* what) {
    if (!texture) {
        engine::Log::Error(std::string(what) + ": no texture to mirror");
        return false;
    }
    if (!texture->IsReadable()) {
        engine::Log::Error(std::string(what) + ": texture \"" + texture->Name() + "\" is not readable");
        return false;
    }
    return true;
}

// Equal size and format let one set of offsets and one pixel size serve both buffers.
std::shared_ptr<engine::Texture2D> Blank(const engine::Texture2D& source) {
    return std::make_shared<engine::Texture2D>(source.Width(), source.Height(), source.Name(), source.Format());
}

}  // namespace

OwnedSprite Horizontal(const engine::Sprite* sp) {
    if (!sp) {
        engine::Log::Error("HorizontalFlipPic: no sprite");
        return {};
    }
    const engine::Texture2D* source = sp->Texture();
    if (!Readable(source, "HorizontalFlipPic")) return {};
    auto mirrored = Blank(*source);
    const int w = source->Width(), h = source->Height(), bpp = source->BytesPerPixel();
    auto from = source->Data();
    auto to = mirrored->MutableData();
    // Copies pixel by pixel, since reversing a row's bytes would also reverse the channels inside
    // each pixel. With w = 4, column 0 takes column 3 and column 1 takes column 2.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memcpy(&to[(static_cast<size_t>(y) * w + x) * bpp],
                        &from[(static_cast<size_t>(y) * w + (w - 1 - x)) * bpp], static_cast<size_t>(bpp));
    mirrored->Apply();
    engine::Vector2 pivot = sp->Pivot();
    engine::Vector2 size = sp->GetRect().size();
    // The pivot is passed as a fraction of the rect: 16 in a rect 64 wide becomes 0.25.
    auto sprite = engine::Sprite::Create(mirrored.get(), sp->GetRect(), {pivot.x / size.x, pivot.y / size.y},
                                         sp->PixelsPerUnit());
    sprite->SetName(sp->Name());
    return {std::move(mirrored), std::move(sprite)};
}

std::shared_ptr<engine::Texture2D> Vertical(const engine::Texture2D* texture) {
    if (!Readable(texture, "VerticalFlipPic")) return nullptr;
    auto mirrored = Blank(*texture);
    const size_t row = static_cast<size_t>(texture->Width()) * texture->BytesPerPixel();
    const int h = texture->Height();
    // Order within a row is unchanged, so whole rows are copied at once: with h = 4, row 0 takes
    // row 3.
    for (int y = 0; y < h; ++y)
        std::memcpy(&mirrored->MutableData()[static_cast<size_t>(y) * row],
                    &texture->Data()[static_cast<size_t>(h - 1 - y) * row], row);
    mirrored->Apply();
    return mirrored;
}

}  // namespace zorvan::SpriteFlip
