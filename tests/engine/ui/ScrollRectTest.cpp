/*
 * Checks a scroll view in two ways: by setting its position and velocity directly, and by moving a
 * simulated finger over it. Both fixtures hang the content from the view's top edge, so an
 * anchored y of 0 is the top, a growing y moves towards the end, and the travel is content height
 * minus view height. The normalized position runs the other way, from 1 at the top to 0 at the
 * end. Events, inertia and edge handling take effect as frames pass, so those tests call Step
 * between a change and its check.
 */
#include <gtest/gtest.h>

#include "engine/core/Node.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "tests/support/PlayerFixture.h"
#include "tests/support/UiScene.h"

using namespace zorvan::engine;

namespace {

// The view is 100 x 200 and the content 1000 high, which leaves a travel of 800.
class ScrollRectTest : public zorvan::test::PlayerFixture {
protected:
    void SetUp() override {
        StartPlayer();
        Node* viewNode = Node::Create("view");
        view = viewNode->AddComponent<RectTransform>();
        view->SetSizeDelta({100, 200});
        scroll = viewNode->AddComponent<ScrollRect>();
        Node* contentNode = Node::Create("content", viewNode);
        content = contentNode->AddComponent<RectTransform>();
        // Top-anchored, 1000 high: scrolled to the top at the start.
        content->SetAnchorMin({0, 1});
        // Horizontal anchors from 0 to 1 with a width delta of 0 keep the content exactly as wide
        // as the view.
        content->SetAnchorMax({1, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({0, 1000});
        scroll->SetContent(content);
        // With no limit at the edges a test can place the content beyond them; the clamping test
        // picks its own type.
        scroll->SetMovementType(ScrollRect::MovementType::Unrestricted);
    }

    RectTransform* view = nullptr;
    RectTransform* content = nullptr;
    ScrollRect* scroll = nullptr;
};

}  // namespace

TEST_F(ScrollRectTest, NormalizedPositionMapsContentTravel) {
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 1.f);
    scroll->SetVerticalNormalizedPosition(0);
    EXPECT_NEAR(content->AnchoredPosition().y, 800, 1e-3f);
    // (1 - 0.25) * 800 = 600.
    scroll->SetVerticalNormalizedPosition(0.25f);
    EXPECT_NEAR(content->AnchoredPosition().y, 600, 1e-3f);
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 0.25f, 1e-5f);
    // Past the edge the value leaves [0, 1].
    content->SetAnchoredPosition({0, -100});
    // 100 beyond the top is an eighth of the travel: 1 + 100 / 800 = 1.125.
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 1.125f, 1e-5f);
    // Content no wider than the view has nowhere to go.
    EXPECT_FLOAT_EQ(scroll->HorizontalNormalizedPosition(), 0.f);
    EXPECT_THROW(scroll->SetVerticalNormalizedPosition(NAN), std::invalid_argument);
}

