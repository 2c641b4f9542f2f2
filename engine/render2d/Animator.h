#pragma once
// The skeletal animation player of a 3D character, reduced to what the shell needs: it can be
// enabled or disabled, and each Update it writes its current pose (a local rotation per joint)
// onto the joints, which are ordinary scene nodes. Anything that corrects the pose (limb IK)
// does so in LateUpdate, after this step.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Quaternion.h"

namespace zorvan::engine {

class Animator final : public Component {
public:
    Animator() = default;
    Animator(const Animator& other) : Component(other) {}

    // The rotation the animation gives joint from now on; a joint set again is replaced.
    // Throws std::invalid_argument for a null joint or a rotation with a non-finite part.
    void SetPose(Node* joint, Quaternion localRotation);
    void ClearPose() { pose.clear(); }

    void Update() override;

private:
    struct Key {
        Ref<Node> joint;
        Quaternion rotation;
    };
    std::vector<Key> pose;
};

}  // namespace zorvan::engine
