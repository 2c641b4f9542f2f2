/*
 * Builds sprites and refuses bad input in the constructor, so every sprite that exists has a
 * non-empty rect, a finite pivot and a positive scale. Code that divides by the rect's size or the
 * scale relies on this.
 */
#include "engine/render2d/Sprite.h"

#include <cmath>
#include <stdexcept>

namespace zorvan::engine {

std::shared_ptr<Sprite> Sprite::Create(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit) {
    return std::make_shared<Sprite>(texture, rect, pivot, pixelsPerUnit);
}

// The sprite takes its texture's name. The initialisers run before the null check in the body,
// hence the conditional here.
Sprite::Sprite(Texture2D* texture_, Rect rect_, Vector2 pivot_, float pixelsPerUnit_)
    : Object(texture_ ? texture_->Name() : std::string{}), texture(texture_), rect(rect_), pivot(pivot_),
      pixelsPerUnit(pixelsPerUnit_) {
    // Must precede the rect test, which reads the texture's size.
    if (!texture_) throw std::invalid_argument("Sprite: a texture is required");
    // Written so that NaN fails every test.
    if (!(rect.width > 0 && rect.height > 0 && rect.x >= 0 && rect.y >= 0 &&
          rect.x + rect.width <= static_cast<float>(texture_->Width()) &&
          rect.y + rect.height <= static_cast<float>(texture_->Height())))
        throw std::invalid_argument("Sprite: the rect must be non-empty and inside the texture");
    if (!std::isfinite(pivot.x) || !std::isfinite(pivot.y)) throw std::invalid_argument("Sprite: pivot must be finite");
    if (!(pixelsPerUnit > 0) || !std::isfinite(pixelsPerUnit))
        throw std::invalid_argument("Sprite: pixels per unit must be positive and finite");
}

}  // namespace zorvan::engine
