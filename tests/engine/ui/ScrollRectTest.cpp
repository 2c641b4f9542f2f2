#include <gtest/gtest.h>

#include "engine/core/Node.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "tests/support/PlayerFixture.h"

using namespace zorvan::engine;

namespace {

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
        content->SetAnchorMax({1, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({0, 1000});
        scroll->SetContent(content);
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
    scroll->SetVerticalNormalizedPosition(0.25f);
    EXPECT_NEAR(content->AnchoredPosition().y, 600, 1e-3f);
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 0.25f, 1e-5f);
    // Past the edge the value leaves [0, 1].
    content->SetAnchoredPosition({0, -100});
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 1.125f, 1e-5f);
    // Content no wider than the view has nowhere to go.
    EXPECT_FLOAT_EQ(scroll->HorizontalNormalizedPosition(), 0.f);
    EXPECT_THROW(scroll->SetVerticalNormalizedPosition(NAN), std::invalid_argument);
}

TEST_F(ScrollRectTest, ValueChangedFiresWhenContentMoves) {
    std::vector<Vector2> seen;
    scroll->OnValueChanged().Add([&](Vector2 v) { seen.push_back(v); });
    Step();
    EXPECT_TRUE(seen.empty());
    scroll->SetVerticalNormalizedPosition(0.5f);
    Step();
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
    EXPECT_GT(y, 50);
    Step(200, 0.1);
    EXPECT_EQ(scroll->Velocity(), Vector2());
    EXPECT_LE(content->AnchoredPosition().y, 800 + 1e-3f);
    scroll->SetVelocity({0, 100000});
    Step(5, 0.1);
    EXPECT_NEAR(content->AnchoredPosition().y, 800, 1e-3f);
    EXPECT_THROW(scroll->SetVelocity({INFINITY, 0}), std::invalid_argument);
}
