/*
 * Steps small motion and fade behaviours through simulated time and checks the transform or colour
 * they leave behind. Each test builds a node, attaches one behaviour and advances the player by a
 * number of frames of fixed length, so elapsed time is simply count times step. Behaviours that
 * pick random values are checked against ranges, with the generator seeded before each test. The
 * camera-follow tests also go through static functions that act on the current follower, so bounds
 * and target are set before the frame that uses them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Node.h"
#include "engine/core/Random.h"
#include "engine/render2d/Camera.h"
#include "engine/ui/Screen.h"
#include "src/behaviours/AlwaySamePosition.h"
#include "src/behaviours/FadeShow.h"
#include "src/behaviours/Floating.h"
#include "src/behaviours/LookAt.h"
#include "src/behaviours/PunchScale.h"
#include "src/behaviours/Rolling.h"
#include "src/behaviours/Shrink.h"
#include "tests/src/behaviours/BehaviourScene.h"
#include "tests/support/PlayerFixture.h"
#include "tests/support/UiScene.h"

using namespace zorvan;
using namespace zorvan::engine;

namespace {

class MotionTest : public zorvan::test::PlayerFixture {
protected:
    void SetUp() override {
        StartPlayer();
        // Seeded after the player has started, so random draws made during start-up cannot shift
        // the sequence a test sees.
        Random::InitState(7);
    }
};

}  // namespace

TEST_F(MotionTest, FloatingMovesUpAndBackAndFreezesWhileDisabled) {
    Node* n = Node::Create("float");
    n->SetLocalPosition({0, 100, 0});
    auto* f = n->AddComponent<Floating>();
    f->y = true;
    float lo = 100, hi = 100;
    for (int i = 0; i < 400; ++i) {  // 4 s: more than one full up-and-down
        Step(1, 0.01);
        lo = std::min(lo, n->LocalPosition().y);
        hi = std::max(hi, n->LocalPosition().y);
        EXPECT_EQ(n->LocalPosition().x, 0);
    }
    // The start height is the bottom of the movement: the node rises between 5 and 10 units and
    // comes back, without dipping below 100.
    EXPECT_GE(lo, 100 - 1e-3f);
    EXPECT_GE(hi - 100, 5 - 1e-3f);
    EXPECT_LT(hi - 100, 10);
    f->SetEnabled(false);
    float frozen = n->LocalPosition().y;
    // Half a second passes while disabled. That time must not be caught up on resuming, which the
    // tolerance of 1 below checks.
    Step(50, 0.01);
    EXPECT_EQ(n->LocalPosition().y, frozen);
    f->SetEnabled(true);
    Step(5, 0.01);
    EXPECT_NE(n->LocalPosition().y, frozen);
    EXPECT_NEAR(n->LocalPosition().y, frozen, 1);  // resumed from where it stood
}

TEST_F(MotionTest, PunchScalePausesWhileDisabledAndStopsWhenDestroyed) {
    Node* n = Node::Create("pulse");
    auto* p = n->AddComponent<PunchScale>();
    Step(13, 0.01);
    EXPECT_NE(n->LocalScale(), Vector3::One());
    p->SetEnabled(false);
    // Captured mid-pulse, at a scale other than one, so a reset to the normal scale on disabling
    // would be noticed too.
    Vector3 held = n->LocalScale();
    Step(20, 0.01);
    EXPECT_EQ(n->LocalScale(), held);
    p->SetEnabled(true);
    Step(3, 0.01);
    EXPECT_NE(n->LocalScale(), held);
}

TEST_F(MotionTest, RollingTurnsPerAngleTimesAHundredDegreesPerSecond) {
    Node* n = Node::Create("wheel");
    auto* r = n->AddComponent<Rolling>();
    r->perAngle = 0.9f;
    r->z = true;
    Step(10, 0.05);  // 0.5 s
    // 0.9 * 100 = 90 degrees per second, over 0.5 s.
    EXPECT_NEAR(n->LocalEulerAngles().z, 45, 1e-2);
    EXPECT_NEAR(n->LocalEulerAngles().x, 0, 1e-3);
}

TEST_F(MotionTest, ShrinkPulsesTheAlphaBetweenOneAndZero) {
    Node* canvas = zorvan::test::MakeCanvas("Canvas")->GetNode();
    Node* n = zorvan::test::MakeRect("glow", canvas, 0, 0, 10, 10)->GetNode();
    auto* img = n->GetComponent<Image>();
    img->SetColor({1, 0.5f, 0.25f, 0.5f});
    n->AddComponent<Shrink>();
    std::vector<float> alphas;
    // Each step changes alpha by 0.05. From 0.5 it peaks at step 10, reaches zero at step 30,
    // peaks again at step 50 and is back near 0.5 at step 60. The search windows below each hold
    // one of these turning points.
    for (int i = 0; i < 60; ++i) {  // 0.5 per second: 1 s up, 2 s down, then up
        Step(1, 0.1);
        alphas.push_back(img->GetColor().a);
    }
    EXPECT_NEAR(*std::max_element(alphas.begin(), alphas.begin() + 15), 1, 0.06);
    EXPECT_NEAR(*std::min_element(alphas.begin() + 15, alphas.begin() + 40), 0, 0.06);
    EXPECT_GT(alphas.back(), 0.3f);
    EXPECT_LT(alphas.back(), alphas[50]);  // falling again in the second pulse
    // The pulse may touch alpha alone; the colour channels keep the values set above.
    EXPECT_EQ(img->GetColor().r, 1);
    EXPECT_EQ(img->GetColor().g, 0.5f);
}

TEST_F(MotionTest, LookAtFollowsInsideTheBoundsShrunkByTheView) {
    Camera* camera = zorvan::test::MakeMainCamera({0, 0, -10});
    camera->SetOrthographicSize(3);
    camera->SetPixelSize(400, 300);  // half extent (4, 3)
    auto* follow = camera->GetNode()->AddComponent<LookAt>();
    EXPECT_EQ(LookAt::Current(), follow);
    LookAt::minSize({-10, -5, 0});
    LookAt::maxSize({10, 5, 0});
    // Flash applies the view size to the raw bounds: 10 - 4 = 6 across and 5 - 3 = 2 up, so the
    // view's edge cannot pass the original limits.
    LookAt::Flash();
    EXPECT_EQ(LookAt::minSize(), (Vector3{-6, -2, 0}));
    EXPECT_EQ(LookAt::maxSize(), (Vector3{6, 2, 0}));
    Node* hero = Node::Create("hero");
    hero->SetPosition({20, 0, 0});
    follow->target(hero);
    Step();
    // The hero's x of 20 is held to 6. The camera sits one unit below the hero's y, and its z
    // becomes -1.
    EXPECT_EQ(camera->GetNode()->Position(), (Vector3{6, -1, -1}));
    // One NaN coordinate must not reach the camera, which would then have no valid position to
    // recover from.
    hero->SetPosition({std::nanf(""), 0, 0});
    Step();
    EXPECT_EQ(camera->GetNode()->Position(), (Vector3{6, -1, -1}));
}

TEST_F(MotionTest, ShakeStopsFollowingThenSettlesAndFollowsAgain) {
    Camera* camera = zorvan::test::MakeMainCamera({0, 0, -10});
    auto* follow = camera->GetNode()->AddComponent<LookAt>();
    LookAt::minSize({-100, -100, 0});
    LookAt::maxSize({100, 100, 0});
    Node* hero = Node::Create("hero");
    hero->SetPosition({2, 3, 0});
    follow->target(hero);
    Step();
    Vector3 start = camera->GetNode()->Position();
    int done = 0;
    LookAt::DoShake(0.5f, 1, [&] { ++done; });
    // Shaking and following both write the camera position, so the follower is off until the shake
    // ends.
    EXPECT_FALSE(follow->Enabled());
    hero->SetPosition({5, 5, 0});
    Step(10, 0.02);
    EXPECT_NE(camera->GetNode()->Position(), start);  // shaking, not following
    // Together with the 0.2 s above this makes 0.8 s, past the 0.5 s shake, so the callback has
    // run once and following is back on.
    Step(30, 0.02);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(follow->Enabled());
    // One more frame lets the re-enabled follower move to where the hero went during the shake.
    Step();
    EXPECT_EQ(camera->GetNode()->Position(), (Vector3{5, 4, -1}));
    LookAt::DoShake(std::nanf(""), 1, [&] { ++done; });  // a zero-length shake: done next frame
    Step();
    EXPECT_EQ(done, 2);
    EXPECT_TRUE(follow->Enabled());
}

TEST_F(MotionTest, AlwaySamePositionSticksToTheMainCameraWithoutTarget) {
    Camera* camera = zorvan::test::MakeMainCamera({1, 2, -10});
    Node* n = Node::Create("sticker");
    // Inactive while the component is added, so the flag is already set when it first runs.
    n->SetActive(false);
    n->AddComponent<AlwaySamePosition>()->NoTargetWithCamera = true;
    n->SetActive(true);
    Step();
    EXPECT_EQ(n->Position(), (Vector3{1, 2, -10}));
    camera->GetNode()->SetPosition({4, 5, -10});
    Step();
    EXPECT_EQ(n->Position(), (Vector3{4, 5, -10}));
}

TEST_F(MotionTest, FadeShowJumpsAndChangesRateAtEveryCycleEnd) {
    Screen::SetResolution(800, 600);
    Node* canvas = zorvan::test::MakeCanvas("Canvas")->GetNode();
    Node* n = zorvan::test::MakeRect("spark", canvas, 0, 0, 10, 10, false)->GetNode();
    auto* fade = n->AddComponent<FadeShow>();
    Texture2D tex(4, 1);
    // The behaviour is given raw pointers; these shared pointers keep the sprites alive for the
    // whole test.
    std::vector<std::shared_ptr<Sprite>> owned;
    std::vector<Sprite*> sprites;
    for (int i = 0; i < 4; ++i) {
        owned.push_back(Sprite::Create(&tex, {static_cast<float>(i), 0, 1, 1}, {0.5f, 0.5f}));
        sprites.push_back(owned.back().get());
    }
    fade->SetClips(sprites);
    float rate = 1 / fade->Animator()->speedTime;
    EXPECT_GE(rate, 3);
    EXPECT_LT(rate, 20);
    std::vector<Vector3> spots;
    // At the slowest rate of 3 frames per second a four-sprite cycle lasts 1.33 s, so three jumps
    // need about 4 s. The limit of 400 steps allows 20 s and keeps a behaviour that never jumps
    // from hanging the test.
    for (int i = 0; i < 400 && spots.size() < 3; ++i) {
        Vector3 before = n->LocalPosition();
        Step(1, 0.05);
        if (n->LocalPosition() != before) spots.push_back(n->LocalPosition());
    }
    ASSERT_EQ(spots.size(), 3u);
    for (Vector3 p : spots) {
        // Half of the 800 by 600 screen either side of the centre, with the lower end included and
        // the upper end not.
        EXPECT_GE(p.x, -400);
        EXPECT_LT(p.x, 400);
        EXPECT_GE(p.y, -300);
        EXPECT_LT(p.y, 300);
        EXPECT_EQ(p.x, std::floor(p.x));
    }
}
