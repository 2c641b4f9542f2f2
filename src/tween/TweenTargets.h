#pragma once
// Which nodes and components a tween record touches, for the by-target operations.
#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "src/tween/UIAnimation.h"

namespace zorvan::TweenTargets {

// The owner itself when it is a node, else the node of the owner component; null otherwise.
engine::Node* OwnerNode(const UIAnimation& animation);
// First present of: the target node, the nodes of the image, graphic and group targets, the
// owner's node.
engine::Node* ResolvedNode(const UIAnimation& animation);
// The node is animated (directly or through a component on it) or owns the tween.
bool TouchesNode(const UIAnimation& animation, const engine::Node& node);
// The component is the owner, the image, the graphic or the group target.
bool TouchesComponent(const UIAnimation& animation, const engine::Component& component);

// The live object of a known type behind an id. Receivers capture ids, not handles: an id
// fits in a callback's inline storage, so starting an effect allocates nothing.
template <typename T>
T* Resolve(engine::ObjectId id) {
    return static_cast<T*>(engine::Object::Find(id));
}

}  // namespace zorvan::TweenTargets
