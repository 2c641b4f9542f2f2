#pragma once
// Shows a sprite on a scene node, tinted by a colour. Headless: it keeps the state a drawing
// backend would read.
#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/render2d/Sprite.h"

namespace zorvan::engine {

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

    void VisitFields(FieldVisitor& visitor) override;

private:
    Ref<Sprite> sprite;
    Color color = Color::White();
    bool flipX = false;
    bool flipY = false;
};

}  // namespace zorvan::engine
