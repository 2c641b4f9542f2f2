/*
 * Turns a screen point into a ray, brings it into a node's local space and meets it with the plane
 * z = 0 there. Both point queries share LocalPoint; one maps the hit back to world space, the
 * other drops z and also serves the containment test. A query that fails leaves its output
 * untouched.
 */
#include "engine/ui/RectTransformUtility.h"

#include <cmath>

namespace zorvan::engine::RectTransformUtility {

Ray detail::ScreenRay(Vector2 screenPoint, const Camera* camera) {
    if (camera) return camera->ScreenPointToRay(screenPoint);
    // Overlay: the screen looks along +z onto the canvas plane.
    return Ray{{screenPoint.x, screenPoint.y, -1e5f}, {0, 0, 1}};
}

bool detail::LocalPoint(const Matrix4x4& localToWorld, const Ray& ray, Vector3& local) {
    const Matrix4x4 toLocal = localToWorld.Inverse();
    const Vector3 o = toLocal.MultiplyPoint3x4(ray.origin);
    // The direction is not normalised; t is measured in the same transformed units, so the hit
    // comes out right under any invertible scale.
    const Vector3 d = toLocal.MultiplyVector(ray.direction);
    if (std::fabs(d.z) < 1e-12f) return false;
    const float t = -o.z / d.z;
    // Written as a negated comparison so that NaN is refused along with planes behind the origin.
    if (!(t >= 0) || !std::isfinite(t)) return false;
    local = o + d * t;
    // Removes the rounding residue, as the hit lies in the plane by construction.
    local.z = 0;
    return true;
}

bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* camera,
                                        Vector3& worldPoint) {
    const Node* node = rect.GetNode();
    if (!node) return false;
    const Matrix4x4 m = node->LocalToWorldMatrix();
    Vector3 local;
    if (!detail::LocalPoint(m, detail::ScreenRay(screenPoint, camera), local)) return false;
    worldPoint = m.MultiplyPoint3x4(local);
    return true;
}

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* camera,
                                        Vector2& localPoint) {
    const Node* node = rect.GetNode();
    if (!node) return false;
    Vector3 local;
    if (!detail::LocalPoint(node->LocalToWorldMatrix(), detail::ScreenRay(screenPoint, camera), local)) return false;
    localPoint = {local.x, local.y};
    return true;
}

bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* camera) {
    Vector2 local;
    return ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local) && rect.GetRect().Contains(local);
}

Vector2 WorldToScreenPoint(const Camera* camera, Vector3 worldPoint) {
    if (!camera) return {worldPoint.x, worldPoint.y};
    const Vector3 s = camera->WorldToScreenPoint(worldPoint);
    return {s.x, s.y};
}

}  // namespace zorvan::engine::RectTransformUtility
