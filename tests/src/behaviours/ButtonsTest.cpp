/*
 * Plays touches, mouse positions and direct button presses against the button behaviours on a
 * manual clock, then checks what was called and what changed after a known number of frames. The
 * fixtures build a node under the scene's canvas, attach the behaviour and step one frame before a
 * test starts. Callbacks write into fixture members, which the tests compare as counts, times or
 * ordered lists. The expected values follow from frame length times frame count, so changing
 * either means working out the expectations again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/WavDecoder.h"
#include "engine/core/Time.h"
#include "src/behaviours/BtnClickEvent.h"
#include "src/behaviours/BtnPress.h"
#include "src/behaviours/OnHoldEvent.h"
#include "src/tween/UIAnimationManager.h"
#include "src/utils/UtilsExtendEvents.h"
#include "tests/src/behaviours/BehaviourScene.h"

using namespace zorvan;
using namespace zorvan::engine;
using zorvan::test::MakeRect;

namespace {

// `journal` keeps the order of the down, up and cancel callbacks, while `repeats` holds the time
// of each repeat measured from the press.
class BtnPressTest : public zorvan::test::BehaviourScene {
protected:
    void SetUp() override {
        BehaviourScene::SetUp();
        node = MakeRect("press", canvas, 0, 0, 100, 100)->GetNode();
        btn = node->AddComponent<BtnPress>();
        // Reads pressedAt, which the down callback below sets, so the times are right only because
        // down comes before the first repeat. The interval is in milliseconds.
        btn->OnPressStart([this] { repeats.push_back(Time::RealtimeSinceStartup() - pressedAt); }, 300);
        btn->OnPreeDown([this] {
            pressedAt = Time::RealtimeSinceStartup();
            journal.push_back("down");
        });
        btn->OnPreeUp([this] { journal.push_back("up"); });
        btn->OnPressCancel([this] { journal.push_back("cancel"); });
        Step();
    }
    Node* node = nullptr;
    BtnPress* btn = nullptr;
    double pressedAt = 0;
    std::vector<double> repeats;
    std::vector<std::string> journal;
};

}  // namespace

TEST_F(BtnPressTest, HeldOneSecondRepeatsEveryIntervalAfterThePress) {
    Press({50, 50}, 0.01);
    // With the press that makes 1.01 s. Repeats fall at about 0.31, 0.62 and 0.93 s; a fourth
    // would need 1.24 s.
    Hold({50, 50}, 100, 0.01);
    ASSERT_EQ(repeats.size(), 3u);
    // More than 300 ms each time: on 10 ms frames every repeat comes one frame past the interval.
    for (size_t i = 0; i < repeats.size(); ++i) {
        // The wait starts again at the frame of the last repeat, so the extra 10 ms add up. The
        // third repeat at 0.93 s has to lie between 0.9 and 0.935 s; the 5 ms of slack is half a
        // frame.
        EXPECT_GT(repeats[i], 0.3 * static_cast<double>(i + 1)) << i;
        EXPECT_LT(repeats[i], 0.31 * static_cast<double>(i + 1) + 0.005) << i;
    }
    EXPECT_NE(node->LocalScale(), Vector3::One());  // punching
    Release({50, 50}, 0.01);
    // No "cancel" here: it is reported when the finger leaves before the first repeat, as in the
    // next test.
    EXPECT_EQ(journal, (std::vector<std::string>{"down", "up"}));
    Step(20, 0.01);  // the 0.15 s punch ends at the start scale
    EXPECT_EQ(node->LocalScale(), Vector3::One());
    EXPECT_EQ(repeats.size(), 3u);
}

TEST_F(BtnPressTest, AShortPressCancelsAndADropReleasesToo) {
    Press({50, 50}, 0.01);
    // 20 frames of 10 ms are 0.2 s, short of the 300 ms interval.
    Hold({50, 50}, 20, 0.01);
    Release({50, 50}, 0.01);
    EXPECT_TRUE(repeats.empty());
    EXPECT_EQ(journal, (std::vector<std::string>{"down", "up", "cancel"}));

    // A drag from elsewhere dropped onto the button releases it like a release on it.
    journal.clear();
    Node* elsewhere = MakeRect("elsewhere", canvas, 300, 0, 100, 100)->GetNode();
    UtilsExtend::OnEvent(elsewhere, static_cast<int>(EventTriggerType::Drag), [](PointerEventData&) {});  // draggable
    // Lands on `elsewhere`, which starts at x = 300, so the button never gets a "down".
    Press({350, 50});
    // Two moves of -150 take the finger from x = 350 over 200 to 50, inside the button; each delta
    // matches the change in position.
    Move({200, 50}, {-150, 0});
    Move({50, 50}, {-150, 0});
    Release({50, 50});
    EXPECT_EQ(journal, (std::vector<std::string>{"up", "cancel"}));
}

TEST_F(BtnPressTest, PressOffStopsTheRepeatsWithoutARelease) {
    Press({50, 50}, 0.01);
    // 0.35 s lies after the first repeat at 0.31 s and well before the second at 0.62 s.
    Hold({50, 50}, 35, 0.01);
    ASSERT_EQ(repeats.size(), 1u);
    btn->PressOff();
    Hold({50, 50}, 100, 0.01);
    EXPECT_EQ(repeats.size(), 1u);
    // PressOff reports neither "up" nor "cancel", and the finger is still down at this point.
    EXPECT_EQ(journal, (std::vector<std::string>{"down"}));
}

namespace {

class BtnClickEventTest : public zorvan::test::BehaviourScene {
protected:
    void SetUp() override {
        BehaviourScene::SetUp();
        node = MakeRect("button", canvas, 0, 0, 100, 100)->GetNode();
        // A start scale other than one shows whether the punch returns to the node's own scale or
        // just to one.
        node->SetLocalScale({2, 2, 2});
        shown = Node::Create("shown");
        shown->SetActive(false);
        hidden = Node::Create("hidden");
        click = node->AddComponent<BtnClickEvent>();
        // Maps each node to the active state it gets after a click. Both nodes start in the
        // opposite state, so a change is visible.
        click->dic = {{shown, true}, {hidden, false}};
        Step();
        button = node->GetComponent<Button>();
        button->OnClick().AddListener([this] { ++clicks; });
    }
    Node* node = nullptr;
    Node* shown = nullptr;
    Node* hidden = nullptr;
    BtnClickEvent* click = nullptr;
    Button* button = nullptr;
    int clicks = 0;
};

}  // namespace

TEST_F(BtnClickEventTest, ASecondClickDuringThePunchIsIgnoredAndTheObjectsFollowAtTheEnd) {
    ASSERT_NE(button, nullptr);
    button->Press();
    // The button is disabled while the punch runs, which is what drops the second Press below.
    EXPECT_FALSE(button->Enabled());
    Step(1, 0.02);
    button->Press();  // still punching
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(shown->ActiveSelf());
    // Together with the step above 0.12 s have passed, enough for the punch to end; the nodes in
    // `dic` switch then and not at the click.
    Step(5, 0.02);
    EXPECT_TRUE(button->Enabled());
    EXPECT_EQ(node->LocalScale(), (Vector3{2, 2, 2}));
    EXPECT_TRUE(shown->ActiveSelf());
    EXPECT_FALSE(hidden->ActiveSelf());
    button->Press();
    EXPECT_EQ(clicks, 2);
    // Silent: no clip was set, the shared source plays nothing.
    ASSERT_NE(BtnClickEvent::SharedAudio(), nullptr);
    EXPECT_EQ(BtnClickEvent::SharedAudio()->GetNode()->Name(), "ClickSoundObj");
    EXPECT_FALSE(BtnClickEvent::SharedAudio()->IsPlaying());
}

TEST_F(BtnClickEventTest, KillingTheNodesTweensDoesNotLeaveTheButtonDisabled) {
    button->Press();
    Step(1, 0.02);
    // The punch's own end can no longer enable the button, so the behaviour has to notice the
    // loss; the test gives it one frame.
    UIAnimationManager::Kill(node);  // what code does before animating the node itself
    Step(1, 0.02);
    EXPECT_TRUE(button->Enabled());
    EXPECT_EQ(node->LocalScale(), (Vector3{2, 2, 2}));
    EXPECT_FALSE(click->Animating());

    // Disabled mid-punch and enabled again: usable at once.
    button->Press();
    // No frame runs between these calls, so the button and the scale must be restored by the
    // switching itself.
    click->SetEnabled(false);
    click->SetEnabled(true);
    EXPECT_TRUE(button->Enabled());
    EXPECT_EQ(node->LocalScale(), (Vector3{2, 2, 2}));
}

TEST_F(BtnClickEventTest, TheClickSoundPlaysOnTheOneSharedSource) {
    // 1000 silent samples in one channel at 1000 Hz last one second, so the clip is still playing
    // when it is checked.
    auto clip = WavDecoder::Decode(WavDecoder::EncodePcm16(std::vector<float>(1000), 1, 1000), "click");
    Node* other = MakeRect("other", canvas, 200, 0, 100, 100)->GetNode();
    auto* second = other->AddComponent<BtnClickEvent>();
    second->clickSound = clip.get();
    Step();
    // Taken before the press, to show that playing a clip does not create another source.
    AudioSource* shared = BtnClickEvent::SharedAudio();
    other->GetComponent<Button>()->Press();
    EXPECT_EQ(BtnClickEvent::SharedAudio(), shared);
    EXPECT_EQ(shared->GetClip(), clip.get());
    EXPECT_TRUE(shared->IsPlaying());
}

TEST_F(BtnClickEventTest, HoverShowsTheObjectWhileThePointerIsOver) {
    Node* tip = Node::Create("tip");
    tip->SetActive(false);
    Node* hover = MakeRect("hover", canvas, 0, 300, 100, 100)->GetNode();
    hover->AddComponent<OnHoldEvent>()->activeObj = tip;
    // An OnHoldEvent without an activeObj goes through the same frames and must not disturb them.
    Node::Create("unset")->AddComponent<OnHoldEvent>();
    Step();
    // Inside the hover rect, which begins at y = 300 and is 100 high; the later position lies far
    // outside it.
    Input::SetMousePosition({50, 350});
    Step();
    EXPECT_TRUE(tip->ActiveSelf());
    Input::SetMousePosition({500, 1000});
    Step();
    EXPECT_FALSE(tip->ActiveSelf());
}
