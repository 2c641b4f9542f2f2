// The UI and scene lookup helpers of UtilsExtend, on real scenes, canvases and colliders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/render2d/Camera.h"
#include "engine/render2d/Collider.h"
#include "engine/render2d/ParticleSystem.h"
#include "engine/ui/UIRaycaster.h"
#include "src/utils/UtilsExtendEvents.h"
#include "src/utils/UtilsExtendListRefill.h"
#include "src/utils/UtilsExtendLookup.h"
#include "src/utils/UtilsExtendPointer.h"
#include "src/utils/UtilsExtendSetters.h"
#include "tests/support/PlayerFixture.h"
#include "tests/support/UiScene.h"

using namespace zorvan;
using namespace zorvan::engine;
using zorvan::test::MakeCanvas;
using zorvan::test::MakeRect;
using zorvan::test::SetTouch;

namespace {

// Starts a player for each test, so nodes, input and stepped frames work as they do at run time.
class UtilsExtendUiTest : public zorvan::test::PlayerFixture {
protected:
    void SetUp() override { StartPlayer(); }
    // Press and release need a frame each for the event system to see them as separate phases. A
    // tap therefore uses 2 * dt of time, which the double-click test subtracts from its gaps.
    void Tap(Vector2 at, double dt = 1.0 / 60) {
        SetTouch(at, TouchPhase::Began);
        Step(1, dt);
        SetTouch(at, TouchPhase::Ended);
        Step(1, dt);
    }
    // Compares visits by name, so a failed order check prints readable text instead of pointers.
    static std::vector<std::string> Names(const std::vector<Node*>& nodes) {
        std::vector<std::string> out;
        for (Node* n : nodes) out.push_back(n->Name());
        return out;
    }
};

// Counts the clicks it gets.
class Clicks : public Component, public IPointerClickHandler {
public:
    void OnPointerClick(PointerEventData&) override { ++count; }
    int count = 0;
};

}  // namespace

TEST_F(UtilsExtendUiTest, OnEventKeepsOneEntryPerTypeAndCancels) {
    Node::Create("EventSystem")->AddComponent<EventSystem>();
    Node* button = MakeRect("button", MakeCanvas("Canvas")->GetNode(), 0, 0, 100, 100)->GetNode();
    std::vector<std::string> heard;
    // Type 4 is heard on the click and type 2 on the press. Registering type 4 again replaces the
    // first callback, so two triggers remain after three calls and "first" is never heard.
    UtilsExtend::OnEvent(button, 4, [&](PointerEventData&) { heard.push_back("first"); });
    UtilsExtend::OnEvent(button, 4, [&](PointerEventData&) { heard.push_back("second"); });
    UtilsExtend::OnEvent(button, 2, [&](PointerEventData&) { heard.push_back("down"); });
    ASSERT_EQ(button->GetComponent<EventTrigger>()->Triggers().size(), 2u);
    Tap({10, 10});
    EXPECT_EQ(heard, (std::vector<std::string>{"down", "second"}));
    EXPECT_EQ(UtilsExtend::EventCancel(button, 2), button);
    // With the press entry cancelled, this tap adds just "second", which takes the list from two
    // entries to three.
    Tap({10, 10});
    EXPECT_EQ(heard.back(), "second");
    EXPECT_EQ(heard.size(), 3u);
    // Without a type, every entry of the node is removed, but the trigger component stays.
    UtilsExtend::EventCancel(button);
    EXPECT_TRUE(button->GetComponent<EventTrigger>()->Triggers().empty());
    LogCapture log;
    // An unknown type number is reported in the log and doesn't throw.
    UtilsExtend::OnEvent(button, 99, [](PointerEventData&) {});
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no pointer event type 99"));
    // A null node is accepted.
    UtilsExtend::EventCancel(nullptr, 4);
}

TEST_F(UtilsExtendUiTest, DoubleClickTiming) {
    Node::Create("EventSystem")->AddComponent<EventSystem>();
    Node* root = MakeCanvas("Canvas")->GetNode();
    struct Case {
        double gap;   // seconds between the presses
        int presses;
        int calls;
    };
    // A tap takes two frames of 1/60 s; the rest of the gap passes before the next one.
    // Quick clicks are measured from the remembered click, which only a slow click moves.
    const Case cases[] = {{0.4, 2, 1}, {0.2, 3, 2}, {0.4, 3, 1}, {0.6, 3, 0}};
    for (const Case& c : cases) {
        // A new node for each case starts with no remembered click.
        Node* n = MakeRect("n", root, 0, 0, 100, 100)->GetNode();
        int calls = 0;
        UtilsExtend::ListenDoubleClick(n, [&] { ++calls; }, 0.25f);
        for (int i = 0; i < c.presses; ++i) {
            Tap({10, 10});
            Step(1, c.gap - 2.0 / 60);
        }
        EXPECT_EQ(calls, c.calls) << c.gap << " x " << c.presses;
        // The node must go at once, or it would still lie under the pointer in the next case.
        DestroyImmediate(n);
    }
}

