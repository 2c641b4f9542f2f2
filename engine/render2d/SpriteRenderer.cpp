/*
 * Holds a sprite's display state and derives its rectangle from the sprite, the draw mode and the
 * set size. Enabling and disabling enter and remove the renderer from the visibility test.
 */
#include "engine/render2d/SpriteRenderer.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/FieldVisitor.h"
#include "engine/render2d/SpriteVisibility.h"

namespace zorvan::engine {

void SpriteRenderer::SetColor(Color value) {
    if (std::isnan(value.r) || std::isnan(value.g) || std::isnan(value.b) || std::isnan(value.a))
        throw std::invalid_argument("SpriteRenderer: colour channels must be numbers");
    color = value;
}

Vector2 SpriteRenderer::Size() const {
    // A size set in Simple mode is stored but has no effect until the mode changes.
    if (drawMode != SpriteDrawMode::Simple) return size;
    Sprite* s = sprite.Get();
    return s ? s->Size() : Vector2{};
}

void SpriteRenderer::SetSize(Vector2 value) {
    if (!(value.x >= 0 && value.y >= 0) || !std::isfinite(value.x) || !std::isfinite(value.y))
        throw std::invalid_argument("SpriteRenderer: size must be finite and not negative");
    size = value;
}

Vector2 SpriteRenderer::LocalMin() const {
    Sprite* s = sprite.Get();
    if (!s) return {};
    Vector2 pixels = s->GetRect().size();
    // Pivot() is in pixels, so dividing by the rect gives back the fraction, which then applies to
    // whatever size is drawn. A 200x100 sprite at 100 pixels per unit with pivot (0.5, 0) starts
    // at (-1, 0); sliced to a size of (4, 1), it starts at (-2, 0).
    Vector2 pivotFraction{s->Pivot().x / pixels.x, s->Pivot().y / pixels.y};
    return -Vector2::Scale(pivotFraction, Size());
}

void SpriteRenderer::OnEnable() { SpriteVisibility::Track(*this); }

void SpriteRenderer::OnDisable() { SpriteVisibility::Untrack(*this); }

void SpriteRenderer::VisitFields(FieldVisitor& visitor) {
    visitor.Field("sprite", sprite);
    visitor.Field("color", color);
    // A visitor can write the field directly, past SetColor, so NaN is replaced here rather than
    // thrown on.
    if (std::isnan(color.r) || std::isnan(color.g) || std::isnan(color.b) || std::isnan(color.a)) color = Color::White();
    visitor.Field("flipX", flipX);
    visitor.Field("flipY", flipY);
    int32_t mode = static_cast<int32_t>(drawMode);
    visitor.Field("drawMode", mode);
    // An unknown number falls back to Simple, so the enum never holds a value outside its list.
    drawMode = mode >= 0 && mode <= 2 ? static_cast<SpriteDrawMode>(mode) : SpriteDrawMode::Simple;
    int32_t tiles = static_cast<int32_t>(tileMode);
    visitor.Field("tileMode", tiles);
    tileMode = tiles == 1 ? SpriteTileMode::Adaptive : SpriteTileMode::Continuous;
    visitor.Field("size", size);
    if (!(size.x >= 0 && size.y >= 0) || !std::isfinite(size.x) || !std::isfinite(size.y)) size = {};
}

}  // namespace zorvan::engine