TEST_F(ScrollRectTest, ValueChangedFiresWhenContentMoves) {
    std::vector<Vector2> seen;
    scroll->OnValueChanged().Add([&](Vector2 v) { seen.push_back(v); });
    // A frame in which the content has not moved must not raise the event, not even the first.
    Step();
    EXPECT_TRUE(seen.empty());
    scroll->SetVerticalNormalizedPosition(0.5f);
    Step();
    // Stops the test if nothing came, since the next line reads the first element.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NEAR(seen[0].y, 0.5f, 1e-5f);
    Step();
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(ScrollRectTest, InertiaCarriesAndClampingHolds) {
    scroll->SetMovementType(ScrollRect::MovementType::Clamped);
    scroll->SetVelocity({0, 600});
    Step(1, 0.1);
    float y = content->AnchoredPosition().y;
    // 600 units a second for 0.1 s is 60 before slowing down; 50 leaves room for the decay.
    EXPECT_GT(y, 50);
    Step(200, 0.1);
    // The comparison is exact: the velocity has to end at zero, not merely become small.
    EXPECT_EQ(scroll->Velocity(), Vector2());
    EXPECT_LE(content->AnchoredPosition().y, 800 + 1e-3f);
    // One frame at this speed would cover 10000 units, far more than the travel of 800, so the
    // content must stop right at the end.
    scroll->SetVelocity({0, 100000});
    Step(5, 0.1);
    EXPECT_NEAR(content->AnchoredPosition().y, 800, 1e-3f);
    EXPECT_THROW(scroll->SetVelocity({INFINITY, 0}), std::invalid_argument);
}

namespace {

// A 400 x 400 viewport on an overlay canvas over a 400 x 2000 top-anchored content.
class ScrollRectDragTest : public zorvan::test::PlayerFixture {
protected:
    void SetUp() override {
        StartPlayer();
        Node::Create("EventSystem")->AddComponent<EventSystem>();
        Node* root = zorvan::test::MakeCanvas("Canvas")->GetNode();
        view = zorvan::test::MakeRect("view", root, 0, 0, 400, 400);
        scroll = view->GetNode()->AddComponent<ScrollRect>();
        content = zorvan::test::MakeRect("content", view->GetNode(), 0, 0, 400, 2000, false);
        content->SetAnchorMin({0, 1});
        content->SetAnchorMax({1, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({0, 2000});
        // Set after the anchors, the pivot and the size, so the zero is measured from the final
        // layout and means the top.
        content->SetAnchoredPosition({0, 0});
        scroll->SetContent(content);
        scroll->SetHorizontal(false);
    }
    // Moves one finger from `from` by `step` per frame, `frames` times, then lifts it.
    void Drag(Vector2 from, Vector2 step, int frames) {
        // Each phase of the touch gets a frame of its own; without the Step in between, the next
        // SetTouch would come before any frame had seen it.
        zorvan::test::SetTouch(from, TouchPhase::Began);
        Step();
        Vector2 at = from;
        for (int i = 0; i < frames; ++i) {
            at += step;
            zorvan::test::SetTouch(at, TouchPhase::Moved, step);
            Step();
        }
        // The finger lifts where it last was, so the release adds no movement.
        zorvan::test::SetTouch(at, TouchPhase::Ended);
        Step();
    }
    RectTransform* view = nullptr;
    RectTransform* content = nullptr;
    ScrollRect* scroll = nullptr;
};

}  // namespace

TEST_F(ScrollRectDragTest, ContentFollowsTheFingerThenFlingsOn) {
    scroll->SetInertia(false);
    Drag({200, 100}, {0, 20}, 10);
    // The move that crosses the drag threshold starts the drag; from there the content follows.
    EXPECT_NEAR(content->AnchoredPosition().y, 180, 1e-3f);
    EXPECT_FALSE(scroll->Dragging());
    scroll->SetInertia(true);
    Drag({200, 100}, {0, 20}, 10);
    const float released = content->AnchoredPosition().y;
    // The drag ends in motion, so with inertia on a velocity is left over to move the content in
    // the frames after the release.
    EXPECT_GT(scroll->Velocity().y, 100.f);
    Step(10);
    EXPECT_GT(content->AnchoredPosition().y, released + 20) << "inertia carries it on";
    EXPECT_LT(scroll->VerticalNormalizedPosition(), 1.f);
}

TEST_F(ScrollRectDragTest, PastTheEdgeElasticGivesWayLessAndSettlesBack) {
    scroll->SetInertia(false);
    zorvan::test::SetTouch({200, 300}, TouchPhase::Began);
    Step();
    // These 10 units get the drag started, so that the next move of 200 counts as the pull.
    zorvan::test::SetTouch({200, 290}, TouchPhase::Moved);
    Step();
    zorvan::test::SetTouch({200, 90}, TouchPhase::Moved);
    Step();
    // Pulled 200 down past the top: an elastic view moves less than the finger.
    const float pulled = content->AnchoredPosition().y;
    // Dragging down from the top makes y negative; staying above -200 shows the resistance.
    EXPECT_LT(pulled, 0.f);
    EXPECT_GT(pulled, -200.f);
    EXPECT_GT(scroll->VerticalNormalizedPosition(), 1.f) << "over-scrolled positions leave [0, 1]";
    zorvan::test::SetTouch({200, 90}, TouchPhase::Ended);
    // With the finger gone, 60 frames are enough to come back to within one unit of the edge.
    Step(60);
    EXPECT_NEAR(content->AnchoredPosition().y, 0, 1.f);
    // Clamped views never pass the edge.
    scroll->SetMovementType(ScrollRect::MovementType::Clamped);
    Drag({200, 300}, {0, -50}, 4);
    EXPECT_NEAR(content->AnchoredPosition().y, 0, 1e-3f);
}