TEST_F(UtilsExtendUiTest, FirstClickRightAfterStartUpIsNoDoubleClick) {
    Node::Create("EventSystem")->AddComponent<EventSystem>();
    Node* n = MakeRect("n", MakeCanvas("Canvas")->GetNode(), 0, 0, 100, 100)->GetNode();
    int calls = 0;
    UtilsExtend::ListenDoubleClick(n, [&] { ++calls; }, 0.25f);
    // So soon after start-up, a remembered time of zero would look like a quick earlier click. The
    // first click must not be measured against it.
    Tap({10, 10});  // at about 0.05 s since start-up
    EXPECT_EQ(calls, 0);
}

TEST_F(UtilsExtendUiTest, RefillReusesChildrenAndHidesTheRest) {
    Node* content = Node::Create("content");
    for (int i = 0; i < 5; ++i) Node::Create("child" + std::to_string(i), content);
    std::vector<std::string> filled;
    int index = 0;
    // Each call takes the child at index, hands it to the callback and moves index on, so three
    // items use child0 to child2. The two children left over end up inactive.
    for (int item = 0; item < 3; ++item)
        UtilsExtend::ReloadViewListWithOldChild(content, &index, [&](Node* n) { filled.push_back(n->Name()); });
    EXPECT_EQ(index, 3);
    EXPECT_EQ(filled, (std::vector<std::string>{"child0", "child1", "child2"}));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(content->Child(i)->ActiveSelf(), i < 3) << i;
    // Past the children the template is instantiated.
    Node* templ = Node::Create("row");
    // Index 5 is one past the last of five children, so a copy of the template is added as the
    // sixth. The return value is the index for the next item, and a null callback is allowed.
    EXPECT_EQ(UtilsExtend::ReloadViewListWithOldChild(content, 5, templ, nullptr), 6);
    EXPECT_EQ(content->ChildCount(), 6);
    EXPECT_TRUE(content->Child(5)->ActiveSelf());
    // One item: everything hidden but child 0.
    EXPECT_EQ(UtilsExtend::ReloadViewListWithOldChild(content, templ, nullptr), 1);
    EXPECT_TRUE(content->Child(0)->ActiveSelf());
    EXPECT_FALSE(content->Child(1)->ActiveSelf());
    // Starts as true so that the check below also fails if the callback never runs.
    bool activeDuringCall = true;
    UtilsExtend::ReloadViewListWithOldChildActiveAfterCall(content, templ,
                                                           [&](Node* n) { activeDuringCall = n->ActiveSelf(); });
    EXPECT_FALSE(activeDuringCall);
    LogCapture log;
    Node* empty = Node::Create("empty");
    // Without a child to reuse or a template to copy, the index comes back unchanged and an error
    // is logged.
    EXPECT_EQ(UtilsExtend::ReloadViewListWithOldChild(empty, 0, nullptr), 0);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "has no template for item 0"));
    // A negative index is returned as it is, even with a template at hand.
    EXPECT_EQ(UtilsExtend::ReloadViewListWithOldChild(content, -1, templ, nullptr), -1);
}

TEST_F(UtilsExtendUiTest, WalksVisitChildrenFirstAndStopPerLevel) {
    Node* root = Node::Create("root");
    Node* a = Node::Create("a", root);
    Node::Create("a1", a);
    Node::Create("a2", a);
    Node::Create("b", root);
    std::vector<Node*> seen;
    // Children come before their parent. Returning false at a1 skips its sibling a2, but a itself
    // and b are still visited.
    UtilsExtend::FindAllChild(root, [&](Node* n) {
        seen.push_back(n);
        return n->Name() != "a1";  // stops a's level only
    });
    EXPECT_EQ(Names(seen), (std::vector<std::string>{"a1", "a", "b"}));
    seen.clear();
    // This walk stays on the direct children, so a1 and a2 are not seen. The callback may destroy
    // the node it is given: Destroy takes effect later, and since no Step runs, the scene walk
    // further down still finds all four.
    UtilsExtend::AllChild(root, [&](Node* n) {
        seen.push_back(n);
        Destroy(n);
        return true;
    }, true);
    EXPECT_EQ(Names(seen), (std::vector<std::string>{"a", "b"}));
    Node* second = Node::Create("second");
    Node::Create("s1", second);
    seen.clear();
    UtilsExtend::GetAllChildInScene([&](Node* n) {
        seen.push_back(n);
        return n->Name() != "b";
    });
    // The walk of root ended false at b, so the second root is never visited.
    EXPECT_EQ(Names(seen), (std::vector<std::string>{"a1", "a2", "a", "b"}));
    EXPECT_EQ(UtilsExtend::GetRootObjInScene("second"), second);
    EXPECT_EQ(UtilsExtend::GetRootObjInScene("none"), nullptr);
    // The return value counts the children that were switched off.
    EXPECT_EQ(UtilsExtend::CloseAllChild(second, false), 1);
    EXPECT_FALSE(second->Child(0)->ActiveSelf());
    // The three lookups must agree on one component, so a repeated call may not add another.
    auto* rect = UtilsExtend::TryFindComponent<RectTransform>(second);
    EXPECT_EQ(UtilsExtend::TryFindComponent<RectTransform>(second), rect);
    EXPECT_EQ(UtilsExtend::RectTransform(second), rect);
}

