// The animation state: event order, loops, queues, mixing weights and the applied pose.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/skeleton/AnimationState.h"

using namespace zorvan::engine;

namespace {

// The numbers are picked for easy sums: idle holds 10 degrees, hit holds 90, and walk turns 100
// degrees per second, so its angle gives its time. Walk raises "step" halfway through its 0.5 s.
constexpr const char* Data = R"({
  "defaultMix": 0.2,
  "color": [1, 0.5, 0.25, 0.75],
  "bones": ["root", "arm"],
  "animations": [
    {"name": "idle", "duration": 1.0, "rotate": {"arm": [[0, 10], [1, 10]]}},
    {"name": "walk", "duration": 0.5, "events": [{"name": "step", "time": 0.25}],
     "rotate": {"arm": [[0, 0], [0.5, 50]]}},
    {"name": "hit", "duration": 0.3, "rotate": {"arm": [[0, 90]]}}
  ]})";

// Public members: the table rows below drive the fixture from lambdas.
class AnimationStateTest : public ::testing::Test {
public:
    // The state and the skeleton are built from data, so data must stay declared before them:
    // members are initialised in declaration order, whatever this list says.
    AnimationStateTest() : data(SkeletonData::Parse(Data)), state(data), skeleton(data) {}

    // Records every event of the entry as "kind:animation".
    void Watch(TrackEntry* e) {
        // The listeners keep their own copy of the name, so they do not reach back into the entry
        // when they fire. Nothing is recorded for an entry that was not watched, which some rows
        // below rely on.
        const std::string name = e->Animation().Name;
        e->Start.Add([this, name](TrackEntry&) { log.push_back("start:" + name); });
        e->Interrupt.Add([this, name](TrackEntry&) { log.push_back("interrupt:" + name); });
        e->End.Add([this, name](TrackEntry&) { log.push_back("end:" + name); });
        e->Complete.Add([this, name](TrackEntry&) { log.push_back("complete:" + name); });
        e->Dispose.Add([this, name](TrackEntry&) { log.push_back("dispose:" + name); });
        e->EventRaised.Add([this, name](TrackEntry&, const SkeletonEventData& ev) {
            log.push_back("event:" + name + ":" + ev.Name);
        });
    }
    // Empties the log as it returns it, so each check sees only the events since the one before.
    std::vector<std::string> Take() { return std::exchange(log, {}); }
    // Applies the state before reading, so the angle reflects the latest Update. Without the Apply
    // it would be the pose of the previous call.
    float Arm() {
        state.Apply(skeleton);
        return skeleton.BoneRotation("arm");
    }

