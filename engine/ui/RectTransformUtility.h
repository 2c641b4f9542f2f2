#pragma once
// Screen points against UI rectangles. A null camera means an overlay canvas, where a world
// position is a screen pixel; with a camera the point is the ray through that pixel. The ray
// meets the rectangle's plane; false when it runs parallel to it or the plane is behind.
#include "engine/core/Vector.h"
#include "engine/render2d/Camera.h"
#include "engine/ui/RectTransform.h"

namespace zorvan::engine::RectTransformUtility {

bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* camera,
                                        Vector3& worldPoint);
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* camera,
                                        Vector2& localPoint);
bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* camera);
// Null camera: the world point is the screen point.
Vector2 WorldToScreenPoint(const Camera* camera, Vector3 worldPoint);

namespace detail {
// The same as the local-point query for a node whose local-to-world matrix is known.
bool LocalPoint(const Matrix4x4& localToWorld, const Ray& ray, Vector3& local);
Ray ScreenRay(Vector2 screenPoint, const Camera* camera);
}  // namespace detail

}  // namespace zorvan::engine::RectTransformUtility
