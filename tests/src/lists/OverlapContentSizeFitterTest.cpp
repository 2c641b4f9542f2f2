/*
 * Places two overlapping children under a fitter and checks the size it takes, the anchors it
 * writes and the changes it notices. SetUp builds the same scene for each test, and a test then
 * either calls RebuildNow for an immediate result or calls Step to let a frame do the work.
 * Results are measured through world space and back into the fitter's own space, so they stay
 * comparable after a rebuild has rewritten anchors and pivots. Alignment tests reuse one fitter
 * over many values, so a rebuild must also give the right answer when it starts from the previous
 * alignment.
 */
#include <gtest/gtest.h>

#include "engine/core/Quaternion.h"
#include "src/lists/OverlapContentSizeFitter.h"
#include "tests/support/PlayerFixture.h"
#include "tests/support/UiScene.h"

using namespace zorvan;
using namespace zorvan::engine;
using Alignment = OverlapContentSizeFitter::ChildAlignment;

namespace {

class FitterTest : public zorvan::test::PlayerFixture {
protected:
    void SetUp() override {
        StartPlayer();
        Node* root = zorvan::test::MakeCanvas("Canvas")->GetNode();
        own = zorvan::test::MakeRect("fit", root, 300, 400, 10, 10, false);
        own->SetPivot({0.5f, 0.5f});
        fitter = own->GetNode()->AddComponent<OverlapContentSizeFitter>();
        a = Child("a", {-50, -20}, {50, 20});
        // The two rectangles overlap in x 30..50 and y -20..0. Their union is x -50..130 and y
        // -60..20, which is the 180 x 80 that the tests expect.
        b = Child("b", {30, -60}, {130, 0});
    }
    // A child centred on the parent's centre whose rectangle covers min..max in its space.
    RectTransform* Child(const char* name, Vector2 min, Vector2 max) {
        Node* n = Node::Create(name, own->GetNode());
        auto* r = n->AddComponent<RectTransform>();
        r->SetAnchorMin({0.5f, 0.5f});
        r->SetAnchorMax({0.5f, 0.5f});
        r->SetPivot({0.5f, 0.5f});
        r->SetSizeDelta(max - min);
        // The parent's centre is its pivot, so local position = rectangle centre.
        n->SetLocalPosition(Vector3{(min.x + max.x) / 2, (min.y + max.y) / 2, 0});
        return r;
    }
    // Takes the centre of the rectangle, not the node's position: the node sits at its pivot, and
    // a rebuild may move that pivot to another corner while the rectangle stays put.
    static Vector3 Centre(const RectTransform* r) {
        const Rect rect = r->GetRect();
        return r->GetNode()->TransformPoint(Vector3{rect.center().x, rect.center().y, 0});
    }
    // The children's union in the fitter's own space.
    Rect Union() const {
        // The bounds start inside out, so the first corner replaces both of them.
        Vector2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
        for (const RectTransform* r : {a, b})
            for (Vector3 c : r->GetWorldCorners()) {
                const Vector3 p = own->GetNode()->InverseTransformPoint(c);
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
            }
        return Rect::MinMax(lo.x, lo.y, hi.x, hi.y);
    }

    RectTransform* own = nullptr;
    OverlapContentSizeFitter* fitter = nullptr;
    RectTransform *a = nullptr, *b = nullptr;
};

}  // namespace

TEST_F(FitterTest, EveryAlignmentSizesReanchorsAndPlacesTheChildren) {
    // The order is left, right, top, bottom: 4 + 6 adds 10 to the width and 3 + 5 adds 8 to the
    // height, while the union starts 4 from the left and 3 from the top.
    fitter->padding = {4, 6, 3, 5};
    // Measured before the first rebuild, so every later alignment is compared with the original
    // layout and drift cannot build up unseen over the loop.
    const Vector3 gap = Centre(b) - Centre(a);
    for (int value = 0; value <= 9; ++value) {
        fitter->childAlignment = static_cast<Alignment>(value);
        fitter->RebuildNow();
        EXPECT_NEAR(own->GetRect().width, 180 + 10, 1e-3f) << value;
        EXPECT_NEAR(own->GetRect().height, 80 + 8, 1e-3f) << value;
        // Re-anchoring kept the children where they were relative to each other.
        const Vector3 now = Centre(b) - Centre(a);
        EXPECT_NEAR(now.x, gap.x, 1e-3f) << value;
        EXPECT_NEAR(now.y, gap.y, 1e-3f) << value;
        const Vector2 anchor = OverlapContentSizeFitter::AnchorOf(static_cast<Alignment>(value));
        EXPECT_EQ(a->AnchorMin(), anchor) << value;
        EXPECT_EQ(b->Pivot(), anchor) << value;
        // The union fills the padded area exactly here, so every alignment puts it at the same place.
        const Rect r = own->GetRect(), u = Union();
        EXPECT_NEAR(u.xMin(), r.xMin() + 4, 1e-3f) << value;
        EXPECT_NEAR(u.yMax(), r.yMax() - 3, 1e-3f) << value;
    }
    // The value 9 gets the top-left anchor.
    EXPECT_EQ(OverlapContentSizeFitter::AnchorOf(static_cast<Alignment>(9)), (Vector2{0, 1}));
}

