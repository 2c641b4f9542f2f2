// The skeleton helpers on real players: how each Play form places its entry, poses at once,
// ends or loops; once-only event subscriptions; track names; the alpha fade.
#include <gtest/gtest.h>

#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "src/tween/UIAnimationManager.h"
#include "src/utils/UtilsExtendSkeleton.h"
#include "tests/support/PlayerFixture.h"

using namespace zorvan;
using namespace zorvan::UtilsExtend;
using engine::SceneSkeleton;
using engine::SkeletonData;

namespace {

// Each animation has a single key at time 0, so its arm angle is constant and tells which one
// poses the bone: 10 for idle, 90 for attack, -30 for walk. The differing durations and the
// default mix of 0.2 s give the times the tests below step around.
constexpr const char* Data = R"({"bones": ["arm"], "color": [1, 1, 1, 1], "defaultMix": 0.2, "animations": [
    {"name": "idle", "duration": 1, "rotate": {"arm": [[0, 10]]}},
    {"name": "attack", "duration": 0.5, "rotate": {"arm": [[0, 90]]}},
    {"name": "walk", "duration": 0.25, "rotate": {"arm": [[0, -30]]}}]})";

class SkeletonHelpersTest : public test::PlayerFixture {
protected:
    // Both players are built from the same parsed data, one as a scene object and one as a UI
    // object, so the helpers can be run through their common player type.
    void SetUp() override {
        StartPlayer();
        data = SkeletonData::Parse(Data);
        scene = engine::Node::Create("hero")->AddComponent<SceneSkeleton>();
        scene->Initialize(data);
        ui = engine::Node::Create("portrait")->AddComponent<engine::UISkeleton>();
        ui->Initialize(data);
    }
    float Arm(engine::SkeletonPlayer* p) const { return p->GetSkeleton()->BoneRotation("arm"); }

    std::shared_ptr<const SkeletonData> data;
    SceneSkeleton* scene = nullptr;
    engine::UISkeleton* ui = nullptr;
};

}  // namespace

// A trackEnd of 3.4028235e38 is the largest float, so a looping entry never reaches its end, while
// a one-shot ends at attack's 0.5 s. With a mix of 0 the arm jumps to 90 at once; with 0.2 the mix
// has only begun, so the arm still shows idle's 10.
TEST_F(SkeletonHelpersTest, PlayFormsTable) {
    const struct {
        const char* what;
        TrackEntry* (*play)(engine::SkeletonPlayer*, std::string_view, int);
        bool loop;
        float trackEnd, mix;
        float armAtOnce;  // after idle played for a while
    } rows[] = {
        {"PlayImmediate", &PlayImmediate, false, 0.5f, 0, 90},
        {"PlayImmediateLoop", &PlayImmediateLoop, true, 3.4028235e38f, 0, 90},
        {"PlayLoop", &PlayLoop, true, 3.4028235e38f, 0.2f, 10},
        {"Play", [](engine::SkeletonPlayer* p, std::string_view n, int i) { return Play(p, n, {}, i); }, false, 0.5f, 0.2f, 10},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row needs a settled pose to start from. The 0.3 s of steps outlast the 0.2 s mix
        // out of the previous row's attack, so the arm stands at 10 before the form under test is
        // called.
        PlayLoop(scene, "idle");
        Step(3, 0.1);
        TrackEntry* e = r.play(scene, "attack", 0);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Loop(), r.loop);
        EXPECT_EQ(e->TrackEnd(), r.trackEnd);
        EXPECT_FLOAT_EQ(e->MixDuration(), r.mix);
        EXPECT_EQ(e->MixDelay(), 0);
        EXPECT_FLOAT_EQ(Arm(scene), r.armAtOnce);  // posed in the same frame, before any Update
        EXPECT_EQ(scene->State()->GetCurrent(0), e);
    }
}

TEST_F(SkeletonHelpersTest, OneShotsEndWithTheirAnimationAndLoopsDoNot) {
    int ended = 0;
    TrackEntry* attack = Play(scene, "attack", [&] { ++ended; });
    int completes = 0;
    OnComplete(attack, [&] { ++completes; });
    // 31 frames are the first whole count past 0.5 s (30 would land right on it). The entry has
    // then completed and left the track, and the arm is back at its setup angle of 0.
    Step(31, 1.0 / 60);  // 0.52 s
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(scene->State()->GetCurrent(0), nullptr);
    EXPECT_FLOAT_EQ(Arm(scene), 0);  // not holding the last frame

    TrackEntry* loop = PlayLoop(scene, "walk");
    int loopCompletes = 0, loopEnds = 0;
    OnComplete(loop, [&] { ++loopCompletes; });
    loop->Complete.Add([&](TrackEntry&) { ++loopEnds; });  // a plain listener sees every loop
    // Walk completes at 0.25 s and 0.5 s, so 0.6 s gives the plain listener two calls, while the
    // OnComplete callback is dropped after its first.
    Step(6, 0.1);  // 0.1 s short of the second loop... then past it
    EXPECT_EQ(loopCompletes, 1);
    EXPECT_EQ(loopEnds, 2);
    Step(10, 0.1);
    EXPECT_EQ(loopCompletes, 1);
    EXPECT_EQ(scene->State()->GetCurrent(0), loop);
}

