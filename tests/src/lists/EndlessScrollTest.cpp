#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/text/Font.h"
#include "src/lists/EndlessScroll.h"
#include "tests/src/lists/ListScene.h"
#include "tests/support/PlayerFixture.h"

using namespace zorvan;
using namespace zorvan::engine;
using Direction = EndlessScroll::Direction;

namespace {

class EndlessScrollTest : public zorvan::test::PlayerFixture {
protected:
    void SetUp() override {
        StartPlayer();
        scene = std::make_unique<zorvan::test::ListScene>(400, 500);
        list = scene->scrollNode->AddComponent<EndlessScroll>();
        list->ItemTemplate = scene->item;
        list->OnHeight = [this](int i) { return height(i); };
        list->OnFill = [this](int i, Node*) { fills.push_back(i); };
        Step();
    }
    void TearDown() override {
        scene.reset();
        PlayerFixture::TearDown();
    }
    // Moves the content as a drag would: by dy, with a velocity, one frame.
    void ScrollBy(float dy) {
        const Vector2 p = scene->content->AnchoredPosition();
        scene->content->SetAnchoredPosition({p.x, p.y + dy});
        scene->scroll->SetVelocity({0, dy * 60});
        Step();
    }
    // Every shown view shows item k from slot k mod pool, at item k's place and size.
    void ExpectRing() {
        const int pool = list->PoolSize();
        for (int slot = 0; slot < pool; ++slot) {
            Node* v = list->View(slot);
            if (!v->ActiveSelf()) continue;
            const int k = std::stoi(v->Name());
            EXPECT_EQ(k % pool, slot) << "item " << k;
            auto* rect = v->GetComponent<RectTransform>();
            EXPECT_FLOAT_EQ(rect->AnchoredPosition().y, list->PositionOf(k)) << "item " << k;
            EXPECT_FLOAT_EQ(rect->GetRect().height, static_cast<float>(list->SizeOf(k))) << "item " << k;
        }
    }
    // Items whose rows meet the viewport, by what the views show.
    std::pair<int, int> Visible() const {
        const float top = scene->content->AnchoredPosition().y, bottom = top + 500;
        int first = INT32_MAX, last = -1;
        for (int slot = 0; slot < list->PoolSize(); ++slot) {
            Node* v = list->View(slot);
            if (!v->ActiveSelf()) continue;
            const int k = std::stoi(v->Name());
            const float from = -list->PositionOf(k), to = from + static_cast<float>(list->SizeOf(k));
            if (to > top && from < bottom) {
                first = std::min(first, k);
                last = std::max(last, k);
            }
        }
        return {first, last};
    }
    // The items that should be in view, from the layout alone.
    std::pair<int, int> Expected() const {
        const float top = scene->content->AnchoredPosition().y, bottom = top + 500;
        int first = -1, last = -1;
        for (int k = 0; k < list->Count(); ++k) {
            const float from = -list->PositionOf(k), to = from + static_cast<float>(list->SizeOf(k));
            if (to > top && from < bottom) {
                if (first < 0) first = k;
                last = k;
            }
        }
        return {first, last};
    }

    std::unique_ptr<zorvan::test::ListScene> scene;
    EndlessScroll* list = nullptr;
    std::function<int(int)> height = [](int) { return 100; };
    std::vector<int> fills;
};

}  // namespace

TEST_F(EndlessScrollTest, LayoutOfSizesPaddingAndSpacing) {
    const int sizes[] = {100, 50, 80};
    height = [&](int i) { return sizes[i]; };
    list->TopPadding = 10;
    list->BottomPadding = 7;
    list->ItemSpacing = 5;
    list->InitData(3);
    EXPECT_FLOAT_EQ(list->PositionOf(0), -10);
    EXPECT_FLOAT_EQ(list->PositionOf(1), -115);
    EXPECT_FLOAT_EQ(list->PositionOf(2), -170);
    EXPECT_FLOAT_EQ(scene->content->GetRect().height, 257);
    EXPECT_EQ(fills, (std::vector<int>{0, 1, 2}));
    // 500 / average 76 rounds to 7, plus 4; the three items show, the rest hide.
    ASSERT_EQ(list->PoolSize(), 11);
    EXPECT_FALSE(list->View(3)->ActiveSelf());
    ExpectRing();
}

