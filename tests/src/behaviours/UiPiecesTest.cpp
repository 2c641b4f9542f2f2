/*
 * Builds small UI and sprite scenes and checks the components that react to toggles, visibility,
 * activation and layout. The toggle reactions hook onto the toggle of their own node when they
 * start, so a frame has to run between adding them and switching the toggle. The other tests set
 * callbacks or points and then read back node state, logs, geometry or ray hits. Records that
 * callbacks may still write to during teardown live in the fixture, not in the test body.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render2d/Camera.h"
#include "engine/render2d/SpriteRenderer.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UIRaycaster.h"
#include "src/behaviours/ListenVisable.h"
#include "src/behaviours/NoOverdrawImage.h"
#include "src/behaviours/ObjectActiveListener.h"
#include "src/behaviours/RootMark.h"
#include "src/behaviours/ToggleReactions.h"
#include "tests/src/behaviours/BehaviourScene.h"

using namespace zorvan;
using namespace zorvan::engine;
using zorvan::test::MakeRect;

namespace {

class UiPiecesTest : public zorvan::test::BehaviourScene {
protected:
    // Members: the teardown still reports the objects going away.
    std::vector<std::string> seen;
    std::vector<bool> active;
};

}  // namespace

TEST_F(UiPiecesTest, ToggleReactionsFollowTheToggleInListenerOrder) {
    Node* node = MakeRect("tab", canvas, 0, 0, 100, 100)->GetNode();
    auto* toggle = node->AddComponent<Toggle>();
    Node* a = Node::Create("A");
    Node* b = Node::Create("B");
    Node* single = Node::Create("single");
    std::vector<std::string> order;
    // Records when it is told, so the order between the reactions shows.
    toggle->OnValueChanged().AddListener([&](bool) { order.push_back("first"); });
    // Each pair holds a node and the toggle value for which it is active, so one node follows the
    // toggle and the other shows its opposite.
    node->AddComponent<ToggleChange_BottomUIs>()->Objects = {{a, true}, {b, false}};
    node->AddComponent<ToggleChange_BottomUI>()->Object = single;
    auto* colours = node->AddComponent<ToggleColorChange>();
    auto* g1 = MakeRect("g1", node, 0, 0, 10, 10)->GetNode()->GetComponent<Image>();
    colours->on = Color{0, 1, 0, 1};
    colours->off = Color{1, 0, 0, 1};
    colours->gs = {g1};
    auto* label = MakeRect("label", node, 0, 0, 10, 10, false)->GetNode()->AddComponent<Text>();
    auto* textChange = node->AddComponent<ToggleTextChange>();
    textChange->on = Color{0, 0, 1, 1};
    textChange->text = label;
    // The reactions add their listeners during this frame. One recording listener was added before
    // it and one comes after it, so the two enclose the reactions in calling order.
    Step();
    toggle->OnValueChanged().AddListener([&](bool on) {
        // By now every reaction registered at start has run.
        order.push_back(std::string(a->ActiveSelf() == on ? "after" : "before") +
                        (g1->GetColor().g == (on ? 1.f : 0.f) ? "+" : "-"));
    });

    toggle->SetIsOn(true);
    EXPECT_TRUE(a->ActiveSelf());
    EXPECT_FALSE(b->ActiveSelf());
    EXPECT_TRUE(single->ActiveSelf());
    EXPECT_EQ(g1->GetColor(), (Color{0, 1, 0, 1}));
    EXPECT_EQ(label->GetColor(), (Color{0, 0, 1, 1}));
    toggle->SetIsOn(false);
    EXPECT_FALSE(a->ActiveSelf());
    EXPECT_TRUE(b->ActiveSelf());
    EXPECT_FALSE(single->ActiveSelf());
    EXPECT_EQ(g1->GetColor(), (Color{1, 0, 0, 1}));
    // The off colour of the text reaction was left unset, so the label takes the default, which is
    // fully transparent black.
    EXPECT_EQ(label->GetColor(), (Color{0, 0, 0, 0}));
    // Each switch gives "first" and then "after+": by the time the last listener runs, the node
    // state and the green channel already match the new value.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "after+", "first", "after+"}));
    // Applies a value directly, without the toggle, which is still off at this point.
    colours->Notify(true);
    EXPECT_EQ(g1->GetColor(), (Color{0, 1, 0, 1}));
}

TEST_F(UiPiecesTest, AToggleReactionWithoutToggleLogs) {
    LogCapture log;
    MakeRect("plain", canvas, 0, 0, 10, 10)->GetNode()->AddComponent<ToggleChange_BottomUI>();
    // The missing toggle is reported once the component starts, so a frame has to run before the
    // log is checked.
    Step();
    EXPECT_TRUE(log.Contains(LogLevel::Error, "ToggleChange_BottomUI on \"plain\" has no toggle to follow"));
}

TEST_F(UiPiecesTest, VisibilityAndActivationAreReported) {
    zorvan::test::MakeMainCamera({0, 0, -10});
    Texture2D tex(10, 10);
    auto sprite = Sprite::Create(&tex, {0, 0, 10, 10}, {0.5f, 0.5f});
    Node* n = Node::Create("enemy");
    n->AddComponent<SpriteRenderer>()->SetSprite(sprite.get());
    auto* listen = n->AddComponent<ListenVisable>();
    listen->onVisable = [&] { seen.push_back("in"); };
    listen->onInvisable = [&] { seen.push_back("out"); };
    Step();
    // Far enough sideways to leave the camera's view. The change is noticed while a frame runs, so
    // a step follows each move.
    n->SetPosition({50, 0, 0});
    Step();
    listen->onVisable = nullptr;  // unset callbacks are skipped
    n->SetPosition({0, 0, 0});
    Step();
    EXPECT_EQ(seen, (std::vector<std::string>{"in", "out"}));

    Node* panel = Node::Create("panel");
    // The second call below must reuse this listener and replace its callback. Had this callback
    // stayed in place alone, the record would read false, false, false; with both attached it
    // would hold six entries.
    _ObjectActiveListener::ListenActiveEvent(panel, [&](bool) { active.push_back(false); });
    auto* listener = _ObjectActiveListener::ListenActiveEvent(panel, [&](bool on) { active.push_back(on); });
    EXPECT_EQ(panel->GetComponents<ObjectActiveListener>().size(), 1u);
    panel->SetActive(false);
    panel->SetActive(true);
    // Disabling the component reports false as well, although the panel itself stays active.
    listener->SetEnabled(false);
    EXPECT_EQ(active, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(_ObjectActiveListener::ListenActiveEvent(nullptr, nullptr), nullptr);
}

TEST_F(UiPiecesTest, RootMarkStretchesTheBarBetweenItsPoints) {
    auto* rect = MakeRect("bar", canvas, 0, 0, 10, 10);
    Node* icon = MakeRect("icon", rect->GetNode(), 0, 0, 10, 10)->GetNode();
    auto* mark = rect->GetNode()->AddComponent<RootMark>();
    mark->SetStartPoint({0, 0});
    mark->SetEndPoint({3, 4});
    // The points are 5 apart, which gives a width of 500, or 100 per unit, with a height of 12.
    // The bar sits at the midpoint {1.5, 2} and is turned by atan2(4, 3), about 53.13 degrees.
    mark->FlashPosition();
    EXPECT_EQ(rect->SizeDelta(), (Vector2{500, 12}));
    EXPECT_NEAR(rect->GetNode()->LocalPosition().x, 1.5f, 1e-5f);
    EXPECT_NEAR(rect->GetNode()->LocalPosition().y, 2.f, 1e-5f);
    EXPECT_NEAR(rect->GetNode()->LocalEulerAngles().z, 53.13f, 1e-2f);
    // The child is turned back by the same angle, read as 306.87 degrees, so it stays upright in
    // world space.
    EXPECT_NEAR(icon->LocalEulerAngles().z, 360 - 53.13f, 1e-2f);
    EXPECT_NEAR(icon->EulerAngles().z, 0, 1e-2f);

    LogCapture log;
    mark->SetStartPoint({2, 2});
    mark->SetEndPoint({2, 2});
    // The non-finite point is refused with a warning and {2, 2} is kept as the end. Start and end
    // then coincide, so the width becomes 0 instead of spreading NaN into the layout.
    mark->SetEndPoint({std::nanf(""), 1});
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "RootMark: end point is not finite"));
    mark->FlashPosition();
    EXPECT_EQ(rect->SizeDelta(), (Vector2{0, 12}));
    EXPECT_EQ(rect->GetNode()->LocalPosition(), (Vector3{2, 2, 0}));
}

TEST_F(UiPiecesTest, NoOverdrawImageCatchesHitsButDrawsNothing) {
    Node* n = MakeRect("blocker", canvas, 0, 0, 100, 100, false)->GetNode();
    auto* blocker = n->AddComponent<NoOverdrawImage>();
    auto* visible = MakeRect("visible", canvas, 200, 0, 100, 100)->GetNode()->GetComponent<Image>();
    Step();
    EXPECT_TRUE(blocker->GetCanvasRenderer().Vertices().empty());
    // An ordinary image has its vertices by now, so the blocker's empty list is not just a canvas
    // that has yet to build its geometry.
    EXPECT_FALSE(visible->GetCanvasRenderer().Vertices().empty());
    std::vector<RaycastResult> hits;
    // The point lies within the blocker and well clear of the visible image, which is placed at x
    // 200, so the single hit can be told apart.
    UIRaycaster::RaycastAll({50, 50}, hits);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].gameObject.Get(), n);
}
