/*
 * Checks the two-bone limb solver, first called directly on bare node chains, then through the
 * character component that runs it each frame. MakeLimb builds the root, mid and tip chain that
 * both halves use. The direct tests compare the solved pose with hand-computed geometry. In the
 * character tests an animator holds the limb straight, a frame is stepped at a chosen camera
 * distance, and the tip position or elbow angle shows how much of the solve was applied on top of
 * the animation.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Instantiate.h"
#include "engine/core/Node.h"
#include "engine/render2d/Animator.h"
#include "engine/render2d/Camera.h"
#include "engine/render2d/Collider.h"
#include "src/behaviours/AIBoundedIkSolver.h"
#include "src/behaviours/AICharacterAnimation.h"
#include "tests/support/PlayerFixture.h"

using namespace zorvan::engine;
using zorvan::McpBridge::AICharacterAnimation;
using zorvan::McpBridge::AIBoundedIkSolver::SolveTwoBoneInPlace;

namespace {

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void ExpectNear(Vector3 a, Vector3 b, float eps = 2e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

struct Limb {
    Node* root;
    Node* mid;
    Node* tip;
};

// Root at `at`, mid and tip placed in world space as children.
Limb MakeLimb(Vector3 at, Vector3 midAt, Vector3 tipAt, const char* name = "limb") {
    // Each parent is placed before its child is positioned, because moving a parent afterwards
    // would carry the child along. No rotation is set, which is why later tests can read an
    // identity rotation as an untouched joint.
    Node* root = Node::Create(name);
    root->SetPosition(at);
    Node* mid = Node::Create("mid", root);
    mid->SetPosition(midAt);
    Node* tip = Node::Create("tip", mid);
    tip->SetPosition(tipAt);
    return {root, mid, tip};
}

class LimbIkTest : public zorvan::test::PlayerFixture {
protected:
    void SetUp() override { StartPlayer(); }
};

}  // namespace

// Bone lengths a and b, a target at distance d: the law of cosines fixes the tip at
// min(max(d, |a-b|), a+b) from the root, in the target's direction.
TEST_F(LimbIkTest, TwoBoneSolveMatchesTheClosedForm) {
    // The root sits at the origin, so mid and tip double as offsets: a is the length of mid and b
    // the length of tip - mid.
    struct Case {
        const char* what;
        Vector3 mid, tip, target;
        float expectTipDistance;  // from the root, along the target's direction
        // Two unit bones spanning 1.9999 leave the mid joint about 0.01 beside the line (its
        // cosine is 0.99995), too much for the 1e-3 used on reachable targets.
        float eps;                // out of reach the limb keeps a hair of bend: 1e-4 short of straight
    };
    // In the first row both bones are 1 long and the target (1.2, 0.9) is 1.5 away, inside the
    // limit of 2, so the tip lands on it. (5, 5, 5) is 8.66 away and is cut to 2. In the last row
    // the bones are 1 and 0.5, so a target 0.22 away is pushed out to 0.5.
    const Case cases[] = {
        {"reachable, bent", {0.7071f, 0.7071f, 0}, {1.4142f, 0, 0}, {1.2f, 0.9f, 0}, 1.5f, 1e-3f},
        {"reachable, straight", {1, 0, 0}, {2, 0, 0}, {1, 1, 0}, 1.41421f, 1e-3f},
        {"target along up, straight", {1, 0, 0}, {2, 0, 0}, {0, 1.5f, 0}, 1.5f, 1e-3f},
        {"out of reach", {1, 0, 0}, {2, 0, 0}, {0, 3, 0}, 2.f, 0.015f},
        {"far out of reach, 3D", {0, 1, 0}, {0, 1, 1}, {5, 5, 5}, 2.f, 0.015f},
        {"closer than |a-b|", {1, 0, 0}, {1.5f, 0, 0}, {0.2f, 0.1f, 0}, 0.5f, 0.015f},
    };
    for (const Case& c : cases) {
        Limb l = MakeLimb({}, c.mid, c.tip, c.what);
        // Measured from the case data, not from the nodes, so the length checks below compare the
        // solved pose with the starting one.
        float a = c.mid.Magnitude(), b = (c.tip - c.mid).Magnitude();
        Vector3 solved;
        // The solver turns the nodes themselves, hence a fresh limb per case. The 1 after the
        // target is the weight; the 0 before the output sets no reach cap, since the far rows
        // still expect the full length of 2.
        ASSERT_TRUE(SolveTwoBoneInPlace(l.root, l.mid, l.tip, c.target, 1, 1, 0, solved)) << c.what;
        // The reported position must be where the tip node really ended up, so this tolerance is
        // much tighter than the geometric one.
        ExpectNear(solved, l.tip->Position(), 1e-5f);
        ExpectNear(solved, c.target.Normalized() * c.expectTipDistance, c.eps);
        // The bones keep their lengths.
        EXPECT_NEAR(l.mid->Position().Magnitude(), a, 1e-3f) << c.what;
        EXPECT_NEAR((l.tip->Position() - l.mid->Position()).Magnitude(), b, 1e-3f) << c.what;
    }
}

TEST_F(LimbIkTest, BendPlaneAndSideComeFromTheCurrentPose) {
    // Bent upwards: the solved elbow stays above the line to the target (solved again each
    // frame from the animated pose, a flipping side would hyperextend the joint).
    Limb up = MakeLimb({}, {0.7071f, 0.7071f, 0}, {1.4142f, 0, 0});
    Vector3 solved;
    // With unit bones and a target 1.6 away, the elbow sits 0.8 along the line and sqrt(1 - 0.64)
    // = 0.6 above it, well clear of the 0.1 threshold.
    ASSERT_TRUE(SolveTwoBoneInPlace(up.root, up.mid, up.tip, {1.6f, 0, 0}, 1, 1, 0, solved));
    EXPECT_GT(up.mid->Position().y, 0.1f);
    EXPECT_NEAR(up.mid->Position().z, 0, 1e-4f);
    Limb down = MakeLimb({}, {0.7071f, -0.7071f, 0}, {1.4142f, 0, 0}, "down");
    // Same target with the start pose mirrored: the elbow must now settle near -0.6.
    ASSERT_TRUE(SolveTwoBoneInPlace(down.root, down.mid, down.tip, {1.6f, 0, 0}, 1, 2, 0, solved));
    EXPECT_LT(down.mid->Position().y, -0.1f);
    // A straight limb bends in the plane of the root's up axis.
    Limb straight = MakeLimb({}, {1, 0, 0}, {2, 0, 0}, "straight");
    // Parallel bones span no plane of their own, so another axis has to supply one. Here the
    // target and the up axis both lie in the XY plane, and any z on the elbow would mean a
    // different plane was chosen.
    ASSERT_TRUE(SolveTwoBoneInPlace(straight.root, straight.mid, straight.tip, {1, 1, 0}, 1, 1, 0, solved));
    EXPECT_NEAR(straight.mid->Position().z, 0, 1e-4f);
}

TEST_F(LimbIkTest, TargetAtTheRootFoldsTheLimbAlongTheForwardAxis) {
    Limb l = MakeLimb({}, {1, 0, 0}, {2, 0, 0});
    Vector3 solved;
    // A target on the root gives no direction to reach in, and normalising that zero vector must
    // not leak NaN into the joints. Equal bones allow a distance of |1 - 1| = 0, so the tip can
    // fold right back onto the root.
    ASSERT_TRUE(SolveTwoBoneInPlace(l.root, l.mid, l.tip, {0, 0, 0}, 1, 2, 0, solved));
    EXPECT_TRUE(Finite(l.mid->Position()));
    EXPECT_LT(solved.Magnitude(), 0.01f);
    // With equal bones the mid joint lies d/2 along the reach line. As d is close to 0 here, the
    // joint stands at right angles to the forward axis.
    EXPECT_NEAR(Vector3::Dot(l.mid->Position(), Vector3::Forward()), 0, 1e-3f);
}

TEST_F(LimbIkTest, MaxReachCapsTheStretch) {
    Limb l = MakeLimb({}, {1, 0, 0}, {2, 0, 0});
    Vector3 solved;
    // Unit bones reaching 1.5 put the mid joint at 1.5 / 2 = 0.75 along the line, although the
    // limb could stretch to 2.
    ASSERT_TRUE(SolveTwoBoneInPlace(l.root, l.mid, l.tip, {0, 3, 0}, 1, 1, 1.5f, solved));
    // The mid joint goes where a 1.5 reach puts it; the lower bone then aims at the target.
    EXPECT_NEAR(l.mid->Position().y, 0.75f, 2e-3f);
    // The tip is not expected at 1.5: from a mid joint 0.66 off the line, a lower bone aimed at
    // (0, 3, 0) ends about 1.75 from the root.
    EXPECT_TRUE(Finite(solved));
}

TEST_F(LimbIkTest, HalfWeightTurnsEachJointHalfWay) {
    Limb full = MakeLimb({}, {1, 0, 0}, {2, 0, 0}, "full");
    Limb half = MakeLimb({}, {1, 0, 0}, {2, 0, 0}, "half");
    Vector3 target{1, 1, 0.3f}, solved;
    Quaternion start = full.root->Rotation();
    ASSERT_TRUE(SolveTwoBoneInPlace(full.root, full.mid, full.tip, target, 1, 1, 0, solved));
    ASSERT_TRUE(SolveTwoBoneInPlace(half.root, half.mid, half.tip, target, 0.5f, 1, 0, solved));
    float fullAngle = Quaternion::Angle(start, full.root->Rotation());
    // Guards the next check, which would pass for nothing if the full solve had barely turned the
    // root.
    EXPECT_GT(fullAngle, 10);
    // Measured on the root because the mid joint's world rotation also contains its parent's turn.
    EXPECT_NEAR(Quaternion::Angle(start, half.root->Rotation()), fullAngle / 2, 0.05f);
    // Weight 0, and NaN weight, change nothing and succeed.
    Limb none = MakeLimb({}, {1, 0, 0}, {2, 0, 0}, "none");
    EXPECT_TRUE(SolveTwoBoneInPlace(none.root, none.mid, none.tip, target, 0, 1, 0, solved));
    EXPECT_TRUE(SolveTwoBoneInPlace(none.root, none.mid, none.tip, target, std::nanf(""), 1, 0, solved));
    EXPECT_EQ(none.root->Rotation(), Quaternion::Identity());
}

TEST_F(LimbIkTest, BadInputFailsAndMovesNothing) {
    float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    Limb l = MakeLimb({}, {1, 0, 0}, {2, 0, 0});
    // A bone of zero length has no direction to turn and would put a zero divisor in the law of
    // cosines, so the solver has to refuse it.
    Limb zeroUpper = MakeLimb({}, {0, 0, 0}, {1, 0, 0}, "zero upper");
    Limb zeroLower = MakeLimb({}, {1, 0, 0}, {1, 0, 0}, "zero lower");
    Vector3 solved;
    EXPECT_FALSE(SolveTwoBoneInPlace(l.root, l.mid, l.tip, {nan, 0, 0}, 1, 1, 0, solved));
    EXPECT_FALSE(SolveTwoBoneInPlace(l.root, l.mid, l.tip, {0, inf, 0}, 1, 1, 0, solved));
    EXPECT_FALSE(SolveTwoBoneInPlace(l.root, nullptr, l.tip, {1, 1, 0}, 1, 1, 0, solved));
    EXPECT_FALSE(SolveTwoBoneInPlace(l.root, l.mid, nullptr, {1, 1, 0}, 1, 1, 0, solved));
    // Four failed calls have shared this variable, and it still equals a default vector: a refusal
    // hands back no position.
    EXPECT_EQ(solved, Vector3{});
    EXPECT_FALSE(SolveTwoBoneInPlace(zeroUpper.root, zeroUpper.mid, zeroUpper.tip, {1, 1, 0}, 1, 1, 0, solved));
    EXPECT_FALSE(SolveTwoBoneInPlace(zeroLower.root, zeroLower.mid, zeroLower.tip, {1, 1, 0}, 1, 1, 0, solved));
    Limb broken = MakeLimb({}, {1, 0, 0}, {2, 0, 0}, "broken");
    // A NaN on the root spreads to the world positions of its children, so this covers a broken
    // chain with a valid target.
    broken.root->SetLocalPosition({nan, 0, 0});
    EXPECT_FALSE(SolveTwoBoneInPlace(broken.root, broken.mid, broken.tip, {1, 1, 0}, 1, 1, 0, solved));
    EXPECT_EQ(l.root->Rotation(), Quaternion::Identity());
    EXPECT_EQ(l.mid->Rotation(), Quaternion::Identity());
    EXPECT_EQ(zeroLower.root->Rotation(), Quaternion::Identity());
}

namespace {

// A character whose animation holds the right arm straight out; the IK reaches for a target.
class CharacterIkTest : public LimbIkTest {
protected:
    void SetUp() override {
        LimbIkTest::SetUp();
        character = Node::Create("character");
        animator = character->AddComponent<Animator>();
        arm = MakeLimb({}, {1, 0, 0}, {2, 0, 0}, "arm");
        // The arm hangs under the character that owns the animator and the solver component.
        arm.root->SetParent(character);
        // The animator writes these rotations back every frame, so each solve starts from a
        // straight arm and not from the previous result.
        animator->SetPose(arm.root, Quaternion::Identity());
        animator->SetPose(arm.mid, Quaternion::Identity());
        target = Node::Create("target");
        target->SetPosition({1, 1, 0});
        camera = Node::Create("camera");
        ik = character->AddComponent<AICharacterAnimation>();
        ik->enableIK = true;
        ik->animator = animator;
        ik->root = character;
        ik->lodCamera = camera;
        ik->rightUpperArm = arm.root;
        ik->rightLowerArm = arm.mid;
        ik->rightHand = arm.tip;
        ik->RightHandTarget = target;
    }
    void At(float distance) {
        // The character stays at the origin, so this z makes the camera exactly `distance` away
        // from it.
        camera->SetPosition({0, 0, -distance});
        Step();
    }
    // The straight arm reaching for (1, 1, 0) keeps its shoulder and turns only the elbow.
    float Bend() const { return Quaternion::Angle(Quaternion::Identity(), arm.mid->Rotation()); }
    Node* character = nullptr;
    Animator* animator = nullptr;
    Limb arm{};
    Node* target = nullptr;
    Node* camera = nullptr;
    AICharacterAnimation* ik = nullptr;
};

}  // namespace

TEST_F(CharacterIkTest, SolvesAfterTheAnimationEveryFrame) {
    At(5);
    // The elbow rests at (1, 0, 0), one unit below the target, which is the length of the lower
    // bone. Turning the elbow by 90 degrees is enough.
    ExpectNear(arm.tip->Position(), {1, 1, 0});
    At(5);  // the animation put the arm back; the IK bends it again
    ExpectNear(arm.tip->Position(), {1, 1, 0});
    animator->SetEnabled(false);
    // With the animator off nothing rewrites the pose, so the shoulder is straightened by hand and
    // must stay that way through the next frame.
    arm.root->SetRotation(Quaternion::Identity());
    At(5);
    EXPECT_EQ(arm.root->Rotation(), Quaternion::Identity());
    animator->SetEnabled(true);
    ik->enableIK = false;
    At(5);
    // With the solver off and the animator on, the arm is straight again, so no earlier bend
    // lingers.
    ExpectNear(arm.tip->Position(), {2, 0, 0});
}

TEST_F(CharacterIkTest, DistanceFadesAndSwitchesWithHysteresis) {
    At(5);
    float full = Bend();
    EXPECT_NEAR(full, 90, 0.1f);
    // The fade falls from 1 at distance 10 to 0 at 30: 1 - (20 - 10) / 20 = 0.5, which gives 45 of
    // the 90 degrees.
    At(20);  // fade 0.5
    EXPECT_NEAR(Bend(), full / 2, 0.1f);
    // The switch has a margin of 1 on either side of 30. A distance of 31 still counts as on,
    // while the fade, -0.05 by the formula, is held at 0.
    At(31);  // still on, at fade 0
    EXPECT_TRUE(ik->DistanceActive());
    EXPECT_NEAR(Bend(), 0, 1e-3f);
    At(31.5f);
    EXPECT_FALSE(ik->DistanceActive());
    At(29.5f);  // needs to come below 29
    EXPECT_FALSE(ik->DistanceActive());
    At(28.5f);
    EXPECT_TRUE(ik->DistanceActive());
    // 28.5 is 18.5 past the near distance, leaving a weight of 0.075, or about 6.75 degrees of
    // bend.
    EXPECT_NEAR(Bend(), full * (1 - 18.5f / 20), 0.1f);
}

TEST_F(CharacterIkTest, WithoutCameraOrRootItSolvesAtFullWeight) {
    ik->lodCamera = nullptr;
    // Toggling the component makes it go through enabling again with the camera field empty. At
    // 100 units a camera in use would have switched the solve off.
    ik->SetEnabled(false);
    ik->SetEnabled(true);  // no main camera in this scene
    At(100);
    ExpectNear(arm.tip->Position(), {1, 1, 0});
}

TEST_F(CharacterIkTest, DestroyedTargetsAndBrokenTransformsLeaveTheAnimatedPose) {
    At(5);
    Destroy(target);  // mid-frame: gone at the end of this frame
    // The first step still ends with the target being removed; the second is the first full frame
    // without it. The test leaves the target field set, so the component must cope by itself.
    At(5);
    At(5);
    ExpectNear(arm.tip->Position(), {2, 0, 0});
    Node* nanTarget = Node::Create("nan");
    nanTarget->SetPosition({std::nanf(""), 0, 0});
    ik->RightHandTarget = nanTarget;
    At(5);
    EXPECT_TRUE(Finite(arm.tip->Position()));
    // Set directly, because At() would overwrite the NaN with a valid position.
    camera->SetPosition({std::nanf(""), 0, 0});
    Step();
    EXPECT_TRUE(Finite(arm.tip->Position()));
}

TEST_F(CharacterIkTest, SettingsAreClampedWhenEdited) {
    ik->nearDistance = -5;
    ik->farDistance = 0;
    ik->distanceHysteresis = 50;
    ik->groundProbeInterval = 9;
    ik->weight = std::nanf("");
    // The limits depend on each other: near rises to 0.01, far must then lie 0.01 above it at
    // 0.02, and the hysteresis shrinks from 50 to that 0.01 gap.
    ik->OnValidate();
    EXPECT_FLOAT_EQ(ik->nearDistance, 0.01f);
    EXPECT_FLOAT_EQ(ik->farDistance, 0.02f);
    EXPECT_NEAR(ik->distanceHysteresis, 0.01f, 1e-6f);
    EXPECT_FLOAT_EQ(ik->groundProbeInterval, 1);
    EXPECT_EQ(ik->weight, 0);
}

TEST_F(CharacterIkTest, FeetStandOnTheGroundFoundBelowTheirTargets) {
    Node* ground = Node::Create("ground");
    ground->SetLayer(8);
    ground->SetPosition({0, -1.2f, 0});
    ground->AddComponent<BoxCollider>()->SetSize({10, 0.2f, 10});  // top at y = -1.1
    Limb leg = MakeLimb({}, {0, -1, 0}, {0, -2, 0}, "leg");
    leg.root->SetParent(character);
    animator->SetPose(leg.root, Quaternion::Identity());
    animator->SetPose(leg.mid, Quaternion::Identity());
    Node* footTarget = Node::Create("foot target");
    footTarget->SetPosition({0.3f, -1.0f, 0});
    ik->leftUpperLeg = leg.root;
    ik->leftLowerLeg = leg.mid;
    ik->leftFoot = leg.tip;
    ik->LeftFootTarget = footTarget;
    ik->useGrounding = true;
    // Bit 8 matches the layer given to the ground box.
    ik->groundMask = 1 << 8;
    At(5);
    // The foot target floats at -1.0, 0.1 above the box. Grounding keeps its x and lowers it to
    // the surface, about 1.14 from the hip and so within the leg's reach of 2.
    ExpectNear(leg.tip->Position(), {0.3f, -1.1f, 0});
    ExpectNear(ik->GroundedTarget(footTarget, true), {0.3f, -1.1f, 0});
    ik->useGrounding = false;
    At(5);
    ExpectNear(leg.tip->Position(), {0.3f, -1.0f, 0});
}
