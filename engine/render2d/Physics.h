#pragma once
// Ray queries against the live colliders. A layer mask has bit n set for node layer n; layer
// 2 ("Ignore Raycast") is left out of the default mask. Triggers are hit when the query asks
// for them, or by default when QueriesHitTriggers is on (on again with every new engine
// instance).
#include <cstdint>

#include "engine/render2d/Collider.h"
#include "engine/render2d/Ray.h"

namespace zorvan::engine {

enum class QueryTriggerInteraction : int32_t { UseGlobal = 0, Ignore = 1, Collide = 2 };

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Collider* collider = nullptr;
};

namespace Physics {

inline constexpr int IgnoreRaycastLayer = 2;
inline constexpr int32_t AllLayers = -1;
inline constexpr int32_t DefaultRaycastLayers = ~(1 << IgnoreRaycastLayer);

bool QueriesHitTriggers();
void SetQueriesHitTriggers(bool value);

// The nearest hit within maxDistance (NaN or negative: nothing is hit).
bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Mathf::Infinity,
             int32_t layerMask = DefaultRaycastLayers,
             QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

}  // namespace Physics
}  // namespace zorvan::engine
