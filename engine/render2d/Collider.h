#pragma once
// Shapes that physics raycasts hit. A collider takes part while it is enabled on an active
// node; its shape follows the node's world position, rotation and scale.
#include <optional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Vector.h"
#include "engine/render2d/Ray.h"

namespace zorvan::engine {

class Collider : public Component {
public:
    Collider() = default;
    Collider(const Collider& other) : Component(other), isTrigger(other.isTrigger) {}

    bool IsTrigger() const { return isTrigger; }
    void SetIsTrigger(bool value) { isTrigger = value; }

    struct Hit {
        Vector3 point;
        Vector3 normal;
        float distance = 0;
    };
    // The first point where the ray enters the shape within maxDistance; a ray starting
    // inside hits at its origin.
    virtual std::optional<Hit> Raycast(const Ray& ray, float maxDistance) const = 0;

    void OnEnable() override;
    void OnDisable() override;
    void VisitFields(FieldVisitor& visitor) override;

private:
    bool isTrigger = false;
};

// An oriented box: centre and size in the node's local space.
class BoxCollider final : public Collider {
public:
    BoxCollider() = default;
    BoxCollider(const BoxCollider& other) = default;

    Vector3 Center() const { return center; }
    // Throws std::invalid_argument unless finite.
    void SetCenter(Vector3 value);
    Vector3 Size() const { return size; }
    // Throws std::invalid_argument unless finite and >= 0 on every axis.
    void SetSize(Vector3 value);

    std::optional<Hit> Raycast(const Ray& ray, float maxDistance) const override;
    void VisitFields(FieldVisitor& visitor) override;

private:
    Vector3 center;
    Vector3 size{1, 1, 1};
};

// A sphere: centre in local space; the radius scales by the largest axis of the node's scale.
class SphereCollider final : public Collider {
public:
    SphereCollider() = default;
    SphereCollider(const SphereCollider& other) = default;

    Vector3 Center() const { return center; }
    void SetCenter(Vector3 value);
    float Radius() const { return radius; }
    // Throws std::invalid_argument unless finite and >= 0.
    void SetRadius(float value);

    std::optional<Hit> Raycast(const Ray& ray, float maxDistance) const override;
    void VisitFields(FieldVisitor& visitor) override;

private:
    Vector3 center;
    float radius = 0.5f;
};

namespace detail {
// Enabled colliders on active nodes, in the order they were enabled.
const std::vector<Collider*>& LiveColliders();
}  // namespace detail

}  // namespace zorvan::engine
