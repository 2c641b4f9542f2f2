/*
 * Runs a player frame by frame and compares the callbacks that components receive with an exact
 * expected order. Recorder components append "name:Callback" lines to a shared journal and then
 * run an optional hook, through which tests destroy, enable or add things in the middle of a
 * callback. Journals are cleared between stages so that a check sees just the lines since the last
 * action. The later fixture applies the same method to scene loading, with a second list for scene
 * events.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Player.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "tests/engine/core/Recorder.h"
#include "tests/support/PlayerFixture.h"

using namespace zorvan::engine;
using zorvan::test::Journal;
using zorvan::test::Recorder;
using ::testing::ElementsAre;

namespace {

class Lifecycle : public zorvan::test::PlayerFixture {
protected:
    Journal j;
    // Fixed steps only where a test asks for them, so journals stay short.
    void SetUp() override { Time::SetFixedDeltaTime(1e6f); }
};

TEST_F(Lifecycle, OrderOfTheFirstFramesAndOfDestroy) {
    StartPlayer();
    Node* n = Node::Create("n");
    auto* r = n->AddComponent<Recorder>(&j, "r");
    // Awake and OnEnable run inside AddComponent, before any frame; Start waits for the next Step.
    EXPECT_THAT(j.lines, ElementsAre("r:Awake", "r:OnEnable"));
    j.Clear();
    Step();
    EXPECT_THAT(j.lines, ElementsAre("r:Start", "r:Update", "r:LateUpdate"));
    j.Clear();
    Destroy(r);
    // Destroy only marks the component. It stays valid and still gets Update and LateUpdate in the
    // coming frame, and is removed after them.
    EXPECT_TRUE(Ref<Recorder>(r));
    Step();
    EXPECT_THAT(j.lines, ElementsAre("r:Update", "r:LateUpdate", "r:OnDisable", "r:OnDestroy"));
    EXPECT_EQ(n->GetComponent<Recorder>(), nullptr);
}

TEST_F(Lifecycle, InactiveNodesDeferAwakeAndDisabledComponentsGetNoEnable) {
    StartPlayer();
    Node* n = Node::Create("n");
    n->SetActive(false);
    auto* a = n->AddComponent<Recorder>(&j, "a");
    auto* b = n->AddComponent<Recorder>(&j, "b");
    b->SetEnabled(false);
    EXPECT_TRUE(j.lines.empty());
    // Activation wakes both components, but b was disabled while its node slept, so it gets Awake
    // without OnEnable.
    n->SetActive(true);
    EXPECT_THAT(j.lines, ElementsAre("a:Awake", "a:OnEnable", "b:Awake"));
    j.Clear();
    Step();
    EXPECT_THAT(j.lines, ElementsAre("a:Start", "a:Update", "a:LateUpdate")) << "never-enabled components never start";
    j.Clear();
    n->SetActive(false);
    EXPECT_THAT(j.lines, ElementsAre("a:OnDisable"));
    EXPECT_FALSE(a->IsActiveAndEnabled());
}

TEST_F(Lifecycle, DeactivatingAnAncestorDisablesTheSubtree) {
    StartPlayer();
    Node* p = Node::Create("p");
    Node* c = Node::Create("c", p);
    c->AddComponent<Recorder>(&j, "c");
    j.Clear();
    p->SetActive(false);
    EXPECT_FALSE(c->ActiveInHierarchy());
    // The child's own flag stays set, so reactivating the parent is enough to bring it back.
    EXPECT_TRUE(c->ActiveSelf());
    // The child was switched off before its first frame, so Start is still owed. This frame must
    // add nothing, and Start comes after OnEnable once the parent is active again.
    Step();
    EXPECT_THAT(j.lines, ElementsAre("c:OnDisable"));
    j.Clear();
    p->SetActive(true);
    Step();
    EXPECT_THAT(j.lines, ElementsAre("c:OnEnable", "c:Start", "c:Update", "c:LateUpdate"));
}

TEST_F(Lifecycle, DestroyDuringUpdateOfAnotherComponentIsSafe) {
    StartPlayer();
    Node* n = Node::Create("n");
    auto* killer = n->AddComponent<Recorder>(&j, "killer");
    Node* victimNode = Node::Create("victim");
    auto* victim = victimNode->AddComponent<Recorder>(&j, "victim");
    Ref<Recorder> victimRef = victim;
    killer->hook = [&](Recorder&, const std::string& what) {
        // The Ref turns false once the victim is gone, which keeps later frames from passing the
        // dangling node pointer to DestroyImmediate again.
        if (what == "Update" && victimRef) DestroyImmediate(victimNode);
    };
    victim->hook = [&](Recorder& self, const std::string& what) {
        if (what == "Update") DestroyImmediate(&self);  // destroys itself mid-call on later frames
    };
    // The killer was created first, so in frame one it updates first and the victim is gone before
    // its own turn. Two more frames show that no late call reaches it.
    Step(3);
    EXPECT_FALSE(victimRef);
    EXPECT_EQ(std::count(j.lines.begin(), j.lines.end(), "victim:Update"), 0);
    EXPECT_EQ(std::count(j.lines.begin(), j.lines.end(), "victim:OnDestroy"), 1);
}

TEST_F(Lifecycle, DestroyingItselfInUpdateStopsLaterCalls) {
    StartPlayer();
    auto* r = Node::Create("n")->AddComponent<Recorder>(&j, "r");
    r->hook = [](Recorder& self, const std::string& what) {
        if (what == "Update") DestroyImmediate(&self);
    };
    Step(2);
    // The destroy calls run inside Update itself, so OnDisable and OnDestroy follow at once.
    // LateUpdate of the same frame and the whole second frame are dropped.
    EXPECT_THAT(j.lines, ElementsAre("r:Awake", "r:OnEnable", "r:Start", "r:Update", "r:OnDisable", "r:OnDestroy"));
}

TEST_F(Lifecycle, ComponentsAddedDuringStartStartInTheSamePhase) {
    StartPlayer();
    Node* n = Node::Create("n");
    auto* first = n->AddComponent<Recorder>(&j, "first");
    first->hook = [&](Recorder&, const std::string& what) {
        // The second component wakes and is enabled inside this call, and its Start still comes
        // before the first Update, so no component updates without having started.
        if (what == "Start") n->AddComponent<Recorder>(&j, "second");
    };
    j.Clear();
    Step();
    EXPECT_THAT(j.lines, ElementsAre("first:Start", "second:Awake", "second:OnEnable", "second:Start", "first:Update",
                                     "second:Update", "first:LateUpdate", "second:LateUpdate"));
}

TEST_F(Lifecycle, EnablingInsideOnDisableWins) {
    StartPlayer();
    auto* r = Node::Create("n")->AddComponent<Recorder>(&j, "r");
    // The flag lets the hook act once. Without it, a later disable, such as one during teardown,
    // would be reversed as well.
    r->hook = [once = true](Recorder& self, const std::string& what) mutable {
        if (what == "OnDisable" && once) {
            once = false;
            self.SetEnabled(true);
        }
    };
    j.Clear();
    r->SetEnabled(false);
    // OnEnable follows the finished OnDisable, and the component ends up enabled although the
    // outer call asked for the opposite.
    EXPECT_THAT(j.lines, ElementsAre("r:OnDisable", "r:OnEnable"));
    EXPECT_TRUE(r->IsActiveAndEnabled());
}

TEST_F(Lifecycle, DestroyTakesTheSubtreeParentsFirst) {
    StartPlayer();
    Node* p = Node::Create("p");
    p->AddComponent<Recorder>(&j, "p");
    Node::Create("c", p)->AddComponent<Recorder>(&j, "c");
    j.Clear();
    DestroyImmediate(p);
    // The parent's OnDisable and OnDestroy both finish before the child gets its first.
    EXPECT_THAT(j.lines, ElementsAre("p:OnDisable", "p:OnDestroy", "c:OnDisable", "c:OnDestroy"));
}

TEST_F(Lifecycle, ThrowingCallbackIsLoggedAndOthersRun) {
    StartPlayer();
    LogCapture log;
    // Created before the good one, so its exception comes up earlier in the update pass and must
    // not end that pass.
    auto* bad = Node::Create("bad")->AddComponent<Recorder>(&j, "bad");
    bad->hook = [](Recorder&, const std::string& what) {
        if (what == "Update") throw std::runtime_error("boom");
    };
    Node::Create("good")->AddComponent<Recorder>(&j, "good");
    Step();
    EXPECT_TRUE(log.Contains(LogLevel::Exception, "boom"));
    EXPECT_NE(std::find(j.lines.begin(), j.lines.end(), "good:Update"), j.lines.end());
}

TEST_F(Lifecycle, FixedStepsFollowTheAccumulatedTime) {
    StartPlayer();
    Time::SetFixedDeltaTime(0.02f);
    Node::Create("n")->AddComponent<Recorder>(&j, "r");
    Step(1, 0.01);  // Start comes first; fixed steps begin with the next frame
    std::vector<int> perFrame;
    for (int i = 0; i < 4; ++i) {
        j.Clear();
        Step(1, 0.05);
        perFrame.push_back(static_cast<int>(std::count(j.lines.begin(), j.lines.end(), "r:FixedUpdate")));
    }
    // With a step of 0.02, 0.01 + 0.05 = 0.06 gives three steps and leaves nothing; the next 0.05
    // gives two and leaves 0.01. The pattern then repeats.
    EXPECT_THAT(perFrame, ElementsAre(3, 2, 3, 2));  // 0.01 carried in from the first frame
}

TEST_F(Lifecycle, TimeScaleAndUnscaledDelta) {
    Step(1, 0.1);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0.1f);
    Time::SetTimeScale(0);
    Step(1, 0.1);
    // A scale of zero stops scaled time, while unscaled delta, frame count and real time go on:
    // two frames of 0.1 make 0.2.
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0);
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.1f);
    EXPECT_EQ(Time::FrameCount(), 2);
    EXPECT_NEAR(Time::RealtimeSinceStartup(), 0.2, 1e-9);
    // A stored NaN would spread into later scaled deltas, so the scale must still read 0.
    Time::SetTimeScale(std::nanf(""));
    EXPECT_EQ(Time::TimeScale(), 0);
}

TEST_F(Lifecycle, QuitIsARequestThatEndsAfterTheFrame) {
    StartPlayer();
    Node::Create("n")->AddComponent<Recorder>(&j, "r");
    j.Clear();
    Player::Quit();
    EXPECT_TRUE(Player::QuitRequested());
    Step();
    // Quit sets a request and the frame still runs; the quit callback is the last line of it.
    // After that the player is no longer running, and another Step calls nothing.
    EXPECT_EQ(j.lines.back(), "r:OnApplicationQuit");
    EXPECT_FALSE(player->Running());
    j.Clear();
    Step();
    EXPECT_TRUE(j.lines.empty());
}

// Registers two scenes that fill themselves with one recorder when opened. This has to happen
// before StartPlayer, because starting opens scene 0.
class Scenes : public zorvan::test::PlayerFixture {
protected:
    Journal j;
    std::vector<std::string> events;
    void SetUp() override {
        Time::SetFixedDeltaTime(1e6f);
        SceneManager::AddScene(0, "Boot", [this](Scene&) { Node::Create("boot")->AddComponent<Recorder>(&j, "boot"); });
        SceneManager::AddScene(1, "Game", [this](Scene&) { Node::Create("game")->AddComponent<Recorder>(&j, "game"); });
        SceneManager::SceneLoaded().Add([this](Scene& s, LoadSceneMode) { events.push_back("loaded " + s.Name()); });
        SceneManager::SceneUnloaded().Add([this](Scene& s) { events.push_back("unloaded " + s.Name()); });
    }
};

TEST_F(Scenes, SceneZeroOpensAtStartAndSingleLoadReplacesIt) {
    StartPlayer();
    EXPECT_EQ(SceneManager::GetActiveScene()->BuildIndex(), 0);
    Node* keeper = Node::Create("keeper");
    Node* keptChild = Node::Create("child", Node::Create("host"));
    SceneManager::DontDestroyOnLoad(keeper);
    // Keeping a nested node detaches it from its host. The host stays in the scene, so the child
    // would otherwise be destroyed along with it.
    SceneManager::DontDestroyOnLoad(keptChild);
    // Gets Start out of the way, so the journal of the switching frame holds updates and teardown
    // alone.
    Step();
    j.Clear();
    events.clear();

    SceneManager::LoadScene(1);
    EXPECT_EQ(SceneManager::GetActiveScene()->BuildIndex(), 0) << "deferred to the end of the frame";
    Step();
    EXPECT_THAT(events, ElementsAre("unloaded Boot", "loaded Game"));
    // The old scene still gets a full frame and is then torn down before the new one wakes. The
    // new scene's Start waits for the following frame.
    EXPECT_THAT(j.lines, ElementsAre("boot:Update", "boot:LateUpdate", "boot:OnDisable", "boot:OnDestroy", "game:Awake",
                                     "game:OnEnable"));
    EXPECT_EQ(SceneManager::GetActiveScene()->Name(), "Game");
    EXPECT_TRUE(Ref<Node>(keeper));
    EXPECT_TRUE(Ref<Node>(keptChild));
    EXPECT_EQ(keptChild->Parent(), nullptr);
    j.Clear();
    Step();
    EXPECT_THAT(j.lines, ElementsAre("game:Start", "game:Update", "game:LateUpdate"));
    // An unknown index throws at the call itself, not at the end of the frame when the load would
    // happen.
    EXPECT_THROW(SceneManager::LoadScene(7), std::out_of_range);
}

TEST_F(Scenes, HandlersMayUnsubscribeThemselves) {
    StartPlayer();
    int calls = 0;
    Event<Scene&, LoadSceneMode>::Token token = 0;
    // Added after the player has opened scene 0, so that load is not counted. The handler removes
    // itself while the event is running; the load of scene 1 counts once and the return to scene 0
    // adds nothing.
    token = SceneManager::SceneLoaded().Add([&](Scene&, LoadSceneMode) {
        ++calls;
        SceneManager::SceneLoaded().Remove(token);
    });
    SceneManager::LoadScene(1);
    Step();
    SceneManager::LoadScene(0);
    Step();
    EXPECT_EQ(calls, 1);
}

}  // namespace
