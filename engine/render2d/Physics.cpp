/*
 * Answers ray queries by walking the live colliders and keeping the nearest hit that passes the
 * trigger and layer filters. A global flag decides about triggers when the query leaves the choice
 * open.
 */
#include "engine/render2d/Physics.h"

#include "engine/core/FrameHooks.h"
#include "engine/core/Node.h"

namespace zorvan::engine::Physics {

namespace {
bool hitTriggers = true;
FrameHooks::Token reset = 0;
}  // namespace

bool QueriesHitTriggers() { return hitTriggers; }

void SetQueriesHitTriggers(bool value) {
    hitTriggers = value;
    // The setting goes with the engine instance.
    if (!reset)
        reset = FrameHooks::Add(FrameHooks::Phase::Shutdown, [] {
            hitTriggers = true;
            // Clearing the token lets the next SetQueriesHitTriggers call register the hook again.
            reset = 0;
        });
}

bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int32_t layerMask, QueryTriggerInteraction triggers) {
    if (!(maxDistance >= 0)) return false;
    const bool withTriggers = triggers == QueryTriggerInteraction::UseGlobal ? hitTriggers
                                                                            : triggers == QueryTriggerInteraction::Collide;
    bool found = false;
    for (Collider* c : detail::LiveColliders()) {
        if (c->IsTrigger() && !withTriggers) continue;
        const int layer = c->GetNode()->Layer();
        // The range test must come first, as shifting by a negative count or by 32 or more is
        // undefined.
        if (layer < 0 || layer > 31 || !((static_cast<uint32_t>(layerMask) >> layer) & 1u)) continue;
        // Once something is hit, its distance becomes the limit for the remaining colliders; on a
        // tie the earlier one stays.
        const auto h = c->Raycast(ray, found ? hit.distance : maxDistance);
        if (!h || (found && h->distance >= hit.distance)) continue;
        hit = {h->point, h->normal, h->distance, c};
        found = true;
    }
    return found;
}

}  // namespace zorvan::engine::Physics
