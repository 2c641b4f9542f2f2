#pragma once
// Shows a sprite on a scene node, tinted by a colour. Headless: it keeps the state a drawing
// backend would read. While enabled it takes part in the main camera's visibility test
// (SpriteVisibility.h), which raises OnBecameVisible / OnBecameInvisible on its node.
#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/render2d/Sprite.h"

namespace zorvan::engine {

// Simple draws the sprite at its own size; Sliced and Tiled fill Size() (nine-slice stretch or
// repeated tiles).
enum class SpriteDrawMode : int32_t { Simple = 0, Sliced = 1, Tiled = 2 };
// Continuous repeats whole and cut tiles across the size; Adaptive stretches the tiles to fit.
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

    SpriteDrawMode DrawMode() const { return drawMode; }
    void SetDrawMode(SpriteDrawMode value) { drawMode = value; }
    SpriteTileMode TileMode() const { return tileMode; }
    void SetTileMode(SpriteTileMode value) { tileMode = value; }
    // World units in the node's space: the sprite's own size in Simple mode, the set size
    // otherwise. Throws std::invalid_argument for a negative or non-finite size.
    Vector2 Size() const;
    void SetSize(Vector2 value);
    // Lower-left and upper-right corners of the drawn rectangle in the node's space; empty
    // (both zero) without a sprite.
    Vector2 LocalMin() const;
    Vector2 LocalMax() const { return LocalMin() + Size(); }

    // Seen by the main camera at the last visibility test.
    bool IsVisible() const { return visible; }

    void OnEnable() override;
    void OnDisable() override;

    void VisitFields(FieldVisitor& visitor) override;

private:
    friend struct SpriteVisibilityAccess;

    Ref<Sprite> sprite;
    Color color = Color::White();
    bool flipX = false;
    bool flipY = false;
    SpriteDrawMode drawMode = SpriteDrawMode::Simple;
    SpriteTileMode tileMode = SpriteTileMode::Continuous;
    Vector2 size;
    bool visible = false;
};

}  // namespace zorvan::engine