    std::shared_ptr<const SkeletonData> data;
    AnimationState state;
    Skeleton skeleton;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(AnimationStateTest, SettingOverAPlayingEntryInterruptsThenStartsAndEndsAfterTheMix) {
    TrackEntry* idle = state.SetAnimation(0, "idle", true);
    Watch(idle);
    state.Update(0.1f);
    EXPECT_EQ(Take(), (Log{"start:idle"}));
    TrackEntry* walk = state.SetAnimation(0, "walk", false);
    Watch(walk);
    EXPECT_TRUE(Take().empty());  // raised by the next update
    // The link to the outgoing entry is there at once, although the events wait for the update.
    EXPECT_EQ(walk->MixingFrom(), idle);
    EXPECT_FLOAT_EQ(walk->MixDuration(), 0.2f);

    state.Update(0.1f);  // half way through the mix
    EXPECT_EQ(Take(), (Log{"interrupt:idle", "start:walk"}));
    // 0.1 s of a 0.2 s mix gives both entries a weight of 0.5.
    EXPECT_NEAR(idle->Weight(), 0.5f, 1e-5f);
    EXPECT_NEAR(walk->Weight(), 0.5f, 1e-5f);
    EXPECT_NEAR(Arm(), 0.5f * 10 + 0.5f * 10, 1e-3f);  // walk at 0.1 s is 10 degrees too

    // The mix reaches its full 0.2 s, so idle ends and is disposed of in the same update. Walk is
    // now at 0.2 s and alone, hence 20 degrees.
    state.Update(0.1f);
    EXPECT_EQ(Take(), (Log{"end:idle", "dispose:idle"}));
    EXPECT_EQ(walk->MixingFrom(), nullptr);
    EXPECT_FLOAT_EQ(walk->Weight(), 1.f);
    EXPECT_NEAR(Arm(), 20, 1e-3f);
}

TEST_F(AnimationStateTest, EventTables) {
    // Each row drives the fixture and lists the exact events expected, in order. The log must
    // match as a whole, so an extra event fails a row just as a missing one does.
    struct Row {
        const char* what;
        std::function<void(AnimationStateTest&)> run;
        Log expected;
    };
    const Row rows[] = {
        {"a loop completes once per loop, after its timed event",
         [](AnimationStateTest& t) {
             t.Watch(t.state.SetAnimation(0, "walk", true));
             // 1.25 s is two and a half loops: the step event falls at 0.25, 0.75 and 1.25 s, the
             // completions at 0.5 and 1.0 s.
             for (int i = 0; i < 5; ++i) t.state.Update(0.25f);
         },
         {"start:walk", "event:walk:step", "complete:walk", "event:walk:step", "complete:walk", "event:walk:step"}},
        {"a one-shot holds its last frame and completes once",
         [](AnimationStateTest& t) {
             t.Watch(t.state.SetAnimation(0, "walk", false));
             // Track time goes 0.4, 0.8, 1.2: the first update passes the event at 0.25, the
             // second the duration of 0.5, and the third must add nothing. No end is expected,
             // since the entry stays on its track.
             t.state.Update(0.4f);
             t.state.Update(0.4f);
             t.state.Update(0.4f);
         },
         {"start:walk", "event:walk:step", "complete:walk"}},
        {"a one-shot with its track end leaves the track",
         [](AnimationStateTest& t) {
             TrackEntry* e = t.state.SetAnimation(0, "walk", false);
             e->SetTrackEnd(0.5f);
             t.Watch(e);
             // One update passes the event, the duration and the track end together; they must
             // still come out in time order.
             t.state.Update(0.6f);
         },
         {"start:walk", "event:walk:step", "complete:walk", "end:walk", "dispose:walk"}},
        {"a queued entry starts when the last one completes, less the mix",
         [](AnimationStateTest& t) {
             t.Watch(t.state.SetAnimation(0, "hit", false));
             t.Watch(t.state.AddAnimation(0, "walk", false, 0));
             t.state.Update(0.05f);  // hit at 0.05; walk waits for 0.3 - 0.2
             // Hit reaches 0.15, which is 0.05 past the start of walk at 0.1. Walk takes over that
             // remainder, so it stands at 0.05 after this update.
             t.state.Update(0.1f);
             t.state.Update(0.2f);  // walk at 0.05 + 0.2 s; the mix is done: hit ends without completing
         },
         {"start:hit", "interrupt:hit", "start:walk", "event:walk:step", "end:hit", "dispose:hit"}},
        {"replacing drops the queue without starting it",
         [](AnimationStateTest& t) {
             t.Watch(t.state.SetAnimation(0, "idle", false));
             // The delay of 5 s keeps walk in the queue. It is then dropped without ever starting,
             // so it gets a dispose but no start or end.
             t.Watch(t.state.AddAnimation(0, "walk", false, 5));
             t.state.Update(0.1f);
             t.Watch(t.state.SetAnimation(0, "hit", false));
             // An update of 0 s delivers the waiting events without moving any animation.
             t.state.Update(0);
         },
         {"start:idle", "dispose:walk", "interrupt:idle", "start:hit"}},
        {"an entry that never played is replaced outright",
         [](AnimationStateTest& t) {
             t.Watch(t.state.SetAnimation(0, "idle", false));
             // Idle has not been updated yet, so there is no pose to mix from. It still gets its
             // full set of events, all of them before walk starts.
             t.Watch(t.state.SetAnimation(0, "walk", false));
             t.state.Update(0);
         },
         {"start:idle", "interrupt:idle", "end:idle", "dispose:idle", "start:walk"}},
        {"a third entry ends the oldest at once",
         [](AnimationStateTest& t) {
             t.Watch(t.state.SetAnimation(0, "idle", true));
             t.state.Update(0.1f);
             t.Watch(t.state.SetAnimation(0, "walk", true));
             t.state.Update(0.05f);
             // Walk is 0.05 s into its 0.2 s mix over idle. Only one outgoing entry is kept, so
             // walk becomes the outgoing one and idle ends before its mix is done.
             t.Watch(t.state.SetAnimation(0, "hit", true));
             t.state.Update(0);
         },
         {"start:idle", "interrupt:idle", "start:walk", "interrupt:walk", "end:idle", "dispose:idle", "start:hit"}},
        {"clearing ends both the current and the outgoing entry",
         [](AnimationStateTest& t) {
             t.Watch(t.state.SetAnimation(0, "idle", true));
             t.state.Update(0.1f);
             t.Watch(t.state.SetAnimation(0, "walk", true));
             // The clear comes before any update for walk, yet its start is still delivered ahead
             // of its end. Walk gets no interrupt, because nothing replaced it.
             t.state.ClearTrack(0);
             t.state.Update(0);
         },
         {"start:idle", "interrupt:idle", "start:walk", "end:walk", "dispose:walk", "end:idle", "dispose:idle"}},
        {"mix 0 switches within the next update, even of 0 s",
         [](AnimationStateTest& t) {
             t.Watch(t.state.SetAnimation(0, "idle", true));
             t.state.Update(0.1f);
             TrackEntry* e = t.state.SetAnimation(0, "hit", false);
             // Replaces the default mix of 0.2 s, and must come before the update that starts the
             // mix. Hit is not watched, so the row lists idle's events alone.
             e->SetMixDuration(0);
             t.state.Update(0);
         },
         {"start:idle", "interrupt:idle", "end:idle", "dispose:idle"}},
        {"an empty animation mixes the track out and then empties it",
         [](AnimationStateTest& t) {
             t.Watch(t.state.SetAnimation(0, "idle", true));
             t.state.Update(0.1f);
             t.state.SetEmptyAnimation(0, 0.1f);
             // Uses up the whole mix, so idle ends here; the short update after it lets the empty
             // entry leave the track.
             t.state.Update(0.1f);
             t.state.Update(0.01f);
         },
         {"start:idle", "interrupt:idle", "end:idle", "dispose:idle"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        AnimationStateTest& t = *this;
        // Rows share one state, and the old entries' listeners still write to the log. The clear
        // raises their last events, the update of 0 s delivers them and Take throws them away, so
        // each row starts with an empty log.
        t.state.ClearTracks();
        t.state.Update(0);
        t.Take();
        row.run(t);
        EXPECT_EQ(t.Take(), row.expected);
    }
}

TEST_F(AnimationStateTest, ListenersMayRemoveThemselvesAndSetAnimations) {
    TrackEntry* walk = state.SetAnimation(0, "walk", true);
    int completes = 0;
    // Declared ahead of Add and captured by reference, because the token exists only once Add has
    // returned, while the listener needs it when it fires.
    TrackEntry::Listener::Token token = 0;
    token = walk->Complete.Add([&](TrackEntry& e) {
        ++completes;
        e.Complete.Remove(token);
        state.SetAnimation(0, "hit", false);  // from inside the listener
    });
    // 0.6 s passes the end of walk's first loop at 0.5 s. The listener removes itself and replaces
    // the track while the state is still raising events.
    state.Update(0.6f);
    EXPECT_EQ(completes, 1);
    ASSERT_NE(state.GetCurrent(0), nullptr);
    EXPECT_EQ(state.GetCurrent(0)->Animation().Name, "hit");
    // Walk would pass another loop end at 1.0 s in this update; the count must stay at 1 because
    // the listener is gone.
    state.Update(0.6f);
    EXPECT_EQ(completes, 1);
}

TEST_F(AnimationStateTest, EmptyMixReachesTheSetupPoseAndTheTrackEmpties) {
    state.SetAnimation(0, "hit", true)->SetMixDuration(0);
    state.Update(0);
    EXPECT_FLOAT_EQ(Arm(), 90);
    TrackEntry* empty = state.SetEmptyAnimation(0, 0.4f);
    EXPECT_TRUE(empty->IsEmptyAnimation());
    // 0.1 s of a 0.4 s mix leaves three quarters of hit: 67.5 degrees.
    state.Update(0.1f);
    EXPECT_NEAR(Arm(), 90 * 0.75f, 1e-3f);
    state.Update(0.3f);
    // The mix is complete at 0.4 s, and the extra update lets the empty entry leave, so the track
    // reads null and the arm is back at its setup angle of 0.
    state.Update(0.1f);
    EXPECT_EQ(state.GetCurrent(0), nullptr);
    EXPECT_FLOAT_EQ(Arm(), 0);
}

TEST_F(AnimationStateTest, MixDelayHoldsTheOutgoingWeight) {
    state.SetAnimation(0, "idle", true);
    state.Update(0.1f);
    TrackEntry* hit = state.SetAnimation(0, "hit", true);
    // The mix begins only once the delay has passed. At 0.05 s idle keeps its full weight; at 0.2
    // s the mix has run for 0.2 - 0.1 = 0.1 s of 0.2, hence 0.5.
    hit->SetMixDelay(0.1f);
    hit->SetMixDuration(0.2f);
    state.Update(0.05f);
    EXPECT_FLOAT_EQ(hit->MixingFrom()->Weight(), 1.f);
    state.Update(0.15f);
    EXPECT_NEAR(hit->MixingFrom()->Weight(), 0.5f, 1e-5f);
}

TEST_F(AnimationStateTest, AddOnAnEmptyTrackWaitsItsDelay) {
    // On an empty track the entry becomes current right away but its time stands still for the
    // delay: after 0.4 + 0.2 s it has played 0.6 - 0.5 = 0.1 s. Using track 2 also creates tracks
    // 0 and 1, so the count is 3.
    TrackEntry* e = state.AddAnimation(2, "walk", false, 0.5f);
    EXPECT_EQ(state.GetCurrent(2), e);
    EXPECT_EQ(state.TrackCount(), 3);
    state.Update(0.4f);
    EXPECT_FLOAT_EQ(e->TrackTime(), 0);
    state.Update(0.2f);
    EXPECT_NEAR(e->TrackTime(), 0.1f, 1e-6f);
    state.AddEmptyAnimation(2, 0.1f, 0);
    state.Update(0.35f);  // walk ends at 0.5: the empty mix begins at 0.4
    ASSERT_NE(state.GetCurrent(2), nullptr);
    EXPECT_TRUE(state.GetCurrent(2)->IsEmptyAnimation());
}

TEST_F(AnimationStateTest, BadCallsChangeNothing) {
    EXPECT_THROW(state.SetAnimation(0, "fly", false), std::invalid_argument);
    EXPECT_THROW(state.AddAnimation(-1, "walk", false, 0), std::invalid_argument);
    // MaxTracks is the first index out of range, so valid tracks run from 0 to MaxTracks - 1.
    EXPECT_THROW(state.SetEmptyAnimation(AnimationState::MaxTracks, 0), std::invalid_argument);
    EXPECT_EQ(state.TrackCount(), 0);
    // Asking for or clearing a track that was never used is allowed; neither call throws or
    // creates it.
    EXPECT_EQ(state.GetCurrent(5), nullptr);
    state.ClearTrack(7);

    // Broken frame times advance nothing and overflow nothing.
    TrackEntry* e = state.SetAnimation(0, "walk", true);
    state.Update(-1);
    // NaN compares false with everything, so a plain check for negative time would let it through
    // and spoil the track time for good.
    state.Update(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(e->TrackTime(), 0);
    // An infinite step may move the entry, but its time must stay finite, or later loop sums would
    // give NaN.
    state.Update(std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isfinite(e->TrackTime()));
}

TEST_F(AnimationStateTest, EntriesAreRecycledOnceWarm) {
    TrackEntry* first = state.SetAnimation(0, "walk", false);
    state.SetAnimation(0, "hit", false);  // first never played: disposed by the update
    state.Update(0);
    TrackEntry* third = state.SetAnimation(0, "idle", false);
    // The entry's memory is reused once it has been disposed of. A pointer kept past that event
    // may therefore refer to a different animation; here the old one is only compared.
    EXPECT_EQ(third, first);
}