TEST_F(SkeletonHelpersTest, QueuedFormsStartWhenTheCurrentEntryCompletes) {
    PlayImmediate(scene, "walk");
    int ended = 0;
    // Both queued entries hang behind walk as a linked list: attack follows the current entry and
    // idle follows attack, which is why Next() of the first is the second.
    TrackEntry* next = PlayDelay(scene, "attack", [&] { ++ended; });
    ASSERT_NE(next, nullptr);
    int started = 0;
    OnStart(next, [&] { ++started; });
    TrackEntry* after = PlayLoopDelay(scene, "idle");
    EXPECT_EQ(next->Next(), after);
    Step(1, 0.03);
    EXPECT_EQ(started, 0);
    Step(1, 0.03);  // walk's 0.25 s less the 0.2 s mix has passed
    EXPECT_EQ(started, 1);
    EXPECT_EQ(scene->State()->GetCurrent(0), next);
    // More than a second has now passed, enough for attack to play out and hand over to idle,
    // whose loop keeps it current.
    Step(10, 0.1);
    EXPECT_EQ(scene->State()->GetCurrent(0), after);
    EXPECT_EQ(ended, 1);
}

TEST_F(SkeletonHelpersTest, EventHelpersRunOnceEach) {
    TrackEntry* idle = PlayLoop(scene, "idle");
    Step(1, 0.1);
    int interrupts = 0, ends = 0, disposes = 0;
    OnInterrupt(idle, [&] { ++interrupts; });
    OnEnd(idle, [&] { ++ends; });
    OnDispose(idle, [&] { ++disposes; });
    // A null entry, as returned by a failed Play, must be accepted without a crash.
    OnEnd(nullptr, [] {});
    // PlayImmediate has no mix, so idle is interrupted, ended and disposed within this call. The
    // counts are checked without a Step in between.
    PlayImmediate(scene, "attack");
    EXPECT_EQ(interrupts, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(disposes, 1);
}

TEST_F(SkeletonHelpersTest, EmptyTracksNamesAndBadInput) {
    EXPECT_EQ(AnimationName(ui, 0), "");
    // A track index that was never used reads as an empty name, the same as an idle track.
    EXPECT_EQ(AnimationName(ui, 9), "");
    PlayLoop(ui, "walk", 1);
    EXPECT_EQ(AnimationName(ui, 1), "walk");
    // The empty entry is current while walk mixes out over 0.2 s, yet its name reads as empty.
    // After 0.5 s the track itself is cleared.
    ASSERT_NE(PlaySetEmpty(ui, 0.2f, 1), nullptr);
    EXPECT_EQ(AnimationName(ui, 1), "");
    Step(5, 0.1);
    EXPECT_EQ(ui->State()->GetCurrent(1), nullptr);

    PlayImmediateLoop(ui, "attack");
    // The second argument is the mix duration and the third the delay, as the two checks below
    // tell apart.
    TrackEntry* empty = PlayAddEmpty(ui, 0.1f, 1.0f);
    ASSERT_NE(empty, nullptr);
    EXPECT_FLOAT_EQ(empty->Delay(), 1.0f);
    EXPECT_FLOAT_EQ(empty->MixDuration(), 0.1f);

    // An unknown animation is logged and gives null; a null player or a negative track also gives
    // null.
    engine::LogCapture log;
    EXPECT_EQ(Play(scene, "fly"), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "no animation \"fly\""));
    EXPECT_EQ(PlayLoop(nullptr, "idle"), nullptr);
    EXPECT_EQ(PlaySetEmpty(ui, 0.1f, -1), nullptr);
    EXPECT_EQ(PlaySetEmpty(nullptr, 0.1f), nullptr);
}

TEST_F(SkeletonHelpersTest, DoFadeTweensAlphaUntilThePlayerGoes) {
    // The fade is linear from alpha 1: halfway through the second it is 1 + (0.2 - 1) * 0.5 = 0.6.
    // The next tick brings the total to 1.1 s, past the end, and alpha stops exactly at 0.2.
    UIAnimationHandle h = DoFade(scene, 0.2f, 1);
    ASSERT_TRUE(h.IsActive());
    UIAnimationManager::Instance()->TickAll(0.5f, 0.5f);
    EXPECT_NEAR(scene->GetSkeleton()->A(), 0.6f, 1e-4f);
    UIAnimationManager::Instance()->TickAll(0.6f, 0.6f);
    EXPECT_FLOAT_EQ(scene->GetSkeleton()->A(), 0.2f);

    UIAnimationHandle fade = DoFade(ui, 0, 1);
    // The player is gone before its tween has ticked. The next tick must drop the tween instead of
    // writing to the destroyed object.
    engine::DestroyImmediate(ui->GetNode());
    UIAnimationManager::Instance()->TickAll(0.1f, 0.1f);
    EXPECT_FALSE(fade.IsActive());
    EXPECT_FALSE(DoFade(nullptr, 0, 1).IsActive());
}
