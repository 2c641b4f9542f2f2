/*
 * Decides once per LateUpdate whether and how strongly the limbs bend, then sends four chains
 * through the two-bone solver. LateUpdate turns camera distance into a weight, ApplyChains sets
 * the probe flag for the frame, and Solve picks each goal, which for feet goes through
 * GroundedTarget. The flag must be set before the feet are solved.
 */
#include "src/behaviours/AICharacterAnimation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/render2d/Camera.h"
#include "engine/render2d/Physics.h"
#include "src/behaviours/AIBoundedIkSolver.h"

namespace zorvan::McpBridge {

using engine::Node;
using engine::Vector3;

void AICharacterAnimation::OnEnable() {
    // Without a camera of its own it takes the main one. If neither exists, LateUpdate skips the
    // distance fade and uses the full weight.
    Node* camera = lodCamera.Get();
    if (!camera)
        if (engine::Camera* main = engine::Camera::Main()) camera = main->GetNode();
    cachedCamera.Reset(camera);
    distanceActive = true;
}

void AICharacterAnimation::OnValidate() {
    auto finiteOr = [](float v, float fallback) { return std::isfinite(v) ? v : fallback; };
    // The order matters, as each limit rests on the one before: near 10 and far 5 become far
    // 10.01, which cuts a hysteresis of 1 to about 0.01.
    nearDistance = std::max(finiteOr(nearDistance, 10.f), 0.01f);
    farDistance = std::max(finiteOr(farDistance, 30.f), nearDistance + 0.01f);
    distanceHysteresis = std::clamp(finiteOr(distanceHysteresis, 1.f), 0.f, farDistance - nearDistance);
    groundProbeInterval = std::clamp(finiteOr(groundProbeInterval, 0.12f), 0.01f, 1.f);
    weight = AIBoundedIkSolver::ClampWeight(weight);
}

void AICharacterAnimation::LateUpdate() {
    engine::Animator* anim = animator.Get();
    // Written as a negated test so that a NaN weight also stops here.
    if (!enableIK || !(weight > 0) || !anim || !anim->IsActiveAndEnabled()) return;
    if (Node* lod = lodCamera.Get(); lod && lod != cachedCamera.Get()) cachedCamera.Reset(lod);
    Node* camera = cachedCamera.Get();
    Node* character = root.Get();
    if (!camera || !character) {
        ApplyChains(weight);
        return;
    }
    float d = Vector3::Distance(camera->Position(), character->Position());
    if (std::isnan(d)) return;  // a broken transform: leave the pose as animated
    // With far 30 and hysteresis 1 it switches off above 31 and on again only below 29. In between
    // the last state holds, so a camera hovering near 30 causes no flicker.
    if (!distanceActive) {
        if (!(d < farDistance - distanceHysteresis)) return;
        distanceActive = true;
    } else if (d > farDistance + distanceHysteresis) {
        distanceActive = false;
        return;
    }
    // Full strength up to the near distance, then linear: near 10 and far 30 give 0.5 at distance
    // 20, and 0 from 30 on.
    float fade = 1;
    if (d > nearDistance)
        fade = farDistance == nearDistance
                   ? 1.f
                   : 1.f - std::clamp((d - nearDistance) / (farDistance - nearDistance), 0.f, 1.f);
    ApplyChains(fade * weight);
}

void AICharacterAnimation::ApplyChains(float solveWeight) {
    // One probe timer for both feet: when it is due, both feet probe this frame.
    probeThisFrame = false;
    if (useGrounding && groundMask != 0 && engine::Time::GameTime() >= nextGroundProbe) {
        probeThisFrame = true;
        // Counted from now, not from the missed due time, so a long frame leads to one probe and
        // not a run of them.
        nextGroundProbe = engine::Time::GameTime() + groundProbeInterval;
    }
    Solve(leftUpperArm.Get(), leftLowerArm.Get(), leftHand.Get(), LeftHandTarget.Get(), solveWeight, false, true);
    Solve(rightUpperArm.Get(), rightLowerArm.Get(), rightHand.Get(), RightHandTarget.Get(), solveWeight, false, false);
    Solve(leftUpperLeg.Get(), leftLowerLeg.Get(), leftFoot.Get(), LeftFootTarget.Get(), solveWeight, true, true);
    Solve(rightUpperLeg.Get(), rightLowerLeg.Get(), rightFoot.Get(), RightFootTarget.Get(), solveWeight, true, false);
}

void AICharacterAnimation::Solve(Node* upper, Node* lower, Node* end, Node* target, float w, bool foot, bool left) {
    if (!target) return;
    Vector3 goal = foot ? GroundedTarget(target, left) : target->Position();
    Vector3 solved;
    // One round, with 0 meaning no extra reach cap. A limb with a missing joint is refused by the
    // solver and keeps its animated pose.
    AIBoundedIkSolver::SolveTwoBoneInPlace(upper, lower, end, goal, w, 1, 0, solved);
}

Vector3 AICharacterAnimation::GroundedTarget(Node* target, bool left) {
    Vector3 p = target ? target->Position() : Vector3{};
    if (!target || !useGrounding || groundMask == 0) return p;
    float& lastY = left ? lastGroundYLeft : lastGroundYRight;
    bool& has = left ? hasGroundLeft : hasGroundRight;
    if (probeThisFrame) {
        engine::RaycastHit hit;
        // Starts 0.4 above the target and runs 2 down, so it finds ground from 0.4 above to 1.6
        // below it. A miss keeps the height remembered earlier.
        engine::Ray down(p + Vector3{0, 0.4f, 0}, Vector3{0, -1, 0});
        if (engine::Physics::Raycast(down, hit, 2.f, groundMask, engine::QueryTriggerInteraction::Ignore)) {
            lastY = hit.point.y;
            has = true;
        }
    }
    // Between probes the remembered ground holds, so the foot does not bob on probe frames.
    if (has) p.y = lastY;
    return p;
}

}  // namespace zorvan::McpBridge