TEST_F(FitterTest, AlignmentPlacesTheUnionInALargerArea) {
    // The minimum exceeds the 180 x 80 union by 120 both ways, so alignment has room to show. The
    // offsets are 0, 60 or 120: from the left edge, -150, -90 or -30; from the bottom edge, -100,
    // -40 or 20. The value 42 lands where Center does.
    fitter->minimumSize = {300, 200};
    struct Case {
        Alignment alignment;
        float left, bottom;  // where the union's lower-left corner lands, in the own rect
    };
    // The own rect is 300 x 200 about its centre: x -150..150, y -100..100; the union 180 x 80.
    const Case cases[] = {
        {Alignment::TopLeft, -150, 20},    {Alignment::TopCenter, -90, 20},  {Alignment::TopRight, -30, 20},
        {Alignment::MiddleLeft, -150, -40}, {Alignment::Center, -90, -40},    {Alignment::MiddleRight, -30, -40},
        {Alignment::BottomLeft, -150, -100}, {Alignment::BottomCenter, -90, -100}, {Alignment::BottomRight, -30, -100},
        {static_cast<Alignment>(42), -90, -40},
    };
    for (const Case& c : cases) {
        fitter->childAlignment = c.alignment;
        fitter->RebuildNow();
        const Rect u = Union();
        EXPECT_NEAR(u.xMin(), c.left, 1e-3f) << static_cast<int>(c.alignment);
        EXPECT_NEAR(u.yMin(), c.bottom, 1e-3f) << static_cast<int>(c.alignment);
        EXPECT_NEAR(u.width, 180, 1e-3f);
    }
}

TEST_F(FitterTest, NoChildrenGivesThePaddingAndAnchorsCanStay) {
    fitter->alignChildAnchors = false;
    fitter->RebuildNow();
    EXPECT_EQ(a->AnchorMin(), (Vector2{0.5f, 0.5f})) << "anchors stay when not aligned";
    // With both children inactive nothing is left to measure, so the size is the padding alone: 10
    // + 10 wide and 5 + 5 high.
    a->GetNode()->SetActive(false);
    b->GetNode()->SetActive(false);
    fitter->padding = {10, 10, 5, 5};
    fitter->RebuildNow();
    EXPECT_NEAR(own->GetRect().width, 20, 1e-4f);
    EXPECT_NEAR(own->GetRect().height, 10, 1e-4f);
}

TEST_F(FitterTest, ChangesAreDetectedLateInTheFrame) {
    Step();
    EXPECT_FALSE(fitter->RebuildRequested());
    EXPECT_FALSE(fitter->HasChildChanges()) << "its own moves do not count";
    struct Case {
        const char* what;
        void (*change)(RectTransform&);
        bool rebuilds;
    };
    // The changes pile up on b, each starting from what the previous one left. Deactivation comes
    // last because the width check after the loop needs b to be out of the union.
    const Case cases[] = {
        {"moved 0.0001", [](RectTransform& r) { r.GetNode()->Translate({0.0001f, 0, 0}); }, false},
        {"moved 0.001", [](RectTransform& r) { r.GetNode()->Translate({0.001f, 0, 0}); }, true},
        {"turned 0.0005 degrees", [](RectTransform& r) { r.GetNode()->Rotate({0, 0, 0.0005f}); }, false},
        {"turned 1 degree", [](RectTransform& r) { r.GetNode()->Rotate({0, 0, 1}); }, true},
        {"resized", [](RectTransform& r) { r.SetSizeDelta(r.SizeDelta() + Vector2{1, 0}); }, true},
        {"deactivated", [](RectTransform& r) { r.GetNode()->SetActive(false); }, true},
    };
    for (const Case& c : cases) {
        c.change(*b);
        // Must be asked before Step, because the frame takes the change in and the answer is false
        // afterwards.
        EXPECT_EQ(fitter->HasChildChanges(), c.rebuilds) << c.what;
        Step();
        EXPECT_FALSE(fitter->HasChildChanges()) << c.what;
    }
    // The inactive child is left out of the size until it is active again.
    EXPECT_NEAR(own->GetRect().width, 100, 1e-3f);
    b->GetNode()->SetActive(true);
    Step();
    // b has been turned and widened by now, so the bound is loose: 150 lies between the 100 of a
    // alone and the roughly 180 of both.
    EXPECT_GT(own->GetRect().width, 150.f);
    fitter->includeInactive = true;
    b->GetNode()->SetActive(false);
    Step();
    EXPECT_GT(own->GetRect().width, 150.f);
}
