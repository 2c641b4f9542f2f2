#pragma once
// A rectangle of a texture with a pivot, drawn at PixelsPerUnit texture pixels per world unit.
// The sprite refers to its texture weakly: whoever loaded them keeps both alive.
#include <memory>
#include <string>

#include "engine/core/Object.h"
#include "engine/core/Rect.h"
#include "engine/core/Vector.h"
#include "engine/render2d/Texture2D.h"

namespace zorvan::engine {

class Sprite final : public Object {
public:
    static constexpr float DefaultPixelsPerUnit = 100.f;

    // rect in texture pixels, inside the texture; pivot as a fraction of rect (may lie
    // outside [0, 1]). Throws std::invalid_argument for a missing texture, a rect outside
    // it or empty, a non-finite pivot or a pixels-per-unit that is not positive and finite.
    static std::shared_ptr<Sprite> Create(Texture2D* texture, Rect rect, Vector2 pivot,
                                          float pixelsPerUnit = DefaultPixelsPerUnit);

    Texture2D* Texture() const { return texture.Get(); }
    Rect GetRect() const { return rect; }
    // In texture pixels from the rect's lower-left corner, as the engine reports it.
    Vector2 Pivot() const { return Vector2::Scale(pivot, rect.size()); }
    float PixelsPerUnit() const { return pixelsPerUnit; }
    // Size in world units.
    Vector2 Size() const { return rect.size() / pixelsPerUnit; }

    Sprite(Texture2D* texture, Rect rect, Vector2 pivot, float pixelsPerUnit);

private:
    Ref<Texture2D> texture;
    Rect rect;
    Vector2 pivot;
    float pixelsPerUnit;
};

}  // namespace zorvan::engine
