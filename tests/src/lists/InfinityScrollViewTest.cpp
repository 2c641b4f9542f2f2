/*
 * Drives an InfinityScrollView inside a 400 by 500 scene and checks which items get views, where
 * those views sit and how often they are filled. The fixture builds the scene and records each
 * fill; a test then calls Setup, moves the content and invokes OnScrollChange by hand, so no frame
 * has to be stepped. Results are read straight from the list's own state, where arrayCurrent maps
 * an item index to its view or to null. Further tests cover slot arithmetic, the rectangle helpers
 * and data that changes during a fill.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "src/lists/InfinityScrollView.h"
#include "src/lists/RectTransformExtensions.h"
#include "tests/src/lists/ListScene.h"
#include "tests/support/PlayerFixture.h"

using namespace zorvan;
using namespace zorvan::engine;

namespace {

class InfinityScrollViewTest : public zorvan::test::PlayerFixture {
protected:
    void SetUp() override {
        StartPlayer();
        scene = std::make_unique<zorvan::test::ListScene>(400, 500);
        // The expected numbers below rest on this height of 120: item k without skip objects
        // starts at 120 * k. It has to be set before a test calls Setup.
        scene->item->GetComponent<RectTransform>()->SetSizeDelta({400, 120});
        list = scene->scrollNode->AddComponent<InfinityScrollView>();
        list->ItemTemplate = scene->item;
        list->OnFill = [this](Node*, int i) { fills.push_back(i); };
    }
    void TearDown() override {
        // The scene goes first, while the player it was built in is still running.
        scene.reset();
        PlayerFixture::TearDown();
    }
    // Moving the content and notifying the list belong together: the handler is called directly,
    // so the window is up to date when this returns.
    void ScrollTo(float y) {
        scene->content->SetAnchoredPosition({0, y});
        list->OnScrollChange({});
    }
    // Every item with a view is shown by a view named for it, placed in its slot.
    void ExpectWindow() {
        for (int i = 0; i < list->totalNumberItem; ++i) {
            Node* v = list->arrayCurrent[static_cast<size_t>(i)].Get();
            // Items outside the window have no view and are passed over, so this says nothing
            // about which items are shown; Shown covers that.
            if (!v) continue;
            EXPECT_EQ(v->Name(), "item_" + std::to_string(i));
            EXPECT_TRUE(v->ActiveSelf());
            EXPECT_FLOAT_EQ(v->LocalPosition().y, list->GetLocationAppear({}, list->GetLocaltionWithSkip(i)).y);
        }
    }
    // Walks item indices upwards, so front() is the first item of the window and back() the last,
    // whichever views carry them.
    std::vector<int> Shown() const {
        std::vector<int> out;
        for (int i = 0; i < list->totalNumberItem; ++i)
            if (list->arrayCurrent[static_cast<size_t>(i)].Alive()) out.push_back(i);
        return out;
    }

    std::unique_ptr<zorvan::test::ListScene> scene;
    InfinityScrollView* list = nullptr;
    // Item indices in the order they were filled, those from Setup included; tests clear it to
    // count only what a scroll causes.
    std::vector<int> fills;
};

}  // namespace

TEST_F(InfinityScrollViewTest, SetupLaysOutThePoolFromItemZero) {
    list->extraContentLength = 30;
    list->Setup(100);
    EXPECT_EQ(list->itemGenerate, 7);  // ceil(500 / 120) + 2
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_FLOAT_EQ(RectTransformExtensions::GetHeight(*scene->content), 12000 + 30);
    ExpectWindow();
    EXPECT_FALSE(scene->item->ActiveSelf()) << "the template hides";
}

TEST_F(InfinityScrollViewTest, OneSlotStepsMoveOneView) {
    list->Setup(100);
    fills.clear();
    ScrollTo(120);
    // One slot down, item 0 leaves and item 7 enters, so a single view is refilled. Scrolling back
    // adds only item 0, as the other six keep their views.
    EXPECT_EQ(fills, std::vector<int>{7});
    EXPECT_EQ(Shown(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    ScrollTo(0);
    EXPECT_EQ(fills, (std::vector<int>{7, 0}));
    ExpectWindow();
}

TEST_F(InfinityScrollViewTest, FarJumpsAreRepairedByName) {
    list->Setup(50000);
    fills.clear();
    ScrollTo(120 * 30000.f);
    // No item of the old window is in the new one, so each of the 7 views is filled exactly once.
    EXPECT_EQ(fills.size(), 7u);
    EXPECT_EQ(Shown().front(), 30000);
    ExpectWindow();
    // Near the end the window ends at the last item.
    ScrollTo(120 * 49999.f);
    EXPECT_EQ(Shown().back(), 49999);
    EXPECT_EQ(Shown().size(), 7u);
    ExpectWindow();
}

TEST_F(InfinityScrollViewTest, FewerItemsThanViewsHideTheSurplus) {
    list->Setup(100);
    list->Setup(3);
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2}));
    // A repair with fewer items than views starts at item 0 and hides the rest.
    list->arrayCurrent[1] = nullptr;
    EXPECT_TRUE(list->FixFastReload(0));
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2}));
    int active = 0;
    // Counts over the whole pool of views, which catches a surplus view left active though no item
    // points to it.
    for (const auto& v : list->listItem) active += v->ActiveSelf() ? 1 : 0;
    EXPECT_EQ(active, 3);
    list->Setup(0);
    ScrollTo(500);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(InfinityScrollViewTest, SkipObjectsTakeSlotsAndPushLaterItems) {
    Node* header = zorvan::test::MakeRect("header", scene->root, 0, 0, 400, 120, false)->GetNode();
    Node* divider = zorvan::test::MakeRect("divider", scene->root, 0, 0, 400, 120, false)->GetNode();
    divider->SetActive(false);  // an inactive skip object is replaced by an active clone
    // Indices are item indices, not slots: the second object stands before item 5. With the header
    // ahead of it, it takes slot 5 + 1 = 6 and item 5 moves to slot 7.
    list->list_skip_Index = {0, 5};
    list->list_skip_Object = {header, divider};
    list->Setup(20);
    EXPECT_EQ(list->GetLocaltionWithSkip(0), 1);
    EXPECT_EQ(list->GetLocaltionWithSkip(4), 5);
    EXPECT_EQ(list->GetLocaltionWithSkip(5), 7);
    EXPECT_FLOAT_EQ(header->LocalPosition().y, 0);
    Node* placed = list->list_skip_Object[1].Get();
    EXPECT_NE(placed, divider);
    EXPECT_TRUE(placed->ActiveSelf());
    EXPECT_FLOAT_EQ(placed->LocalPosition().y, -120 * 6);
    // 20 items and 2 skip objects make 22 slots of 120.
    EXPECT_FLOAT_EQ(RectTransformExtensions::GetHeight(*scene->content), 120 * 22);
    ExpectWindow();
}

TEST_F(InfinityScrollViewTest, SlotPositionsForEachGrowthDirection) {
    list->itemGap = 0;
    list->firstFixValue = 10;
    // Set directly, without Setup, so the distance is plain arithmetic: 3 slots * 100 + 10 = 310.
    // Only its axis and sign vary by case; the other coordinate is kept from the {7, 8} passed in.
    list->itemSize_ = 100;
    struct Case {
        InfinityScrollView::InfinityType type;
        InfinityScrollView::VerticalType v;
        InfinityScrollView::HorizontalType h;
        Vector3 expected;
    };
    using IT = InfinityScrollView::InfinityType;
    using VT = InfinityScrollView::VerticalType;
    using HT = InfinityScrollView::HorizontalType;
    const Case cases[] = {
        {IT::Vertical, VT::TopToBottom, HT::LeftToRight, {7, -310, 0}},
        {IT::Vertical, VT::BottomToTop, HT::LeftToRight, {7, 310, 0}},
        {IT::Horizontal, VT::TopToBottom, HT::LeftToRight, {310, 8, 0}},
        {IT::Horizontal, VT::TopToBottom, HT::RigthToLeft, {-310, 8, 0}},
    };
    for (const Case& c : cases) {
        list->type = c.type;
        list->verticalType = c.v;
        list->horizontalType = c.h;
        EXPECT_EQ(list->GetLocationAppear({7, 8}, 3), c.expected);
    }
}

TEST_F(InfinityScrollViewTest, MissingTemplateOrViewIsReported) {
    list->ItemTemplate = nullptr;
    LogCapture log;
    list->Setup(10);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no item template is linked"));
    list->Reload(nullptr, 3);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Reload of item 3 without a view"));
    // A size that is not a number is stored as 0.
    list->SetItemSize(NAN);
    EXPECT_EQ(list->itemSize_, 0.f);
}

TEST_F(InfinityScrollViewTest, RectangleHelpers) {
    RectTransform* r = zorvan::test::MakeRect("r", scene->root, 0, 0, 100, 50, false);
    r->SetPivot({0.5f, 0.5f});
    namespace X = RectTransformExtensions;
    // With a centred pivot the position is the given corner shifted by half of 100 by 50: 10 + 50
    // = 60 and 20 + 25 = 45. The right top corner subtracts the halves instead, giving -40 and -5.
    X::SetLeftBottomPosition(*r, {10, 20});
    EXPECT_EQ(static_cast<Vector2>(r->GetNode()->LocalPosition()), (Vector2{60, 45}));
    X::SetRightTopPosition(*r, {10, 20});
    EXPECT_EQ(static_cast<Vector2>(r->GetNode()->LocalPosition()), (Vector2{-40, -5}));
    X::SetLeftTopPosition(*r, {0, 0});
    EXPECT_EQ(static_cast<Vector2>(r->GetNode()->LocalPosition()), (Vector2{50, -25}));
    X::SetRightBottomPosition(*r, {0, 0});
    EXPECT_EQ(static_cast<Vector2>(r->GetNode()->LocalPosition()), (Vector2{-50, 25}));
    // Resizing about the pivot keeps the centre.
    X::SetSizeDelta(*r, {200, 70});
    EXPECT_EQ(X::GetSize(*r), (Vector2{200, 70}));
    EXPECT_EQ(static_cast<Vector2>(r->GetNode()->LocalPosition()), (Vector2{-50, 25}));
    X::SetWidth(*r, 10);
    X::SetHeight(*r, 20);
    EXPECT_EQ(X::GetSize(*r), (Vector2{10, 20}));
    X::SetPivotAndAnchors(*r, {1, 0});
    EXPECT_EQ(r->AnchorMin(), (Vector2{1, 0}));
    EXPECT_EQ(r->Pivot(), (Vector2{1, 0}));
    r->GetNode()->SetLocalScale({3, 3, 3});
    X::SetDefaultScale(*r);
    EXPECT_EQ(r->GetNode()->LocalScale(), (Vector3{1, 1, 1}));
}

TEST_F(InfinityScrollViewTest, DataChangedFromAFillOrContentDestroyed) {
    // A fill that shrinks the list: the outer layout stops and the window matches the new count.
    bool shrunk = false;
    list->OnFill = [&](Node*, int) {
        if (!shrunk) {
            // Raised before the nested Setup, which fills items through this same callback and
            // would otherwise recurse.
            shrunk = true;
            list->Setup(2);
        }
    };
    list->Setup(100);
    EXPECT_EQ(list->totalNumberItem, 2);
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1}));
    ExpectWindow();
    DestroyImmediate(scene->content->GetNode());
    LogCapture log;
    list->Setup(10);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "has no content to lay items out in"));
    // Has no expectation of its own: it only has to return without touching the destroyed content.
    list->OnScrollChange({});
}