TEST_F(UtilsExtendUiTest, PointerOverUiAndPassingAnEventThrough) {
    // Without an event system the question is answered with false rather than an error.
    EXPECT_FALSE(UtilsExtend::IsPointOverUI(10, 10)) << "no event system";
    Node::Create("EventSystem")->AddComponent<EventSystem>();
    Node* root = MakeCanvas("Canvas")->GetNode();
    Node* below = MakeRect("below", root, 0, 0, 300, 300)->GetNode();
    auto* belowClicks = below->AddComponent<Clicks>();
    // Made after below, so it lies on top where the two overlap.
    Node* top = MakeRect("top", root, 0, 0, 200, 200)->GetNode();
    auto* topClicks = top->AddComponent<Clicks>();
    Node* topChild = MakeRect("topChild", top, 0, 0, 100, 100, false)->GetNode();
    MakeRect("inner", topChild, 0, 0, 100, 100);  // a grandchild of top is not skipped
    EXPECT_TRUE(UtilsExtend::IsPointOverUI(10, 10));
    EXPECT_FALSE(UtilsExtend::IsPointOverUI(900, 900, 0));
    PointerEventData data;
    // Inside top and below but outside the 100 x 100 children, so top is the first hit and below
    // the next one.
    data.position = {150, 150};
    // Fills the list that rayCastResults() shares; its front is the topmost hit and stands in for
    // the object that first received the event.
    UIRaycaster::RaycastAll(data.position, UtilsExtend::rayCastResults());
    data.pointerCurrentRaycast = UtilsExtend::rayCastResults().front();
    ASSERT_EQ(data.pointerCurrentRaycast.gameObject.Get(), top);
    // The event goes past the object in pointerCurrentRaycast to the next handler underneath, so
    // below counts the click and top does not.
    EXPECT_TRUE(UtilsExtend::PassEventTrough<IPointerClickHandler>(data, ExecuteEvents::PointerClickHandler));
    EXPECT_EQ(belowClicks->count, 1);
    EXPECT_EQ(topClicks->count, 0);
    // Only below covers this point, and once it stops taking raycasts nothing is left to receive
    // the event.
    data.position = {250, 250};
    data.pointerCurrentRaycast = {};
    below->GetComponent<Graphic>()->SetRaycastTarget(false);
    EXPECT_FALSE(UtilsExtend::PassEventTrough<IPointerClickHandler>(data, ExecuteEvents::PointerClickHandler));
}

