/*
 * Answers which node or component a tween record touches by looking its target and owner
 * references up at the time of the call. Component references lead on to their nodes, and a
 * reference without a live object gives null and so matches nothing.
 */
#include "src/tween/TweenTargets.h"

namespace zorvan::TweenTargets {
namespace {

template <typename T>
engine::Node* NodeOf(const engine::Ref<T>& ref) {
    T* c = ref.Get();
    return c ? c->GetNode() : nullptr;
}

}  // namespace

engine::Node* OwnerNode(const UIAnimation& a) {
    engine::Object* owner = a.Owner.Get();
    if (!owner) return nullptr;
    if (auto* node = dynamic_cast<engine::Node*>(owner)) return node;
    if (auto* component = dynamic_cast<engine::Component*>(owner)) return component->GetNode();
    return nullptr;
}

engine::Node* ResolvedNode(const UIAnimation& a) {
    if (engine::Node* n = a.Target.Get()) return n;
    if (engine::Node* n = NodeOf(a.ImageTarget)) return n;
    if (engine::Node* n = NodeOf(a.GraphicTarget)) return n;
    if (engine::Node* n = NodeOf(a.CanvasGroupTarget)) return n;
    return OwnerNode(a);
}

// Tries each reference instead of comparing with ResolvedNode, which stops at the first one
// present: a tween that moves node A for an owner on node B matches both.
bool TouchesNode(const UIAnimation& a, const engine::Node& node) {
    return a.Target.Get() == &node || NodeOf(a.ImageTarget) == &node || NodeOf(a.GraphicTarget) == &node ||
           NodeOf(a.CanvasGroupTarget) == &node || OwnerNode(a) == &node;
}

bool TouchesComponent(const UIAnimation& a, const engine::Component& c) {
    const engine::ObjectId id = c.Id();
    return a.Owner.Id() == id || a.ImageTarget.Id() == id || a.GraphicTarget.Id() == id ||
           a.CanvasGroupTarget.Id() == id;
}

}  // namespace zorvan::TweenTargets
