/*
 * Keeps the settings of a textured rectangle and turns them into a mesh. A setter that finds a
 * changed value stores it and requests a rebuild; an equal value costs nothing. The rebuild
 * reaches OnPopulateMesh, which maps the base class's quad onto the sprite's part of the texture
 * or, for a filled image, leaves the geometry to AddFilledGeometry. The fill origin is read in
 * terms of the fill method, so set the method first.
 */
#include "engine/ui/Image.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/Mathf.h"
#include "engine/ui/EnumField.h"
#include "engine/ui/ImageFill.h"
#include "engine/ui/RectTransform.h"

namespace zorvan::engine {
namespace {

// Valid origins run from 0 to one less than this count: Horizontal takes 0 and 1, the radial
// methods 0 to 3.
int OriginCount(Image::FillMethod method) {
    switch (method) {
        case Image::FillMethod::Horizontal:
        case Image::FillMethod::Vertical: return 2;
        default: return 4;
    }
}

}  // namespace

void Image::SetSprite(Sprite* value) {
    if (value == sprite.Get()) return;
    sprite.Reset(value);
    // Another sprite can bring another texture as well as other coordinates, so a vertices request
    // alone would not do.
    SetAllDirty();
}

Texture2D* Image::MainTexture() const {
    Sprite* s = sprite.Get();
    return s ? s->Texture() : nullptr;
}

Rect Image::SpriteUV() const {
    Sprite* s = sprite.Get();
    Texture2D* texture = s ? s->Texture() : nullptr;
    if (!texture) return Rect(0, 0, 1, 1);
    const Rect r = s->GetRect();
    const float w = static_cast<float>(texture->Width()), h = static_cast<float>(texture->Height());
    // A 64x32 rect at (128, 0) in a 256x128 texture gives (0.5, 0, 0.25, 0.25).
    return Rect(r.x / w, r.y / h, r.width / w, r.height / h);
}

void Image::SetType(Type value) {
    auto v = static_cast<int32_t>(value);
    if (v < 0 || v > 3) throw std::invalid_argument("Image: unknown type " + std::to_string(v));
    if (value == type) return;
    type = value;
    SetVerticesDirty();
}

void Image::SetFillMethod(FillMethod value) {
    auto v = static_cast<int32_t>(value);
    if (v < 0 || v > 4) throw std::invalid_argument("Image: unknown fill method " + std::to_string(v));
    if (value == fillMethod) return;
    fillMethod = value;
    // The old origin may not exist in the new method (3 suits a radial fill but not Horizontal); 0
    // exists in each.
    fillOrigin = 0;
    SetVerticesDirty();
}

void Image::SetFillOrigin(int value) {
    if (value < 0 || value >= OriginCount(fillMethod))
        throw std::invalid_argument("Image: fill origin " + std::to_string(value) + " does not suit the fill method");
    if (value == fillOrigin) return;
    fillOrigin = value;
    SetVerticesDirty();
}

void Image::SetFillClockwise(bool value) {
    if (value == fillClockwise) return;
    fillClockwise = value;
    SetVerticesDirty();
}

void Image::SetFillAmount(float value) {
    if (std::isnan(value)) throw std::invalid_argument("Image: fill amount must be a number");
    value = Mathf::Clamp01(value);
    if (value == fillAmount) return;
    fillAmount = value;
    SetVerticesDirty();
}

void Image::SetPreserveAspect(bool value) {
    if (value == preserveAspect) return;
    preserveAspect = value;
    SetVerticesDirty();
}

void Image::OnPopulateMesh(MeshBuilder& mesh) {
    RectTransform* rt = GetRectTransform();
    if (!rt) return;
    const Rect uv = SpriteUV();
    if (type != Type::Filled) {
        MaskableGraphic::OnPopulateMesh(mesh);
        // The base quad spans uv 0..1: map it onto the sprite's part of the texture.
        for (int i = 0; i < mesh.CurrentVertCount(); ++i) {
            UIVertex v = mesh.GetVertex(i);
            // With uv (0.5, 0, 0.25, 0.25) the corner (1, 1) lands on (0.75, 0.25).
            v.uv0 = {uv.x + v.uv0.x * uv.width, uv.y + v.uv0.y * uv.height, 0, 0};
            mesh.SetVertex(i, v);
        }
        return;
    }
    detail::AddFilledGeometry(mesh, rt->GetRect(), uv, Color32::From(GetColor()), fillMethod, fillOrigin,
                              fillClockwise, fillAmount);
}

void Image::VisitFields(FieldVisitor& visitor) {
    MaskableGraphic::VisitFields(visitor);
    detail::VisitEnum(visitor, "type", type, 3);
    detail::VisitEnum(visitor, "fillMethod", fillMethod, 4);
    visitor.Field("fillOrigin", fillOrigin);
    // A visitor can write the fields without passing the setters, so the ranges are restored here.
    // This check needs fillMethod to have been visited already.
    if (fillOrigin < 0 || fillOrigin >= OriginCount(fillMethod)) fillOrigin = 0;
    visitor.Field("fillClockwise", fillClockwise);
    visitor.Field("fillAmount", fillAmount);
    // Where the setter throws on NaN, this falls back to a full image.
    fillAmount = std::isnan(fillAmount) ? 1.f : Mathf::Clamp01(fillAmount);
    visitor.Field("preserveAspect", preserveAspect);
}

}  // namespace zorvan::engine
