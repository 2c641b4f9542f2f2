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

int OriginCount(Image::FillMethod method) {
    switch (method) {
        case Image::FillMethod::Horizontal:
        case Image::FillMethod::Vertical: return 2;
        default: return 4;
    }
}

}  // namespace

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
    if (type != Type::Filled) {
        MaskableGraphic::OnPopulateMesh(mesh);
        return;
    }
    RectTransform* rt = GetRectTransform();
    if (!rt) return;
    detail::AddFilledGeometry(mesh, rt->GetRect(), Rect(0, 0, 1, 1), Color32::From(GetColor()), fillMethod, fillOrigin,
                              fillClockwise, fillAmount);
}

void Image::VisitFields(FieldVisitor& visitor) {
    MaskableGraphic::VisitFields(visitor);
    detail::VisitEnum(visitor, "type", type, 3);
    detail::VisitEnum(visitor, "fillMethod", fillMethod, 4);
    visitor.Field("fillOrigin", fillOrigin);
    if (fillOrigin < 0 || fillOrigin >= OriginCount(fillMethod)) fillOrigin = 0;
    visitor.Field("fillClockwise", fillClockwise);
    visitor.Field("fillAmount", fillAmount);
    fillAmount = std::isnan(fillAmount) ? 1.f : Mathf::Clamp01(fillAmount);
    visitor.Field("preserveAspect", preserveAspect);
}

}  // namespace zorvan::engine
