/*
 * Hands copying and destruction to the world. A copy is given either a world pose or a null one,
 * and null keeps the original's local values.
 */
#include "engine/core/Instantiate.h"

#include "engine/core/World.h"

namespace zorvan::engine {

Node* Instantiate(const Node& original, Node* parent, bool worldPositionStays) {
    const detail::World::Pose pose{original.Position(), original.Rotation()};
    return detail::World::Get().Instantiate(original, parent, worldPositionStays ? &pose : nullptr);
}

Node* Instantiate(const Node& original, Vector3 position, Quaternion rotation, Node* parent) {
    const detail::World::Pose pose{position, rotation};
    return detail::World::Get().Instantiate(original, parent, &pose);
}

void Destroy(Object* object) {
    if (object) detail::World::Get().DestroyLater(*object);
}

// dynamic_cast turns null into null, so a null object does nothing; an object that is neither node
// nor component is ignored too.
void DestroyImmediate(Object* object) {
    auto& world = detail::World::Get();
    if (auto* n = dynamic_cast<Node*>(object)) world.DestroyNow(*n);
    else if (auto* c = dynamic_cast<Component*>(object)) world.DestroyNow(*c);
}

}  // namespace zorvan::engine
