#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/InputPlayer.h"
#include "src/behaviours/MoveStick.h"
#include "src/utils/UtilsExtendEvents.h"
#include "tests/src/behaviours/BehaviourScene.h"

using namespace zorvan;
using namespace zorvan::engine;
using zorvan::test::MakeRect;
using zorvan::test::SetTouch;

namespace {

class MoveStickTest : public zorvan::test::BehaviourScene {
protected:
    // A 400x400 touch area at the lower-left of the screen; the ring (radius 100) centred at
    // screen (200, 200) with the knob at its centre.
    void SetUp() override {
        BehaviourScene::SetUp();
        area = MakeRect("stick", canvas, 0, 0, 400, 400)->GetNode();
        ring = MakeRect("ring", area, 200, 200, 200, 200);
        ring->SetPivot({0.5f, 0.5f});
        knob = MakeRect("knob", ring->GetNode(), 0, 0, 40, 40);
        knob->SetAnchorMin({0.5f, 0.5f});
        knob->SetAnchorMax({0.5f, 0.5f});
        knob->SetPivot({0.5f, 0.5f});
        knob->SetAnchoredPosition({0, 0});
        stick = area->AddComponent<MoveStick>();
        stick->stickRound = ring;
        stick->dragDirection = [this](Vector2 d) { directions.push_back(d); };
        stick->onDraging = [this](float a) { angles.push_back(a); };
        stick->onBeginDrag = [this] { ++begins; };
        stick->onEndDrag = [this] { ++ends; };
        stick->onClick = [this](Vector2 at) { clicks.push_back(at); };
        Step();
    }
    // Pressed at the ring centre, moved 20 px right (drag starts: events 1 and 2), then to `at`.
    void DragTo(Vector2 at) {
        Press({200, 200});
        Move({220, 200}, {20, 0});
        Move(at, at - Vector2{220, 200});
    }
    Node* area = nullptr;
    RectTransform* ring = nullptr;
    RectTransform* knob = nullptr;
    MoveStick* stick = nullptr;
    std::vector<Vector2> directions;
    std::vector<float> angles;
    std::vector<Vector2> clicks;
    int begins = 0, ends = 0;
};

void ExpectNear(Vector3 a, Vector3 b, float eps = 0.05f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace

TEST(AngleSpliter, EightSectorsClosedAtTheirUpperEnd) {
    using MoveStickExtend_::AngleSpliter;
    struct Case {
        float angle;
        Vector2Int want;
    };
    const Case cases[] = {
        {0, {1, 0}},       {22.5f, {1, 0}},    {22.6f, {1, 1}},
        {67.5f, {1, 1}},   {67.6f, {0, 1}},    {112.5f, {0, 1}},
        {112.6f, {-1, 1}}, {157.5f, {-1, 1}},  {157.6f, {-1, 0}},
        {202.5f, {-1, 0}}, {202.6f, {-1, -1}}, {247.5f, {-1, -1}},
        {247.6f, {0, -1}}, {270, {0, -1}},     {292.5f, {0, -1}},
        {292.6f, {1, -1}}, {337.5f, {1, -1}},  {337.6f, {1, 0}},
        {359.9f, {1, 0}},  {-10, {1, 0}},      {std::nanf(""), {1, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(AngleSpliter(c.angle), c.want) << c.angle;
    EXPECT_EQ(MoveStickExtend_::rightUp, (Vector2Int{1, 1}));
    EXPECT_EQ(MoveStickExtend_::leftDown, (Vector2Int{-1, -1}));
}

TEST_F(MoveStickTest, StartUpFilterThenDirectionAndAnglePerFrame) {
    EXPECT_FLOAT_EQ(stick->GetRadius(), 100);
    Press({200, 200});
    Move({220, 200}, {20, 0});  // begin drag + drag: the first two events
    EXPECT_EQ(begins, 0);
    EXPECT_TRUE(directions.empty());
    ExpectNear(knob->GetNode()->LocalPosition(), {});
    Move({200, 150}, {-20, -50});  // third event: live, straight down
    EXPECT_EQ(begins, 1);
    ASSERT_EQ(directions.size(), 1u);
    EXPECT_NEAR(directions[0].y, -1, 1e-5);
    EXPECT_NEAR(angles[0], 270, 1e-3);
    EXPECT_EQ(MoveStickExtend_::AngleSpliter(angles[0]), (Vector2Int{0, -1}));
    ExpectNear(knob->GetNode()->LocalPosition(), {0, -100, 0});  // on the ring's edge

    // Held still: reported again every frame.
    SetTouch({200, 150}, TouchPhase::Stationary);
    Step();
    EXPECT_EQ(angles.size(), 2u);

    // Dead zone: 5 px from the centre gives zero, 9 px the unit vector.
    Move({205, 200}, {5, 50});
    EXPECT_EQ(directions.back(), (Vector2{0, 0}));
    Move({209, 200}, {4, 0});
    EXPECT_NEAR(directions.back().x, 1, 1e-5);
    EXPECT_NEAR(angles.back(), 0, 1e-3);

    Release({209, 200});
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(stick->Draging());
    ExpectNear(knob->GetNode()->LocalPosition(), {});
    size_t reported = angles.size();
    Step(3);
    EXPECT_EQ(angles.size(), reported);
    EXPECT_TRUE(clicks.empty());  // the click at the end of a drag is swallowed
}

TEST_F(MoveStickTest, BackCenterFollowsTheFingerInsideTheRing) {
    stick->stickCenterType = MoveStick::StickCenterType::BackCenter;
    DragTo({240, 230});  // 50 px out at about 37 degrees: inside
    ExpectNear(knob->GetNode()->LocalPosition(), {40, 30, 0});
    float diagonal = 150 / std::sqrt(2.f);
    Move({200 + diagonal, 200 + diagonal}, {});  // 150 px at 45 degrees: held to the ring
    ExpectNear(knob->GetNode()->LocalPosition(), {70.71f, 70.71f, 0});
    EXPECT_NEAR(angles.back(), 45, 1e-2);
    EXPECT_EQ(MoveStickExtend_::AngleSpliter(angles.back()), MoveStickExtend_::rightUp);
}

TEST_F(MoveStickTest, RotateTurnsTheKnobInPlace) {
    stick->stickCenterType = MoveStick::StickCenterType::Rotate;
    DragTo({100, 200});  // left
    ExpectNear(knob->GetNode()->LocalPosition(), {});
    EXPECT_NEAR(knob->GetNode()->EulerAngles().z, 180, 1e-2);
    Move({200, 100}, {100, -100});  // down: -90 degrees
    EXPECT_NEAR(knob->GetNode()->EulerAngles().z, 270, 1e-2);
}

TEST_F(MoveStickTest, TapsReportTheTouchButNotAfterADragOrWithoutTouches) {
    Press({50, 60});
    Release({50, 60});
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], (Vector2{50, 60}));
    DragTo({200, 300});
    Release({200, 300});
    EXPECT_EQ(clicks.size(), 1u);
    Press({70, 80});  // the next tap works again
    Release({70, 80});
    EXPECT_EQ(clicks.size(), 2u);
    // The mouse alone: the engine reports the click, nobody touched.
    Input::SetMousePosition({50, 50});
    Input::SetMouseButton(0, true);
    Step();
    Input::SetMouseButton(0, false);
    Step();
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(MoveStickTest, ATapOverAnotherClickHandlerGoesToItInstead) {
    // A button drawn below the joystick's lower-left corner.
    Node* below = MakeRect("below", canvas, 0, 0, 100, 100)->GetNode();
    below->SetAsFirstSibling();
    int belowClicks = 0;
    UtilsExtend::OnEvent(below, static_cast<int>(EventTriggerType::PointerClick),
                         [&](PointerEventData&) { ++belowClicks; });
    Press({50, 60});
    Release({50, 60});
    EXPECT_EQ(belowClicks, 1);
    EXPECT_TRUE(clicks.empty());
    // On the ring nothing else handles clicks: the joystick's own handler above the ring is
    // not a place to pass to, so the tap is the joystick's.
    Press({210, 190});
    Release({210, 190});
    EXPECT_EQ(belowClicks, 1);
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], (Vector2{210, 190}));
    // The pass leaves the joystick listening.
    DragTo({200, 300});
    EXPECT_EQ(begins, 1);
}

TEST_F(MoveStickTest, FadesWhileIdleAndMovesTheRingUnderTheFinger) {
    stick->noActionFade = true;
    stick->SetAlpha(false);
    auto* ringImage = ring->GetNode()->GetComponent<Image>();
    EXPECT_FALSE(ringImage->Enabled());
    Press({300, 100});
    Move({320, 100}, {20, 0});  // begin drag: the ring jumps under the finger
    ExpectNear(ring->GetNode()->LocalPosition(), {320, 100, 0});
    EXPECT_FALSE(ringImage->Enabled());
    Move({320, 150}, {0, 50});
    EXPECT_TRUE(ringImage->Enabled());
    EXPECT_NEAR(angles.back(), 90, 1e-3);
    Release({320, 150});
    EXPECT_FALSE(ringImage->Enabled());
}

TEST_F(MoveStickTest, AScriptedSwipeReportsEveryLiveFrame) {
    InputPlayer script;
    script.Play(InputPlayer::Swipe(0, {200, 200}, {100, 300}, 0.5, 10));  // up-left
    ASSERT_TRUE(StepUntil([&] { return script.Finished(); }, 200));
    Step();
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    ASSERT_GE(angles.size(), 7u);
    EXPECT_NEAR(angles.back(), 135, 1e-2);
    EXPECT_EQ(MoveStickExtend_::AngleSpliter(angles.back()), MoveStickExtend_::leftUp);
    for (Vector2 d : directions) EXPECT_NEAR(d.Magnitude(), 1, 1e-4);
}

TEST_F(MoveStickTest, AJoystickWithoutRingLogsAndIgnoresDrags) {
    LogCapture log;
    Node* bare = MakeRect("bare", canvas, 500, 0, 400, 400)->GetNode();
    auto* broken = bare->AddComponent<MoveStick>();
    int calls = 0;
    broken->onBeginDrag = [&] { ++calls; };
    Step();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "MoveStick on \"bare\" has no ring; the joystick stays idle"));
    Press({700, 200});
    Move({720, 200}, {20, 0});
    Move({740, 200}, {20, 0});
    Release({740, 200});
    EXPECT_EQ(calls, 0);
    broken->FlashPosition();
    EXPECT_EQ(broken->Direction(), (Vector3{}));
}
