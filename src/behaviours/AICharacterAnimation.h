#pragma once
// Bends a 3D character's arms and legs towards target objects after its animation has been
// applied each frame (LateUpdate), fading the effect out with the distance to a camera and
// switching it off beyond the far distance (with hysteresis), optionally grounding the feet.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Vector.h"
#include "engine/render2d/Animator.h"

namespace zorvan::McpBridge {

class AICharacterAnimation final : public engine::Component {
public:
    AICharacterAnimation() = default;
    AICharacterAnimation(const AICharacterAnimation& other) = default;

    bool enableIK = false;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::Node> root;
    engine::Ref<engine::Node> lodCamera;
    float nearDistance = 10;
    float farDistance = 30;
    float distanceHysteresis = 1;
    float groundProbeInterval = 0.12f;
    int32_t groundMask = 0;
    bool useGrounding = false;
    float weight = 1;
    engine::Ref<engine::Node> leftUpperArm, leftLowerArm, leftHand;
    engine::Ref<engine::Node> rightUpperArm, rightLowerArm, rightHand;
    engine::Ref<engine::Node> leftUpperLeg, leftLowerLeg, leftFoot;
    engine::Ref<engine::Node> rightUpperLeg, rightLowerLeg, rightFoot;
    engine::Ref<engine::Node> LeftHandTarget, RightHandTarget, LeftFootTarget, RightFootTarget;

    void ApplyChains(float solveWeight);
    engine::Vector3 GroundedTarget(engine::Node* target, bool left);
    bool DistanceActive() const { return distanceActive; }

    void OnEnable() override;
    void OnValidate() override;
    void LateUpdate() override;

private:
    void Solve(engine::Node* upper, engine::Node* lower, engine::Node* end, engine::Node* target, float w, bool foot,
               bool left);

    float nextGroundProbe = 0;
    float lastGroundYLeft = 0, lastGroundYRight = 0;
    bool hasGroundLeft = false, hasGroundRight = false;
    bool probeThisFrame = false;
    engine::Ref<engine::Node> cachedCamera;
    bool distanceActive = true;
};

}  // namespace zorvan::McpBridge