TEST_F(UtilsExtendUiTest, PositionsThroughTheMainCamera) {
    LogCapture log;
    // Without a main camera the check warns and answers false.
    EXPECT_FALSE(UtilsExtend::CheckIsInCarmera(Node::Create("x")));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "there is no main camera"));
    Node* camNode = Node::Create("Main Camera");
    camNode->SetTag(Camera::MainCameraTag);
    camNode->SetPosition({0, 0, -10});
    auto* cam = camNode->AddComponent<Camera>();
    // That makes 50 pixels per world unit, with the view reaching 10 units to each side and 5 up
    // and down. The positions below are worked out from this.
    cam->SetPixelSize(1000, 500);  // 20 x 10 world units
    Node* thing = Node::Create("thing");
    thing->SetPosition({5, 2.5f, 0});
    EXPECT_TRUE(UtilsExtend::CheckIsInCarmera(thing));
    // Exactly on the right edge, since the view ends at x = 10.
    thing->SetPosition({10, 0, 0});
    EXPECT_FALSE(UtilsExtend::CheckIsInCarmera(thing)) << "the edge is outside";
    const Vector3 back = UtilsExtend::ObjPositonToUILocalPosition(thing);
    EXPECT_NEAR(back.x, 10, 1e-3f);
    // Into the local space of a rectangle on an overlay canvas: screen pixel 1000 x 250.
    Node* root = MakeCanvas("Canvas")->GetNode();
    RectTransform* panel = MakeRect("panel", root, 100, 50, 10, 10, false);
    // World x = 10 lies at pixel 500 + 10 * 50 = 1000 and y = 0 at 250. Taking off the panel's
    // corner at 100, 50 leaves 900, 200.
    const Vector2 local = UtilsExtend::ObjPositonToUILocalPosition(thing, panel);
    EXPECT_NEAR(local.x, 900, 1e-2f);
    EXPECT_NEAR(local.y, 200, 1e-2f);
    // The middle of the screen, which the camera maps to world x = 0.
    SetTouch({500, 250}, TouchPhase::Began);
    // The cast picks the Node overload; a bare null would fit the rectangle overload as well.
    const Vector2 world = UtilsExtend::CurClickPosition(static_cast<Node*>(nullptr), true);
    EXPECT_NEAR(world.x, 0, 1e-3f);
    // Relative to the panel the touch is 500 - 100 = 400 across and 250 - 50 = 200 up.
    EXPECT_EQ(UtilsExtend::CurClickPosition(panel, false), (Vector2{400, 200}));
    RectTransform* other = MakeRect("other", root, 150, 50, 40, 40, false);
    // At 60 wide the panel reaches from x = 100 to 160, past the left edge of other at 150. Moving
    // other to 300, 300 takes it well clear.
    panel->SetSizeDelta({60, 60});
    EXPECT_TRUE(UtilsExtend::CheckInRange(panel, other));
    other->SetAnchoredPosition({300, 300});
    EXPECT_FALSE(UtilsExtend::CheckInRange(panel, other));
}

TEST_F(UtilsExtendUiTest, CastRayMovesOntoTaggedColliders) {
    Node* camNode = Node::Create("Main Camera");
    camNode->SetTag(Camera::MainCameraTag);
    camNode->SetPosition({0, 0, -10});
    camNode->AddComponent<Camera>()->SetPixelSize(1000, 500);
    Node* ground = Node::Create("ground");
    ground->SetTag("Ground");
    ground->AddComponent<BoxCollider>()->SetSize({20, 10, 1});
    Node* unit = Node::Create("unit");
    // Pixel 750 is 250 right of centre, or 5 world units at 50 pixels each, and the ray runs along
    // y = 0.
    Input::SetMousePosition({750, 250});  // the desktop platforms read the mouse
    // The ray does hit the ground box, but its tag differs, so the unit stays at the origin.
    UtilsExtend::ObjCastRayPosition(unit, "Wall");
    EXPECT_EQ(unit->Position(), Vector3{});
    // The box is 1 deep around z = 0, so the ray from z = -10 meets its front face at -0.5. The
    // unit is placed 0.1 above the hit point.
    UtilsExtend::ObjCastRayPosition(unit, "Ground");
    EXPECT_NEAR(unit->Position().x, 5, 1e-3f);
    EXPECT_NEAR(unit->Position().y, 0.1f, 1e-3f);
    EXPECT_NEAR(unit->Position().z, -0.5f, 1e-3f);
}

