#pragma once
// A graphic that shows a rectangle, whole or partly filled, plain or with a sprite stretched
// over it.
#include <cstdint>

#include "engine/core/Object.h"
#include "engine/render2d/Sprite.h"
#include "engine/ui/Graphic.h"

namespace zorvan::engine {

class Image : public MaskableGraphic {
public:
    enum class Type : int32_t { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    enum class FillMethod : int32_t { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
    // Fill origins per method. Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
    // Radial90 (the corner the sweep turns about): 0 bottom-left, 1 top-left, 2 top-right,
    // 3 bottom-right. Radial180 (the edge): 0 bottom, 1 left, 2 top, 3 right. Radial360 (the
    // edge the sweep starts towards): 0 bottom, 1 right, 2 top, 3 left.

    Image() = default;
    Image(const Image& other) = default;

    // Weak, as the sprite renderer keeps its sprite; a destroyed sprite shows as none.
    Sprite* GetSprite() const { return sprite.Get(); }
    void SetSprite(Sprite* value);
    // The sprite's texture; without a sprite the default white texture.
    Texture2D* MainTexture() const override;

    Type GetType() const { return type; }
    // Throws std::invalid_argument for a value outside the enumeration.
    void SetType(Type value);
    FillMethod GetFillMethod() const { return fillMethod; }
    // Throws std::invalid_argument for a value outside the enumeration.
    void SetFillMethod(FillMethod value);
    int FillOrigin() const { return fillOrigin; }
    // Throws std::invalid_argument outside the origins of the current method.
    void SetFillOrigin(int value);
    bool FillClockwise() const { return fillClockwise; }
    void SetFillClockwise(bool value);
    float FillAmount() const { return fillAmount; }
    // Clamped to [0, 1]; NaN is refused with std::invalid_argument.
    void SetFillAmount(float value);
    bool PreserveAspect() const { return preserveAspect; }
    void SetPreserveAspect(bool value);

    void VisitFields(FieldVisitor& visitor) override;

protected:
    void OnPopulateMesh(MeshBuilder& mesh) override;

private:
    // The sprite's rect as texture coordinates; the whole texture without a sprite.
    Rect SpriteUV() const;

    Ref<Sprite> sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int32_t fillOrigin = 0;
    bool fillClockwise = true;
    float fillAmount = 1.f;
    bool preserveAspect = false;
};

}  // namespace zorvan::engine
