/*
 * Checks how a rectangle's anchors, pivot, size delta and anchored position combine with its
 * parent's rectangle to give a local position and a size. The tests build small node trees with
 * Make, change one rectangle, and read the result back from the child or from its node. The rule
 * behind the numbers: the anchor reference is the point of the parent rectangle found by going
 * from anchorMin to anchorMax by the pivot, and the anchored position is the offset from there.
 * Size is the size delta plus the parent's span between the anchors. Later tests resize, replace
 * or remove the parent to show that children follow its current state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "engine/core/Instantiate.h"
#include "engine/core/Node.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/PlayerFixture.h"

using namespace zorvan::engine;

namespace {

class RectTransformTest : public zorvan::test::PlayerFixture {
protected:
    // The player is started before a test creates its first node.
    void SetUp() override { StartPlayer(); }

    // A null parent gives a root node. Anchors and pivot keep their defaults, and the tests count
    // on the centred pivot: a 400 x 200 parent spans -200..200 by -100..100 in its own space.
    RectTransform* Make(const char* name, Node* parent, Vector2 size) {
        Node* n = Node::Create(name, parent);
        auto* rt = n->AddComponent<RectTransform>();
        rt->SetSizeDelta(size);
        return rt;
    }
};

// Compares each axis within 1e-4. A failure is reported at these lines and not at the caller's, so
// look at the test's name to find the source.
void ExpectNear(Vector2 a, Vector2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
}

// Counts the callbacks that reach its own node, so one counter per node shows which rectangles
// were told of a size change.
struct DimensionCounter : Component {
    int calls = 0;
    void OnRectTransformDimensionsChange() override { ++calls; }
};

}  // namespace

TEST_F(RectTransformTest, AnchoredPositionIsPivotOffsetFromAnchorReference) {
    RectTransform* parent = Make("parent", nullptr, {400, 200});
    RectTransform* child = Make("child", parent->GetNode(), {50, 20});
    struct Case {
        Vector2 anchorMin, anchorMax, pivot, anchored;
        Vector3 local;
        Rect rect;
    } cases[] = {
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 5}, {10, 5, 0}, {-25, -10, 50, 20}},
        {{0, 0}, {0, 0}, {0, 0}, {10, 5}, {-190, -95, 0}, {0, 0, 50, 20}},
        {{1, 1}, {1, 1}, {1, 1}, {-10, -5}, {190, 95, 0}, {-50, -20, 50, 20}},
        // Stretched: the size adds the anchored span of the parent.
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0, 0}, {-225, -110, 450, 220}},
        {{0, 0}, {1, 0}, {0, 0}, {3, 4}, {-197, -96, 0}, {0, 0, 450, 20}},
    };
    // The same child goes through all the cases, so each one sets both anchors, the pivot and the
    // position. The position comes last because it is measured from the other three. In the second
    // case the reference is the parent's corner (-200, -100), and adding (10, 5) gives (-190,
    // -95).
    for (const Case& c : cases) {
        child->SetAnchorMin(c.anchorMin);
        child->SetAnchorMax(c.anchorMax);
        child->SetPivot(c.pivot);
        child->SetAnchoredPosition(c.anchored);
        Vector3 local = child->GetNode()->LocalPosition();
        EXPECT_NEAR(local.x, c.local.x, 1e-4f);
        EXPECT_NEAR(local.y, c.local.y, 1e-4f);
        EXPECT_EQ(child->GetRect(), c.rect);
        ExpectNear(child->AnchoredPosition(), c.anchored);
    }
}

TEST_F(RectTransformTest, OffsetsAndSizeWithCurrentAnchors) {
    RectTransform* parent = Make("parent", nullptr, {400, 200});
    RectTransform* child = Make("child", parent->GetNode(), {0, 0});
    child->SetAnchorMin({0, 0});
    child->SetAnchorMax({1, 1});
    child->SetOffsetMin({10, 20});
    child->SetOffsetMax({-30, -40});
    ExpectNear(child->OffsetMin(), {10, 20});
    ExpectNear(child->OffsetMax(), {-30, -40});
    // The offsets are distances from the parent's corners: 400 - 10 - 30 = 360 wide and 200 - 20 -
    // 40 = 140 high. The size delta is offsetMax - offsetMin, here (-40, -60).
    EXPECT_EQ(child->GetRect().size(), Vector2(360, 140));
    ExpectNear(child->SizeDelta(), {-40, -60});

    // The anchors already span the parent's 400, so a width of 100 is stored as a size delta of
    // 100 - 400 = -300.
    child->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 100);
    EXPECT_FLOAT_EQ(child->GetRect().width, 100);
    EXPECT_FLOAT_EQ(child->SizeDelta().x, -300);
    EXPECT_THROW(child->SetSizeDelta({NAN, 0}), std::invalid_argument);
    // An axis outside the enum is rejected like a NaN size, with an exception.
    EXPECT_THROW(child->SetSizeWithCurrentAnchors(RectTransform::Axis(7), 1), std::invalid_argument);

    child->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 15, 30);
    // Corner 1 is the upper-left one. It is relative to the child's pivot, so adding the node's
    // local position gives parent space.
    auto corners = child->GetLocalCorners();
    // Parent space: the top edge of the parent is at y = 100.
    float top = child->GetNode()->LocalPosition().y + corners[1].y;
    EXPECT_NEAR(top, 100 - 15, 1e-4f);
    EXPECT_FLOAT_EQ(child->GetRect().height, 30);
}

TEST_F(RectTransformTest, ResizingKeepsChildrenAnchoredAndNotifies) {
    RectTransform* parent = Make("parent", nullptr, {400, 200});
    RectTransform* top = Make("top", parent->GetNode(), {50, 20});
    top->SetAnchorMin({0.5f, 1});
    top->SetAnchorMax({0.5f, 1});
    top->SetAnchoredPosition({0, -10});
    RectTransform* fill = Make("fill", parent->GetNode(), {0, 0});
    fill->SetAnchorMin({0, 0});
    fill->SetAnchorMax({1, 1});
    RectTransform* grandchild = Make("inner", fill->GetNode(), {10, 10});
    grandchild->SetAnchorMin({1, 1});
    grandchild->SetAnchorMax({1, 1});
    grandchild->SetAnchoredPosition({-5, -5});
    // The counters join after the tree is set up, so they count only what the resize below causes.
    auto* parentCounter = parent->GetNode()->AddComponent<DimensionCounter>();
    auto* fillCounter = fill->GetNode()->AddComponent<DimensionCounter>();
    auto* topCounter = top->GetNode()->AddComponent<DimensionCounter>();

    parent->SetSizeDelta({400, 600});
    ExpectNear(top->AnchoredPosition(), {0, -10});
    // The parent's top edge moves from 100 to 300, and 10 below it is 290.
    EXPECT_NEAR(top->GetNode()->LocalPosition().y, 290, 1e-4f);
    EXPECT_EQ(fill->GetRect().size(), Vector2(400, 600));
    ExpectNear(grandchild->AnchoredPosition(), {-5, -5});
    // The resize passes through two levels: fill grows to 600 high, its top edge lies at 300, and
    // 5 below that is 295.
    EXPECT_NEAR(grandchild->GetNode()->LocalPosition().y, 295, 1e-4f);
    EXPECT_EQ(parentCounter->calls, 1);
    EXPECT_EQ(fillCounter->calls, 1);
    // Point anchors span nothing of the parent, so top moves but keeps its 50 x 20 size and gets
    // no callback.
    EXPECT_EQ(topCounter->calls, 0);

    // A pivot change moves the rectangle, not the anchored position.
    parent->SetPivot({0, 0});
    ExpectNear(top->AnchoredPosition(), {0, -10});
    EXPECT_EQ(parentCounter->calls, 1);
}

TEST_F(RectTransformTest, WorldCornersFollowTheNodeChain) {
    RectTransform* parent = Make("parent", nullptr, {400, 200});
    parent->GetNode()->SetPosition({100, 50, 0});
    parent->GetNode()->SetLocalScale({2, 2, 1});
    RectTransform* child = Make("child", parent->GetNode(), {10, 20});
    child->SetAnchoredPosition({5, 0});
    auto c = child->GetWorldCorners();
    // The child's rectangle spans -5..5 by -10..10 around (5, 0). Scaled by 2 and moved by (100,
    // 50), the lower-left corner is (100, 30) and the upper-right one (120, 70).
    EXPECT_NEAR(c[0].x, 100 + 2 * (5 - 5), 1e-3f);
    EXPECT_NEAR(c[0].y, 50 + 2 * (-10), 1e-3f);
    EXPECT_NEAR(c[2].x, 100 + 2 * (5 + 5), 1e-3f);
    EXPECT_NEAR(c[2].y, 50 + 2 * 10, 1e-3f);
    EXPECT_NEAR(c[1].x, c[0].x, 1e-3f);
    EXPECT_NEAR(c[1].y, c[2].y, 1e-3f);
}

TEST_F(RectTransformTest, WithoutParentRectTheParentSizeIsZero) {
    Node* plain = Node::Create("plain");
    RectTransform* child = Make("child", plain, {30, 40});
    child->SetAnchorMin({0, 0});
    child->SetAnchorMax({1, 1});
    EXPECT_EQ(child->ParentRect(), nullptr);
    // Stretched anchors add the span of the parent, which counts as zero here, so the size delta
    // alone is the size.
    EXPECT_EQ(child->GetRect().size(), Vector2(30, 40));
    child->SetAnchoredPosition({7, 8});
    EXPECT_EQ(child->GetNode()->LocalPosition(), Vector3(7, 8, 0));
}

TEST_F(RectTransformTest, ParentRectangleIsFollowedAcrossChanges) {
    RectTransform* a = Make("a", nullptr, {100, 100});
    RectTransform* b = Make("b", nullptr, {300, 300});
    RectTransform* child = Make("child", a->GetNode(), {10, 10});
    child->SetAnchorMin({0, 0});
    child->SetAnchorMax({1, 1});
    EXPECT_EQ(child->ParentRect(), a);
    // 100 from the parent plus the size delta of 10; under b the same delta gives 310.
    EXPECT_EQ(child->GetRect().width, 110);

    child->GetNode()->SetParent(b->GetNode(), false);
    EXPECT_EQ(child->ParentRect(), b);
    EXPECT_EQ(child->GetRect().width, 310);

    // The parent's rectangle replaced by a new one: the child sees the new one.
    DestroyImmediate(b);
    EXPECT_EQ(child->ParentRect(), nullptr);
    EXPECT_EQ(child->GetRect().width, 10);
    // Only the component b was destroyed. Its node is still the child's parent and can take a new
    // rectangle: 50 + 10 = 60.
    auto* replacement = child->GetNode()->Parent()->AddComponent<RectTransform>();
    replacement->SetSizeDelta({50, 50});
    EXPECT_EQ(child->ParentRect(), replacement);
    EXPECT_EQ(child->GetRect().width, 60);
}

TEST_F(RectTransformTest, AnchoredWritesFollowParentChanges) {
    RectTransform* parent = Make("parent", nullptr, {100, 100});
    RectTransform* child = Make("child", parent->GetNode(), {10, 10});
    child->SetAnchorMin({1, 1});
    child->SetAnchorMax({1, 1});
    child->SetAnchoredPosition({5, 5});
    // The parent's upper-right corner is at (50, 50), and (5, 5) is added to it.
    EXPECT_EQ(child->GetNode()->LocalPosition(), Vector3(55, 55, 0));

    // Each change of what the anchor reference depends on is seen by the next write.
    parent->SetSizeDelta({200, 100});
    child->SetAnchoredPosition({5, 5});
    // At 200 wide the corner is at (100, 50).
    EXPECT_EQ(child->GetNode()->LocalPosition(), Vector3(105, 55, 0));
    parent->SetPivot({0, 0});
    child->SetAnchoredPosition({5, 5});
    // With the pivot at its lower left the parent spans 0..200 by 0..100, which puts the corner at
    // (200, 100).
    EXPECT_EQ(child->GetNode()->LocalPosition(), Vector3(205, 105, 0));
    child->SetAnchorMin({0, 0});
    child->SetAnchorMax({0, 0});
    child->SetAnchoredPosition({5, 5});
    EXPECT_EQ(child->GetNode()->LocalPosition(), Vector3(5, 5, 0));
    child->GetNode()->SetParent(nullptr, false);
    child->SetAnchoredPosition({5, 5});
    EXPECT_EQ(child->GetNode()->LocalPosition(), Vector3(5, 5, 0));

    // A stretched parent under a node without a rectangle: a rectangle added there later
    // changes the parent's size without telling anyone, and the child still sees it.
    Node* top = Node::Create("top");
    RectTransform* stretched = Make("stretched", top, {0, 0});
    stretched->SetAnchorMin({0, 0});
    stretched->SetAnchorMax({1, 1});
    RectTransform* leaf = Make("leaf", stretched->GetNode(), {10, 10});
    leaf->SetAnchorMin({1, 1});
    leaf->SetAnchorMax({1, 1});
    leaf->SetAnchoredPosition({0, 0});
    EXPECT_EQ(leaf->GetNode()->LocalPosition(), Vector3(0, 0, 0));
    top->AddComponent<RectTransform>()->SetSizeDelta({40, 40});
    leaf->SetAnchoredPosition({0, 0});
    // The stretched node has grown from 0 to 40 x 40, so its upper-right corner is now at (20,
    // 20).
    EXPECT_EQ(leaf->GetNode()->LocalPosition(), Vector3(20, 20, 0));
    EXPECT_EQ(leaf->AnchoredPosition(), Vector2(0, 0));
    EXPECT_THROW(leaf->SetAnchoredPosition({NAN, 0}), std::invalid_argument);
}
