/*
 * Reads and changes a rectangle's size, anchors and local position. The corner setters share
 * SetCorner, which turns a corner target into a pivot position, and the width and height setters
 * go through SetSizeDelta.
 */
#include "src/lists/RectTransformExtensions.h"

#include "engine/core/Node.h"

namespace zorvan::RectTransformExtensions {

using engine::RectTransform;
using engine::Vector2;

void SetDefaultScale(RectTransform& trans) {
    if (engine::Node* n = trans.GetNode()) n->SetLocalScale({1, 1, 1});
}

void SetPivotAndAnchors(RectTransform& trans, Vector2 aVec) {
    trans.SetPivot(aVec);
    trans.SetAnchorMin(aVec);
    trans.SetAnchorMax(aVec);
}

Vector2 GetSize(const RectTransform& trans) { return trans.GetRect().size(); }
float GetWidth(const RectTransform& trans) { return trans.GetRect().width; }
float GetHeight(const RectTransform& trans) { return trans.GetRect().height; }

void SetLocalPosition(RectTransform& trans, Vector2 newPos) {
    // Keeps the current z, so placing a rectangle in the plane does not change its depth.
    if (engine::Node* n = trans.GetNode()) n->SetLocalPosition({newPos.x, newPos.y, n->LocalPosition().z});
}

namespace {

// Places the pivot so that the corner at fractions (cx, cy) of the rectangle sits at newPos.
void SetCorner(RectTransform& trans, Vector2 newPos, float cx, float cy) {
    const Vector2 size = GetSize(trans);
    const Vector2 pivot = trans.Pivot();
    // For size 100 x 40 and a centred pivot, putting the right top corner at (200, 100) gives the
    // local position (150, 80). Rotation and scale are not taken into account.
    SetLocalPosition(trans, {newPos.x + (pivot.x - cx) * size.x, newPos.y + (pivot.y - cy) * size.y});
}

}  // namespace

void SetLeftBottomPosition(RectTransform& trans, Vector2 newPos) { SetCorner(trans, newPos, 0, 0); }
void SetLeftTopPosition(RectTransform& trans, Vector2 newPos) { SetCorner(trans, newPos, 0, 1); }
void SetRightBottomPosition(RectTransform& trans, Vector2 newPos) { SetCorner(trans, newPos, 1, 0); }
void SetRightTopPosition(RectTransform& trans, Vector2 newPos) { SetCorner(trans, newPos, 1, 1); }

void SetSizeDelta(RectTransform& trans, Vector2 newSize) {
    const Vector2 d = newSize - GetSize(trans);
    const Vector2 pivot = trans.Pivot();
    // The growth is split by the pivot's fractions. Going from width 100 to 160 with pivot x =
    // 0.25 moves the left edge by -15 and the right edge by +45, so the pivot stays put.
    trans.SetOffsetMin(trans.OffsetMin() - Vector2::Scale(d, pivot));
    trans.SetOffsetMax(trans.OffsetMax() + Vector2::Scale(d, Vector2::One() - pivot));
}

// Passing the current value for the other axis makes its difference zero.
void SetWidth(RectTransform& trans, float newSize) { SetSizeDelta(trans, {newSize, GetSize(trans).y}); }
void SetHeight(RectTransform& trans, float newSize) { SetSizeDelta(trans, {GetSize(trans).x, newSize}); }

}  // namespace zorvan::RectTransformExtensions
