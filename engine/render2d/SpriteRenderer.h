#pragma once
// Shows a sprite on a scene node, tinted by a colour. Headless: it keeps the state a drawing
// backend would read.
#include <cstdint>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/render2d/Sprite.h"

namespace zorvan::engine {

enum class SpriteDrawMode : int32_t { Simple = 0, Sliced = 1, Tiled = 2 };
enum class SpriteTileMode : int32_t { Continuous = 0, Adaptive = 1 };

class SpriteRenderer final : public Component {
public:
    SpriteRenderer() = default;
    SpriteRenderer(const SpriteRenderer& other) = default;

    // Null when none is set or it is gone.
    Sprite* GetSprite() const { return sprite.Get(); }
    void SetSprite(Sprite* value) { sprite.Reset(value); }
    Color GetColor() const { return color; }
    // Channels may leave [0, 1] (tints over-brighten); NaN is refused with std::invalid_argument.
    void SetColor(Color value);
    bool FlipX() const { return flipX; }
    void SetFlipX(bool value) { flipX = value; }
    bool FlipY() const { return flipY; }
    void SetFlipY(bool value) { flipY = value; }
    // Sliced and tiled drawing fill Size (world units) with the sprite instead of its own size.
    SpriteDrawMode DrawMode() const { return drawMode; }
    void SetDrawMode(SpriteDrawMode value) { drawMode = value; }
    SpriteTileMode TileMode() const { return tileMode; }
    void SetTileMode(SpriteTileMode value) { tileMode = value; }
    Vector2 Size() const { return size; }
    // Throws std::invalid_argument unless finite and >= 0 on both axes.
    void SetSize(Vector2 value);

    void VisitFields(FieldVisitor& visitor) override;

private:
    Ref<Sprite> sprite;
    Color color = Color::White();
    bool flipX = false;
    bool flipY = false;
    SpriteDrawMode drawMode = SpriteDrawMode::Simple;
    SpriteTileMode tileMode = SpriteTileMode::Continuous;
    Vector2 size{1, 1};
};

}  // namespace zorvan::engine