// Sizes given in bulk lay out as the per-item callback does and take its place; what the
// bulk callback leaves unset is 0, and what is below 0 is clamped as from the per-item one.
TEST_F(EndlessScrollTest, SizesGivenInBulkLayOutAsPerItem) {
    height = [](int i) { return 80 + (i * 37) % 40; };
    list->TopPadding = 10;
    list->ItemSpacing = 3;
    list->InitData(300);
    std::vector<float> perItem;
    for (int k = 0; k < 300; ++k) perItem.push_back(list->PositionOf(k));
    const float perItemLength = scene->content->GetRect().height;

    std::vector<int> asked;
    list->OnSizes = [&](int first, std::span<int> sizes) {
        asked.push_back(first);
        for (size_t j = 0; j < sizes.size(); ++j) sizes[j] = 80 + ((first + static_cast<int>(j)) * 37) % 40;
    };
    height = [](int) -> int { ADD_FAILURE() << "per-item callback asked though sizes come in bulk"; return 0; };
    list->InitData(300);
    EXPECT_EQ(asked, std::vector<int>{0});
    for (int k = 0; k < 300; ++k) ASSERT_FLOAT_EQ(list->PositionOf(k), perItem[static_cast<size_t>(k)]) << k;
    EXPECT_FLOAT_EQ(scene->content->GetRect().height, perItemLength);
    ExpectRing();

    LogCapture log;
    list->OnSizes = [](int, std::span<int> sizes) { sizes[1] = -5; };  // the rest left unset
    list->InitData(4);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(list->SizeOf(k), 0) << k;
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "below 0, the first at item 1"));
}

TEST_F(EndlessScrollTest, ScrollingKeepsTheRingAndEveryVisibleItemShown) {
    height = [](int i) { return 80 + (i * 37) % 40; };
    list->ItemSpacing = 4;
    list->InitData(1000);
    for (int frame = 0; frame < 300; ++frame) {
        ScrollBy(frame < 200 ? 23.f : -31.f);
        ExpectRing();
        ASSERT_EQ(Visible(), Expected()) << "frame " << frame;
    }
}

TEST_F(EndlessScrollTest, FarJumpsAreRepairedAtOnce) {
    list->InitData(10000);
    fills.clear();
    scene->scroll->SetVerticalNormalizedPosition(0);  // the end, without any velocity
    Step();
    ExpectRing();
    EXPECT_EQ(Visible(), (std::pair<int, int>{9995, 9999}));
    EXPECT_LE(static_cast<int>(fills.size()), list->PoolSize()) << "one re-fill of the pool at most";
    scene->scroll->SetVerticalNormalizedPosition(0.5f);
    Step();
    EXPECT_EQ(Visible(), Expected());
    // Back at the very top with a ring that starts elsewhere: the list starts again at item 0.
    scene->scroll->SetVerticalNormalizedPosition(1);
    Step();
    EXPECT_EQ(list->View(0)->Name(), "0");
    EXPECT_EQ(Visible(), (std::pair<int, int>{0, 4}));
}

