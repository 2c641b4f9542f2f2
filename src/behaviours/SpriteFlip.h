#pragma once
// Mirrored copies of sprites and textures: real pixel copies, so the original stays untouched.
#include <memory>

#include "engine/render2d/Sprite.h"
#include "engine/render2d/Texture2D.h"

namespace zorvan {

// A sprite and the texture it draws from; the sprite refers to the texture weakly, so the two
// are handed out together.
struct OwnedSprite {
    std::shared_ptr<engine::Texture2D> texture;
    std::shared_ptr<engine::Sprite> sprite;
};

namespace SpriteFlip {

// Column x of the new texture holds column (width - 1 - x) of the source; the new sprite has
// sp's rect and pivot. Null, with an error logged, for a missing sprite or texture or one
// whose pixels cannot be read.
OwnedSprite Horizontal(const engine::Sprite* sp);
// Row y of the new texture holds row (height - 1 - y) of the source.
std::shared_ptr<engine::Texture2D> Vertical(const engine::Texture2D* texture);

}  // namespace SpriteFlip
}  // namespace zorvan
