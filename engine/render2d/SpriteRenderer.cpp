#include "engine/render2d/SpriteRenderer.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/FieldVisitor.h"

namespace zorvan::engine {

void SpriteRenderer::SetColor(Color value) {
    if (std::isnan(value.r) || std::isnan(value.g) || std::isnan(value.b) || std::isnan(value.a))
        throw std::invalid_argument("SpriteRenderer: colour channels must be numbers");
    color = value;
}

void SpriteRenderer::SetSize(Vector2 value) {
    if (!std::isfinite(value.x) || !std::isfinite(value.y) || value.x < 0 || value.y < 0)
        throw std::invalid_argument("SpriteRenderer: size must be finite and not negative");
    size = value;
}

void SpriteRenderer::VisitFields(FieldVisitor& visitor) {
    visitor.Field("sprite", sprite);
    visitor.Field("color", color);
    if (std::isnan(color.r) || std::isnan(color.g) || std::isnan(color.b) || std::isnan(color.a)) color = Color::White();
    visitor.Field("flipX", flipX);
    visitor.Field("flipY", flipY);
}

}  // namespace zorvan::engine