TEST_F(UtilsExtendUiTest, SettersAndSceneQueries) {
    Texture2D texture(256, 128);
    auto sprite = Sprite::Create(&texture, {0, 0, 200, 100}, {0.5f, 0.5f});
    auto* renderer = Node::Create("bar")->AddComponent<SpriteRenderer>();
    renderer->SetSprite(sprite.get());
    // The 200 x 100 sprite is 2 x 1 units at full size, so a fill of 0.5 gives a width of 1. A
    // fill of 3 is held to the full width, and 0 or NaN gives FloatMin instead of a zero width.
    // The height stays at 1 throughout.
    const std::pair<float, float> fills[] = {{0.5f, 1.f}, {0.f, UtilsExtend::FloatMin}, {3.f, 2.f}, {NAN, UtilsExtend::FloatMin}};
    for (auto [val, width] : fills) {
        UtilsExtend::FillAmount(renderer, val);
        EXPECT_FLOAT_EQ(renderer->Size().x, width) << val;
        EXPECT_FLOAT_EQ(renderer->Size().y, 1.f);
    }
    EXPECT_EQ(renderer->DrawMode(), SpriteDrawMode::Tiled);

    auto* label = MakeRect("label", MakeCanvas("Canvas")->GetNode(), 0, 0, 10, 10, false)->GetNode()->AddComponent<Text>();
    label->SetColor({0.2f, 0.4f, 0.6f, 1});
    // Changes alpha alone; the three colour channels must come through untouched.
    UtilsExtend::Alpha(label, 0.5f);
    EXPECT_EQ(label->GetColor(), (Color{0.2f, 0.4f, 0.6f, 0.5f}));

    AnimationClip clip("attack", 2);
    // A clip with no events yet is refused, so the test adds one by hand before trying again.
    EXPECT_FALSE(UtilsExtend::AddClipsEvent(&clip, "Hit", 0.5f)) << "a clip without events";
    AnimationEvent first;
    first.time = 1;
    first.functionName = "Old";
    clip.AddEvent(first);
    // The position is a fraction of the clip's length: 0.5 of 2 s is 1 s, where "Old" sits, so
    // that event is replaced rather than joined by a second.
    ASSERT_TRUE(UtilsExtend::AddClipsEvent(&clip, "Hit", 0.5f));
    ASSERT_EQ(clip.Events().size(), 1u) << "the event at exactly 1 s is replaced";
    EXPECT_EQ(clip.Events()[0].functionName, "Hit");
    // A fraction of 1 means 2 s, where there is no event yet, so this one is added.
    UtilsExtend::AddClipsEvent(&clip, "End", 1);
    EXPECT_EQ(clip.Events().size(), 2u);
    // An empty function name is refused.
    EXPECT_FALSE(UtilsExtend::AddClipsEvent(&clip, "", 1));

    Node* fx = Node::Create("fx");
    // With no particle system below the node the answer is a default of 1000 ms.
    EXPECT_EQ(UtilsExtend::GetParticleSystemPlayLongMills(fx), 1000);
    // A system that doesn't play on awake is passed over, so the result comes from "running".
    Node::Create("still", fx)->AddComponent<ParticleSystem>()->SetPlayOnAwake(false);
    auto* ps = Node::Create("running", fx)->AddComponent<ParticleSystem>();
    ps->SetTime(0.4567f);
    // 0.4567 s is 456.7 ms and the fraction is cut off, not rounded.
    EXPECT_EQ(UtilsExtend::GetParticleSystemPlayLongMills(fx), 456);

    SpriteAtlas atlas;
    for (const char* n : {"a", "b", "a"}) {
        auto s = Sprite::Create(&texture, {0, 0, 8, 8}, {0, 0});
        s->SetName(n);
        atlas.Add(s);
    }
    // An empty name selects all sprites in the atlas.
    EXPECT_EQ(UtilsExtend::AllSprite(&atlas, "").size(), 3u);
    const auto named = UtilsExtend::AllSprite(&atlas, "a");
    // The result keeps the size of the atlas: the two sprites named "a" fill the first places and
    // the last stays null, so callers have to check each entry.
    ASSERT_EQ(named.size(), 3u);
    EXPECT_NE(named[1], nullptr);
    EXPECT_EQ(named[2], nullptr);
    auto* map = Node::Create("map")->AddComponent<Tilemap>();
    // The centre is half a cell beyond the cell's corner in x and y, while z stays 0.
    EXPECT_EQ(UtilsExtend::GetCellCenterWorld(map, 2, 3, 0), (Vector3{2.5f, 3.5f, 0}));
}

TEST_F(UtilsExtendUiTest, SizeToTweensTheFilledImageOrTheBar) {
    Node* root = MakeCanvas("Canvas")->GetNode();
    Node* barNode = MakeRect("bar", root, 0, 0, 100, 10)->GetNode();
    auto* bar = barNode->AddComponent<Scrollbar>();
    bar->SetSize(0.2f);
    // The bar has no filled image as its target graphic yet, so its own size is tweened.
    ASSERT_TRUE(UtilsExtend::SizeTo(bar, 0.8f, 0.5f).IsActive());
    // Forty frames outlast the 0.5 s tween.
    Step(40);
    EXPECT_NEAR(bar->Size(), 0.8f, 1e-4f);
    auto* image = barNode->GetComponent<Image>();
    image->SetType(Image::Type::Filled);
    image->SetFillAmount(0.1f);
    // From here on the fill amount is what shows the value. SizeTo sets the bar to its full size
    // of 1 straight away and tweens the image from 0.1 to 0.6 instead.
    bar->SetTargetGraphic(image);
    UtilsExtend::SizeTo(bar, 0.6f, 0.5f);
    EXPECT_EQ(bar->Size(), 1.f);
    Step(40);
    EXPECT_NEAR(image->FillAmount(), 0.6f, 1e-4f);
}
