/*
 * Keeps a list of enabled colliders and answers ray queries against single boxes and spheres.
 * OnEnable and OnDisable maintain the list, which detail::LiveColliders exposes for reading. Each
 * Raycast returns the world-space point, normal and distance, or nothing on a miss; neither looks
 * at isTrigger. A ray that starts inside a shape hits at its own origin, with the normal facing
 * back along the ray.
 */
#include "engine/render2d/Collider.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "engine/core/Node.h"

namespace zorvan::engine {

namespace {

std::vector<Collider*>& liveColliders() {
    static std::vector<Collider*> colliders;
    return colliders;
}

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// This is the live list, not a copy: enabling or disabling a collider while iterating over it can
// invalidate the iterators.
const std::vector<Collider*>& detail::LiveColliders() { return liveColliders(); }

void Collider::OnEnable() { liveColliders().push_back(this); }

// The list holds raw pointers, so a collider has to be disabled before it is destroyed.
void Collider::OnDisable() { std::erase(liveColliders(), this); }

void Collider::VisitFields(FieldVisitor& visitor) { visitor.Field("isTrigger", isTrigger); }

void BoxCollider::SetCenter(Vector3 value) {
    if (!Finite(value)) throw std::invalid_argument("BoxCollider: centre must be finite");
    center = value;
}

void BoxCollider::SetSize(Vector3 value) {
    // Zero sides are allowed and give a flat box.
    if (!Finite(value) || value.x < 0 || value.y < 0 || value.z < 0)
        throw std::invalid_argument("BoxCollider: size must be finite and not negative");
    size = value;
}

std::optional<Collider::Hit> BoxCollider::Raycast(const Ray& ray, float maxDistance) const {
    const Node* node = GetNode();
    if (!node || ray.direction == Vector3{}) return std::nullopt;
    // Slab test in the box's local space; distances are measured back in world space.
    const Matrix4x4 toLocal = node->WorldToLocalMatrix();
    const Vector3 o = toLocal.MultiplyPoint3x4(ray.origin) - center;
    // The direction is not renormalised after the transform, so the same t marks the same point
    // along the ray in local and world space.
    const Vector3 d = toLocal.MultiplyVector(ray.direction);
    const Vector3 half = size * 0.5f;
    float tNear = -std::numeric_limits<float>::infinity(), tFar = std::numeric_limits<float>::infinity();
    int axisNear = -1;
    for (int a = 0; a < 3; ++a) {
        // The ray runs parallel to this pair of faces, so dividing would be meaningless; it can
        // only hit if it starts between them.
        if (std::fabs(d[a]) < 1e-12f) {
            if (o[a] < -half[a] || o[a] > half[a]) return std::nullopt;
            continue;
        }
        float t1 = (-half[a] - o[a]) / d[a], t2 = (half[a] - o[a]) / d[a];
        if (t1 > t2) std::swap(t1, t2);
        // tNear is the last entry into a slab and tFar the first exit; once they cross, the ray
        // misses. With half 0.5, origin -5 and direction 1 on an axis, the ray enters at 4.5 and
        // leaves at 5.5.
        if (t1 > tNear) {
            tNear = t1;
            axisNear = a;
        }
        tFar = std::min(tFar, t2);
        if (tNear > tFar) return std::nullopt;
    }
    // The box lies wholly behind the origin.
    if (tFar < 0) return std::nullopt;
    const float t = std::max(tNear, 0.f);
    const Vector3 localHit = o + d * t;
    const Vector3 world = node->TransformPoint(localHit + center);
    const float distance = Vector3::Distance(ray.origin, world);
    if (distance > maxDistance) return std::nullopt;
    Vector3 normal = -ray.direction;
    if (tNear >= 0 && axisNear >= 0) {
        Vector3 n;
        // The entered face looks against the ray: travelling towards +x, it hits the -x face.
        n[axisNear] = d[axisNear] > 0 ? -1.f : 1.f;
        normal = node->TransformDirection(n).Normalized();
    }
    return Hit{world, normal, distance};
}

void BoxCollider::VisitFields(FieldVisitor& visitor) {
    Collider::VisitFields(visitor);
    visitor.Field("center", center);
    visitor.Field("size", size);
}

void SphereCollider::SetCenter(Vector3 value) {
    if (!Finite(value)) throw std::invalid_argument("SphereCollider: centre must be finite");
    center = value;
}

void SphereCollider::SetRadius(float value) {
    if (!std::isfinite(value) || value < 0) throw std::invalid_argument("SphereCollider: radius must be finite and >= 0");
    radius = value;
}

std::optional<Collider::Hit> SphereCollider::Raycast(const Ray& ray, float maxDistance) const {
    const Node* node = GetNode();
    if (!node || ray.direction == Vector3{}) return std::nullopt;
    const Vector3 s = node->LossyScale();
    // The largest scale keeps the shape a sphere under uneven scaling: radius 0.5 with scale (1,
    // 2, -3) becomes 1.5.
    const float r = radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    const Vector3 c = node->TransformPoint(center);
    const Vector3 oc = ray.origin - c;
    // Solves t² + 2bt + cc = 0, whose leading 1 presumes a direction of unit length. From 5 units
    // before the centre of a sphere of radius 1, b = -5, cc = 24 and disc = 1, so the nearer root
    // is t = 4.
    const float b = Vector3::Dot(oc, ray.direction);
    const float cc = oc.SqrMagnitude() - r * r;
    if (cc <= 0) return Hit{ray.origin, -ray.direction, 0.f};  // starts inside
    const float disc = b * b - cc;
    // The origin is outside by now, so a positive b means the ray is heading away from the sphere.
    if (disc < 0 || b > 0) return std::nullopt;
    const float t = -b - std::sqrt(disc);
    if (t > maxDistance) return std::nullopt;
    const Vector3 p = ray.GetPoint(t);
    return Hit{p, (p - c).Normalized(), t};
}

void SphereCollider::VisitFields(FieldVisitor& visitor) {
    Collider::VisitFields(visitor);
    visitor.Field("center", center);
    visitor.Field("radius", radius);
}

}  // namespace zorvan::engine
