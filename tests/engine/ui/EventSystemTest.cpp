/*
 * Plays touch and mouse input frame by frame against small canvases and checks which objects
 * receive which pointer events, and in what order. Handler components append "name:event" strings
 * through a shared journal pointer to the fixture's list, which the tests compare with an expected
 * sequence. Other tests skip gestures and query the raycaster directly, to pin down the
 * front-to-back order and what makes a graphic unhittable. The rest cover handler lookup up the
 * hierarchy, numbered trigger entries and the choice of the current event system.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/render2d/Camera.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/UIRaycaster.h"
#include "tests/support/PlayerFixture.h"
#include "tests/support/UiScene.h"

using namespace zorvan::engine;
using zorvan::test::MakeCanvas;
using zorvan::test::MakeRect;
using zorvan::test::SetTouch;

namespace {

// Components are created by AddComponent without arguments, so they reach the test's list through
// this pointer. The handlers use it unchecked, so it must be set before any event can arrive.
std::vector<std::string>* journal = nullptr;

// Writes "<object>:<event>" for every pointer event it gets.
class Recorder : public Component,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public IDropHandler {
public:
    void OnPointerEnter(PointerEventData&) override { Note("enter"); }
    void OnPointerExit(PointerEventData&) override { Note("exit"); }
    void OnPointerDown(PointerEventData&) override { Note("down"); }
    void OnPointerUp(PointerEventData&) override { Note("up"); }
    void OnPointerClick(PointerEventData&) override { Note("click"); }
    void OnBeginDrag(PointerEventData&) override { Note("begindrag"); }
    void OnDrag(PointerEventData&) override { Note("drag"); }
    void OnEndDrag(PointerEventData&) override { Note("enddrag"); }
    void OnDrop(PointerEventData&) override { Note("drop"); }

private:
    void Note(const char* what) { journal->push_back(GetNode()->Name() + ":" + what); }
};

// Takes clicks only, so drags pass it by.
class ClickOnly : public Component, public IPointerDownHandler, public IPointerClickHandler {
public:
    // With no up handler here, a press on such an object leaves no "up" entry, whether it ends in
    // a click or is cancelled.
    void OnPointerDown(PointerEventData&) override { journal->push_back(GetNode()->Name() + ":down"); }
    void OnPointerClick(PointerEventData&) override { journal->push_back(GetNode()->Name() + ":click"); }
};

// The journal points into the fixture's own events vector, so each test starts with an empty
// record. Tests that play several gestures clear it between them.
class EventSystemTest : public zorvan::test::PlayerFixture {
protected:
    void SetUp() override {
        journal = &events;
        StartPlayer();
        Node::Create("EventSystem")->AddComponent<EventSystem>();
        canvas = MakeCanvas("Canvas");
    }
    void TearDown() override {
        // The player is torn down while the journal is still set, so a handler that runs during
        // teardown has somewhere to write. In the other order Note would go through a null
        // pointer.
        PlayerFixture::TearDown();
        journal = nullptr;
    }
    Node* Root() const { return canvas->GetNode(); }
    // Plays one finger: pressed at the first point, moved through the rest, lifted at the last.
    void Gesture(const std::vector<Vector2>& points) {
        // The list needs at least one point, since front() and back() are read unchecked. A single
        // point skips the loop and gives a plain tap. The release repeats the last position, so it
        // adds no movement of its own.
        SetTouch(points.front(), TouchPhase::Began);
        Step();
        for (size_t i = 1; i < points.size(); ++i) {
            SetTouch(points[i], TouchPhase::Moved);
            Step();
        }
        SetTouch(points.back(), TouchPhase::Ended);
        Step();
    }
    // Names come back in the order RaycastAll returns them, frontmost first, so comparing the
    // vectors checks both what was hit and how it is sorted.
    std::vector<std::string> Hits(Vector2 at) {
        std::vector<RaycastResult> results;
        UIRaycaster::RaycastAll(at, results);
        std::vector<std::string> names;
        for (const auto& r : results) names.push_back(r.gameObject->Name());
        return names;
    }

    std::vector<std::string> events;
    Canvas* canvas = nullptr;
};

}  // namespace

TEST_F(EventSystemTest, PressDragReleaseDeliversInOrder) {
    Node* a = MakeRect("a", Root(), 0, 0, 200, 200)->GetNode();
    a->AddComponent<Recorder>();
    Node* b = MakeRect("b", Root(), 300, 0, 200, 200)->GetNode();
    b->AddComponent<Recorder>();
    struct Case {
        std::vector<Vector2> points;
        std::vector<std::string> expected;
    };
    // In the first case the move to 55 is only 5 px and yields no event. At 80 the finger is 30 px
    // from the press, so begindrag and the first drag arrive in the same frame, and 120 adds the
    // second drag. The last case moves about 5.4 px and stays a click. In the second case b gets
    // the drop but no enter.
    const Case cases[] = {
        // Dragged within a: a took the drag itself, so its click still comes, then the drop.
        {{{50, 50}, {55, 50}, {80, 50}, {120, 50}},
         {"a:enter", "a:down", "a:begindrag", "a:drag", "a:drag", "a:up", "a:click", "a:drop", "a:enddrag",
          "a:exit"}},
        // Released over b: no click, and the drop goes to the object under the pointer.
        {{{50, 50}, {80, 50}, {400, 50}},
         {"a:enter", "a:down", "a:begindrag", "a:drag", "a:drag", "a:up", "b:drop", "a:enddrag", "a:exit"}},
        // Under the drag threshold: a plain click.
        {{{50, 50}, {55, 52}}, {"a:enter", "a:down", "a:up", "a:click", "a:exit"}},
    };
    for (const Case& c : cases) {
        // The objects are reused for all cases. Each gesture ends with an exit, which lets the
        // next one begin with an enter again.
        events.clear();
        Gesture(c.points);
        EXPECT_EQ(events, c.expected);
    }
}

TEST_F(EventSystemTest, DragTakenByAParentCancelsTheChildsPress) {
    Node* list = MakeRect("list", Root(), 0, 0, 500, 500)->GetNode();
    list->AddComponent<Recorder>();
    Node* button = MakeRect("button", list, 0, 0, 100, 100)->GetNode();
    button->AddComponent<ClickOnly>();
    // The press lands on the button, and the move to y = 150 leaves it but stays inside the list.
    // The button cannot take drags, so the list above it does, and the pending click is dropped:
    // no "button:click" follows the release. The list gets no down or up either, because the
    // button had taken the press.
    Gesture({{50, 50}, {50, 150}, {50, 250}});
    // The button has no enter handler; enter reaches the list on the way up.
    const std::vector<std::string> expected = {"list:enter", "button:down", "list:begindrag", "list:drag",
                                               "list:drag",  "list:drop",   "list:enddrag",   "list:exit"};
    EXPECT_EQ(events, expected);
    events.clear();
    // A tap without moving clicks the button and selects it.
    Gesture({{50, 50}});
    EXPECT_EQ(events, (std::vector<std::string>{"list:enter", "button:down", "button:click", "list:exit"}));
    EXPECT_EQ(EventSystem::Current()->CurrentSelectedGameObject(), button);
}

TEST_F(EventSystemTest, RaycastOrderAcrossCanvasesAndSiblings) {
    MakeRect("back", Root(), 0, 0, 300, 300);
    Node* front = MakeRect("front", Root(), 0, 0, 300, 300)->GetNode();
    MakeRect("child", front, 0, 0, 100, 100);
    Canvas* top = MakeCanvas("Top", 5);
    MakeRect("popup", top->GetNode(), 50, 50, 100, 100);
    Canvas* low = MakeCanvas("Low", -1);
    MakeRect("below", low->GetNode(), 0, 0, 500, 500);
    // At 60,60 all five rectangles overlap. The canvas with order 5 comes first and the one with
    // -1 last; within a canvas a child precedes its parent and a later sibling an earlier one. At
    // 200,200 popup (50 to 150) and child (0 to 100) no longer reach.
    EXPECT_EQ(Hits({60, 60}), (std::vector<std::string>{"popup", "child", "front", "back", "below"}));
    EXPECT_EQ(Hits({200, 200}), (std::vector<std::string>{"front", "back", "below"}));
    // Later siblings draw over earlier ones.
    front->SetAsFirstSibling();
    EXPECT_EQ(Hits({200, 200}), (std::vector<std::string>{"back", "front", "below"}));
    EXPECT_TRUE(Hits({900, 900}).empty());
}

TEST_F(EventSystemTest, RaycastSkipsWhatCannotBeHit) {
    struct Case {
        const char* what;
        void (*change)(Node&);
    };
    // The lambdas capture nothing, so they convert to the plain function pointer in Case. Each
    // gets the target; the group case goes through it to the parent, to show that a group affects
    // the graphics below it.
    const Case cases[] = {
        {"inactive", [](Node& n) { n.SetActive(false); }},
        {"disabled graphic", [](Node& n) { n.GetComponent<Graphic>()->SetEnabled(false); }},
        {"no raycast target", [](Node& n) { n.GetComponent<Graphic>()->SetRaycastTarget(false); }},
        {"culled", [](Node& n) { n.GetComponent<Graphic>()->GetCanvasRenderer().SetCull(true); }},
        {"group blocks", [](Node& n) { n.Parent()->AddComponent<CanvasGroup>()->SetBlocksRaycasts(false); }},
    };
    for (const Case& c : cases) {
        Node* holder = MakeRect("holder", Root(), 0, 0, 100, 100, false)->GetNode();
        Node* target = MakeRect("target", holder, 0, 0, 100, 100)->GetNode();
        // The target must be hit before the change, otherwise an empty result afterwards would
        // prove nothing. The holder is not among the hits, so it cannot hide the effect.
        EXPECT_EQ(Hits({10, 10}), std::vector<std::string>{"target"}) << c.what;
        c.change(*target);
        EXPECT_TRUE(Hits({10, 10}).empty()) << c.what;
        // No frame passes between rounds, so the holder has to go at once. A deferred Destroy
        // would leave it in place for the next case.
        DestroyImmediate(holder);
    }
    // A group that ignores its parents lets its own subtree be hit again.
    Node* blocked = MakeRect("blocked", Root(), 0, 0, 100, 100, false)->GetNode();
    blocked->AddComponent<CanvasGroup>()->SetBlocksRaycasts(false);
    Node* island = MakeRect("island", blocked, 0, 0, 100, 100)->GetNode();
    // The group on blocked would switch off hits for everything below it. Ignoring parent groups
    // cuts that inheritance at island, whose own group still blocks raycasts.
    island->AddComponent<CanvasGroup>()->SetIgnoreParentGroups(true);
    EXPECT_EQ(Hits({10, 10}), std::vector<std::string>{"island"});
}

TEST_F(EventSystemTest, CameraCanvasIsHitThroughItsCamera) {
    Node* camNode = Node::Create("cam");
    camNode->SetPosition({540 + 100, 960, -100});
    auto* cam = camNode->AddComponent<Camera>();
    // Half the view height is 960 and the picture is 1920 high, so one world unit equals one
    // pixel. The camera stands at x = 640 instead of the screen centre 540, so screen x 50 maps to
    // world x 150, inside the rectangle's 100 to 200, while 150 maps to 250 and misses.
    cam->SetOrthographicSize(960);
    cam->SetPixelSize(1080, 1920);
    canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(cam);
    MakeRect("r", Root(), 100, 0, 100, 100);
    // The camera looks 100 px to the right, so the rectangle shows 100 px further left.
    EXPECT_EQ(Hits({50, 50}), std::vector<std::string>{"r"});
    EXPECT_TRUE(Hits({150, 50}).empty());
    std::vector<RaycastResult> results;
    UIRaycaster::RaycastAll({50, 50}, results);
    ASSERT_EQ(results.size(), 1u);
    // From the ray's start on the near plane.
    EXPECT_NEAR(results[0].distance, 100 - cam->NearClipPlane(), 1e-2f);
    EXPECT_EQ(results[0].camera.Get(), cam);
}

TEST_F(EventSystemTest, ExecuteHierarchyRunsTheNearestHandler) {
    Node* parent = MakeRect("parent", Root(), 0, 0, 100, 100)->GetNode();
    parent->AddComponent<ClickOnly>();
    Node* child = MakeRect("child", parent, 0, 0, 10, 10)->GetNode();
    PointerEventData data;
    // The search starts at the child, which has no click handler, and moves up. The return value
    // is the object that handled the event, or null when no object on the way up can, as with the
    // drop below. A null start also yields null.
    EXPECT_EQ(ExecuteEvents::ExecuteHierarchy<IPointerClickHandler>(child, data, ExecuteEvents::PointerClickHandler),
              parent);
    EXPECT_EQ(events, std::vector<std::string>{"parent:click"});
    EXPECT_EQ(ExecuteEvents::ExecuteHierarchy<IDropHandler>(child, data, ExecuteEvents::DropHandler), nullptr);
    EXPECT_EQ(ExecuteEvents::ExecuteHierarchy<IDropHandler>(nullptr, data, ExecuteEvents::DropHandler), nullptr);
}

TEST_F(EventSystemTest, EventTriggerRunsEntriesByNumberedType) {
    Node* n = MakeRect("t", Root(), 0, 0, 100, 100)->GetNode();
    auto* trigger = n->AddComponent<EventTrigger>();
    auto add = [&](int type, std::function<void()> then) {
        EventTrigger::Entry e;
        e.eventID = static_cast<EventTriggerType>(type);
        // The type number is written before the extra action runs, so the entry that clears the
        // list is recorded too. The listener is added before the entry is copied into the
        // trigger's list.
        e.callback->AddListener([this, type, then](PointerEventData&) {
            events.push_back(std::to_string(type));
            if (then) then();
        });
        trigger->Triggers().push_back(e);
    };
    add(4, nullptr);
    add(2, nullptr);
    // Removing every entry from inside a callback: the running event still completes.
    add(4, [trigger] { trigger->Triggers().clear(); });
    add(4, nullptr);
    Gesture({{10, 10}});
    // Type 2 comes first although it was added second: the tap decides the order between types,
    // and insertion order matters only within one type. The third 4 belongs to the entry after the
    // one that cleared the list.
    EXPECT_EQ(events, (std::vector<std::string>{"2", "4", "4", "4"}));
    EXPECT_TRUE(trigger->Triggers().empty());
}

TEST_F(EventSystemTest, ObjectsDestroyedMidGestureGetNothingMore) {
    Node* a = MakeRect("a", Root(), 0, 0, 200, 200)->GetNode();
    a->AddComponent<Recorder>();
    SetTouch({10, 10}, TouchPhase::Began);
    Step();
    // The object goes away while the finger is still down. The following hold, move and release
    // must not reach it through a pointer remembered from the press, so neither an up nor an exit
    // is expected.
    Destroy(a);
    SetTouch({10, 10}, TouchPhase::Stationary);
    Step();
    SetTouch({30, 10}, TouchPhase::Moved);
    Step();
    SetTouch({30, 10}, TouchPhase::Ended);
    Step();
    EXPECT_EQ(events, (std::vector<std::string>{"a:enter", "a:down"}));
}

TEST_F(EventSystemTest, MouseHoversAndClicks) {
    Node* a = MakeRect("a", Root(), 0, 0, 100, 100)->GetNode();
    a->AddComponent<Recorder>();
    // The pointer starts outside the rectangle, so the enter comes from the later move. Position
    // and button change in separate frames to give each transition its own step.
    Input::SetMousePosition({500, 500});
    Step();
    Input::SetMousePosition({50, 50});
    Step();
    Input::SetMouseButton(0, true);
    Step();
    Input::SetMouseButton(0, false);
    Step();
    Input::SetMousePosition({500, 500});
    Step();
    EXPECT_EQ(events, (std::vector<std::string>{"a:enter", "a:down", "a:up", "a:click", "a:exit"}));
}

TEST_F(EventSystemTest, CurrentIsTheLastEnabledSystem) {
    EventSystem* first = EventSystem::Current();
    ASSERT_NE(first, nullptr);
    // The newly enabled system takes over from the one made in SetUp. Disabling it falls back to
    // the first, and deactivating that one's node counts as disabling, which leaves no current
    // system.
    auto* second = Node::Create("second")->AddComponent<EventSystem>();
    EXPECT_EQ(EventSystem::Current(), second);
    second->SetEnabled(false);
    EXPECT_EQ(EventSystem::Current(), first);
    first->GetNode()->SetActive(false);
    EXPECT_EQ(EventSystem::Current(), nullptr);
}