TEST_F(EndlessScrollTest, ApplyDataToKeepsTheOldItemsInView) {
    list->InitData(50);
    ScrollBy(50);
    // Five items added at the top: the content moves down by their length, so what was at
    // the top of the view is still there.
    list->ApplyDataTo(55, 5, Direction::Top);
    EXPECT_FLOAT_EQ(scene->content->AnchoredPosition().y, 500);
    EXPECT_EQ(list->PreviousPosition(), 5);
    Step();
    ExpectRing();
    EXPECT_EQ(Visible(), Expected());
    // Ten added at the end: the view shows the last of them at the bottom.
    list->ApplyDataTo(65, 10, Direction::Bottom);
    EXPECT_FLOAT_EQ(scene->content->AnchoredPosition().y, 6500 - 1000 - 500);
    Step();
    EXPECT_EQ(Visible(), Expected());
    // Fewer items than views falls back to InitData.
    list->ApplyDataTo(3, 1, Direction::Bottom);
    EXPECT_FLOAT_EQ(scene->content->AnchoredPosition().y, 0);
    for (int slot = 3; slot < list->PoolSize(); ++slot) EXPECT_FALSE(list->View(slot)->ActiveSelf());
}

TEST_F(EndlessScrollTest, ApplyDataToBeforeTheFirstItemStartsAtItemZero) {
    list->InitData(50);
    fills.clear();
    list->ApplyDataTo(60, 0, Direction::Top);
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills.front(), 0);
    EXPECT_EQ(list->PreviousPosition(), 0);
    ExpectRing();
}

TEST_F(EndlessScrollTest, RecycleRemovesAnItemInsideOrOutsideTheWindow) {
    list->InitData(100);
    list->Recycle(2);
    EXPECT_EQ(list->Count(), 99);
    ExpectRing();
    for (int i = 0; i < 40; ++i) ScrollBy(50);
    // Item 3 is far above the window and no view shows it.
    list->Recycle(3);
    EXPECT_EQ(list->Count(), 98);
    ExpectRing();
    EXPECT_EQ(Visible(), Expected());
    list->RecycleAll();
    for (int slot = 0; slot < list->PoolSize(); ++slot) EXPECT_FALSE(list->View(slot)->ActiveSelf());
    Step();  // nothing to do with no items
}

TEST_F(EndlessScrollTest, PullLabelsAndReleaseCallbacksOnEachEdge) {
    list->IsPullTop = list->IsPullBottom = true;
    list->PullValue = 2;
    list->LabelOffset = 50;
    list->TopPullLabel = "下拉刷新";
    list->TopReleaseLabel = "释放刷新";
    list->BottomPullLabel = "上拉加载";
    list->BottomReleaseLabel = "释放加载";
    std::vector<Direction> pulls;
    list->OnPull = [&](Direction d) { pulls.push_back(d); };
    list->InitData(20);
    struct Case {
        float y;
        bool topShown;
        const char* topText;
    };
    const Case cases[] = {{-40, false, ""}, {-60, true, "下拉刷新"}, {-110, true, "释放刷新"}};
    for (const Case& c : cases) {
        list->OnScrollChange({});
        scene->content->SetAnchoredPosition({0, c.y});
        list->OnScrollChange({});
        EXPECT_EQ(list->TopLabel->GetNode()->ActiveSelf(), c.topShown) << c.y;
        if (c.topShown) {
            EXPECT_EQ(list->TopLabel->GetText(), c.topText);
        }
    }
    PointerEventData data;
    list->OnDrop(data);
    list->OnDrop(data);  // the second release has pulled nothing
    EXPECT_EQ(pulls, std::vector<Direction>{Direction::Top});
    // Past the end by 110: the bottom label offers release.
    scene->content->SetAnchoredPosition({0, 1500});
    list->OnScrollChange({});
    scene->content->SetAnchoredPosition({0, 1610});
    list->OnScrollChange({});
    EXPECT_EQ(list->BottomLabel->GetText(), "释放加载");
    list->OnDrop(data);
    EXPECT_EQ(pulls, (std::vector<Direction>{Direction::Top, Direction::Bottom}));
}

