#pragma once
// Small rectangle helpers the list views use; each takes the rectangle first.
#include "engine/core/Vector.h"
#include "engine/ui/RectTransform.h"

namespace zorvan::RectTransformExtensions {

void SetDefaultScale(engine::RectTransform& trans);
void SetPivotAndAnchors(engine::RectTransform& trans, engine::Vector2 aVec);
engine::Vector2 GetSize(const engine::RectTransform& trans);
float GetWidth(const engine::RectTransform& trans);
float GetHeight(const engine::RectTransform& trans);
// Local position (x, y, current z).
void SetLocalPosition(engine::RectTransform& trans, engine::Vector2 newPos);
// Puts a corner at newPos, in the parent's space.
void SetLeftBottomPosition(engine::RectTransform& trans, engine::Vector2 newPos);
void SetLeftTopPosition(engine::RectTransform& trans, engine::Vector2 newPos);
void SetRightBottomPosition(engine::RectTransform& trans, engine::Vector2 newPos);
void SetRightTopPosition(engine::RectTransform& trans, engine::Vector2 newPos);
// Resizes about the pivot.
void SetSizeDelta(engine::RectTransform& trans, engine::Vector2 newSize);
void SetWidth(engine::RectTransform& trans, float newSize);
void SetHeight(engine::RectTransform& trans, float newSize);

}  // namespace zorvan::RectTransformExtensions
