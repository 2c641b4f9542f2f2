#pragma once
// Copies and destruction of nodes and components.
//
// Instantiate makes a deep copy of a node tree: nodes with their transform, flags, layer
// and tag; components through their type's copy constructor, then handles that pointed
// inside the original tree re-pointed at the copies (see Component::VisitFields). The copy
// is named original + "(Clone)"; its components wake inside the call when it is active.
#include "engine/core/Node.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector.h"

namespace zorvan::engine {

// Under parent keeping the original's local values, or a root of the active scene.
// worldPositionStays places the copy at the original's world pose instead.
Node* Instantiate(const Node& original, Node* parent = nullptr, bool worldPositionStays = false);
Node* Instantiate(const Node& original, Vector3 position, Quaternion rotation, Node* parent = nullptr);

// Copies the component's whole node and returns the matching component of the copy.
template <typename T>
T* Instantiate(const T& component, Node* parent = nullptr) {
    const Node* node = component.GetNode();
    if (!node) return nullptr;
    int index = 0;
    while (node->GetComponentAt(index) != &component) ++index;
    Node* copy = Instantiate(*node, parent);
    return copy ? static_cast<T*>(copy->GetComponentAt(index)) : nullptr;
}

// Takes effect at the end of the frame; the object stays usable until then.
void Destroy(Object* object);
// At once. Destroying a node destroys its subtree.
void DestroyImmediate(Object* object);

}  // namespace zorvan::engine