TEST_F(EndlessScrollTest, LabelsFontIsAppliedByName) {
    Font* builtin = Font::GetBuiltinResource("Arial.ttf");
    if (!builtin) GTEST_SKIP() << "no system font for the built-in font";
    struct Case {
        const char* name;
        Font* font;
        bool warned;
    };
    const Case cases[] = {
        {"Arial.ttf", builtin, false},
        {"LegacyRuntime.ttf", builtin, false},
        {"Missing.ttf", nullptr, true},
        {"", nullptr, false},
    };
    for (const Case& c : cases) {
        LogCapture log;
        list->LabelsFont = c.name;
        list->InitData(5);
        for (Text* label : {list->TopLabel.Get(), list->BottomLabel.Get()}) {
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->GetFont(), c.font) << c.name;
            EXPECT_EQ(label->EffectiveFont(), builtin) << c.name;
        }
        EXPECT_EQ(log.Contains(LogLevel::Warning, "no font \"Missing.ttf\"; the pull labels use the built-in font"),
                  c.warned)
            << c.name;
    }
    list->AssignDefaultFont();
    list->InitData(5);
    EXPECT_EQ(list->TopLabel->GetFont(), builtin);
}

TEST_F(EndlessScrollTest, JumpsAreThrottledAndLandOnTheEdge) {
    scene->scroll->SetInertia(true);
    list->InitData(200);
    list->MoveToSide(Direction::Bottom);
    list->MoveToSide(Direction::Top);  // within 500 ms: ignored
    const int running = RunningTaskCount();
    EXPECT_EQ(running, 1);
    ASSERT_TRUE(StepUntil([] { return RunningTaskCount() == 0; }, 60));
    // The jump ends at the bottom and leaves the scroll view moving on towards it.
    EXPECT_NEAR(scene->scroll->VerticalNormalizedPosition(), 0, 2e-3f);
    EXPECT_GT(scene->scroll->Velocity().y, 40.f);
    EXPECT_EQ(Visible(), Expected());
    Step(20);
    list->MoveToSide(Direction::Top);
    ASSERT_TRUE(StepUntil([] { return RunningTaskCount() == 0; }, 60));
    Step(30);
    EXPECT_NEAR(scene->scroll->VerticalNormalizedPosition(), 1, 1e-3f);
    EXPECT_EQ(Visible(), (std::pair<int, int>{0, 4}));
}

TEST_F(EndlessScrollTest, BadSizesAndDataChangedFromAFillAreHandled) {
    LogCapture log;
    height = [](int i) { return i == 2 ? -30 : 0; };
    list->TopPadding = 20;  // item 0 no taller than the padding: the bucket divisor stays >= 1
    list->InitData(5);
    EXPECT_EQ(list->SizeOf(2), 0);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "below 0, the first at item 2"));
    EXPECT_EQ(list->PoolSize(), 500 + 4) << "an average of 0 counts as 1";
    ScrollBy(5);
    // A fill that shrinks the list: the outer loop stops, nothing shows a missing item.
    height = [](int) { return 100; };
    list->Clear();
    bool shrunk = false;
    list->OnFill = [&](int, Node*) {
        if (!shrunk) {
            shrunk = true;
            list->InitData(2);
        }
    };
    list->InitData(50);
    EXPECT_EQ(list->Count(), 2);
    ExpectRing();
    for (int slot = 2; slot < list->PoolSize(); ++slot) EXPECT_FALSE(list->View(slot)->ActiveSelf());
}

TEST_F(EndlessScrollTest, WithoutContentItWarnsAndStaysInert) {
    DestroyImmediate(scene->content->GetNode());
    LogCapture log;
    list->InitData(10);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "needs a scroll view with a viewport"));
    EXPECT_EQ(list->PoolSize(), 0);
    Step();
    list->MoveDataTo(3, 100);
    list->Recycle(1);
}

namespace {

class EndlessScrollHorizontalTest : public zorvan::test::PlayerFixture {
protected:
    void SetUp() override {
        StartPlayer();
        scene = std::make_unique<zorvan::test::ListScene>(500, 300, false);
        list = scene->scrollNode->AddComponent<EndlessScroll>();
        list->Type = EndlessScroll::ScrollType::Horizontal;
        list->ItemTemplate = scene->item;
        list->LeftPadding = 10;
        list->OnWidth = [](int) { return 100; };
        Step();
    }
    void TearDown() override {
        scene.reset();
        PlayerFixture::TearDown();
    }
    std::unique_ptr<zorvan::test::ListScene> scene;
    EndlessScroll* list = nullptr;
};

}  // namespace

