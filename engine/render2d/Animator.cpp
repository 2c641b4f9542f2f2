/*
 * Holds one rotation per joint and reapplies them all on each Update, so a pose lasts until it is
 * replaced or cleared.
 */
#include "engine/render2d/Animator.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/ComponentRegistry.h"

namespace zorvan::engine {
namespace {
// The initializer runs during static initialization, which registers the type without an explicit
// call.
const bool registered = [] {
    ComponentRegistry::Register<Animator>("Animator");
    return true;
}();
}  // namespace

void Animator::SetPose(Node* joint, Quaternion localRotation) {
    if (!joint) throw std::invalid_argument("Animator: pose for a missing joint");
    Quaternion q = localRotation;
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        throw std::invalid_argument("Animator: pose rotation is not finite");
    for (Key& k : pose)
        if (k.joint.Get() == joint) {
            k.rotation = q;
            return;
        }
    Key key;
    key.joint.Reset(joint);
    key.rotation = q;
    pose.push_back(key);
}

void Animator::Update() {
    // A key whose reference yields null is skipped but stays in the list.
    for (Key& k : pose)
        if (Node* joint = k.joint.Get()) joint->SetLocalRotation(k.rotation);
}

}  // namespace zorvan::engine