TEST_F(EndlessScrollHorizontalTest, RingAndPullsOnTheLeftAndRightEdges) {
    list->IsPullLeft = list->IsPullRight = true;
    list->PullValue = 2;
    list->LabelOffset = 50;
    list->LeftPullLabel = "右拉";
    list->LeftReleaseLabel = "松开";
    list->RightReleaseLabel = "松开加载";
    std::vector<Direction> pulls;
    list->OnPull = [&](Direction d) { pulls.push_back(d); };
    list->InitData(40);
    EXPECT_FLOAT_EQ(list->PositionOf(3), 310);
    // Scrolled on (content x negative): the ring keeps item k in slot k mod pool.
    for (int i = 0; i < 30; ++i) {
        const Vector2 p = scene->content->AnchoredPosition();
        scene->content->SetAnchoredPosition({p.x - 40, p.y});
        scene->scroll->SetVelocity({-2400, 0});
        Step();
    }
    for (int slot = 0; slot < list->PoolSize(); ++slot) {
        Node* v = list->View(slot);
        if (v->ActiveSelf()) {
            EXPECT_EQ(std::stoi(v->Name()) % list->PoolSize(), slot);
        }
    }
    // Pulled right past the start by 110: the left label offers release.
    scene->content->SetAnchoredPosition({110, 0});
    list->OnScrollChange({});
    EXPECT_TRUE(list->LeftLabel->GetNode()->ActiveSelf());
    EXPECT_EQ(list->LeftLabel->GetText(), "松开");
    PointerEventData data;
    list->OnDrop(data);
    // Pulled left past the end by 110.
    const float end = -(scene->content->GetRect().width - 500);
    scene->content->SetAnchoredPosition({end, 0});
    list->OnScrollChange({});
    scene->content->SetAnchoredPosition({end - 110, 0});
    list->OnScrollChange({});
    EXPECT_EQ(list->RightLabel->GetText(), "松开加载");
    list->OnDrop(data);
    EXPECT_EQ(pulls, (std::vector<Direction>{Direction::Left, Direction::Right}));
}

// The horizontal twin of keeping the old items in view: offsets run along -x.
TEST_F(EndlessScrollHorizontalTest, ApplyDataToKeepsTheOldItemsInView) {
    list->InitData(40);
    auto shown = [&] {
        std::vector<int> items;
        for (int slot = 0; slot < list->PoolSize(); ++slot) {
            Node* v = list->View(slot);
            if (!v->ActiveSelf()) continue;
            const int k = std::stoi(v->Name());
            EXPECT_EQ(k % list->PoolSize(), slot) << "item " << k;
            EXPECT_FLOAT_EQ(v->GetComponent<RectTransform>()->AnchoredPosition().x, list->PositionOf(k)) << "item " << k;
            items.push_back(k);
        }
        return items;
    };
    auto showsAll = [&](int first, int last) {
        const std::vector<int> items = shown();
        for (int k = first; k <= last; ++k)
            EXPECT_NE(std::find(items.begin(), items.end(), k), items.end()) << "item " << k << " not shown";
    };
    // Five added on the left: the content moves left by their widths.
    list->ApplyDataTo(45, 5, Direction::Left);
    EXPECT_FLOAT_EQ(scene->content->AnchoredPosition().x, -500);
    EXPECT_EQ(list->PreviousPosition(), 5);
    Step();
    showsAll(5, 9);
    // Ten added on the right: the last of them ends at the view's right edge (10 + 55 × 100 - 1000 - 500).
    list->ApplyDataTo(55, 10, Direction::Right);
    EXPECT_FLOAT_EQ(scene->content->AnchoredPosition().x, -4010);
    Step();
    showsAll(40, 44);
}
