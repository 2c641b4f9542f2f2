/*
 * Drives the shared task list, the escape action, drag deltas and the audio source pool through
 * simulated frames. The fixture starts a player and puts one TaskHelper on a node; tasks go in
 * through static calls and run while an instance is there to walk the list. Callbacks append to a
 * record or bump a counter, and the checks after a step compare what has run so far. Time adds up
 * within a test, so the number and size of the steps are part of what is expected.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/WavDecoder.h"
#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/input/Input.h"
#include "src/behaviours/TaskHelper.h"
#include "tests/support/PlayerFixture.h"

using namespace zorvan;
using namespace zorvan::engine;

namespace {

class TaskHelperTest : public zorvan::test::PlayerFixture {
protected:
    void SetUp() override {
        StartPlayer();
        helper = Node::Create("TaskHelper")->AddComponent<TaskHelper>();
    }
    // Frames of 0.1 s.
    void Frames(int n) { Step(n, 0.1); }
    TaskHelper* helper = nullptr;
    std::vector<std::string> ran;
};

}  // namespace

TEST_F(TaskHelperTest, OneShotTasksRunOnceWhenDueInSchedulingOrder) {
    TaskHelper::NewTask(500, [&] { ran.push_back("a"); });
    TaskHelper::NewTask(500, [&] { ran.push_back("b"); });
    TaskHelper::NewTask([&] { ran.push_back("now"); });
    // A task without a delay is due in the very next frame, while the two 500 ms tasks still have
    // 0.4 s to go.
    Frames(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"now"}));
    Frames(3);  // 0.4 s
    EXPECT_EQ(ran.size(), 1u);
    Frames(1);  // 0.5 s: due
    EXPECT_EQ(ran, (std::vector<std::string>{"now", "a", "b"}));
    // More frames must add nothing: a one-shot leaves the list once it has run, which the count of
    // 0 confirms.
    Frames(5);
    EXPECT_EQ(ran.size(), 3u);
    EXPECT_EQ(TaskHelper::TaskCount(), 0);
}

TEST_F(TaskHelperTest, RepeatingTasksFireOncePerFrameAndCountFromTheFiring) {
    int fired = 0;
    auto cell = TaskHelper::NewRoundTask(1000, [&](GameTaskCell&) { ++fired; });
    // 0.99 s is just short of the 1000 ms period, so a repeating task waits one full period before
    // its first firing.
    Step(1, 0.99);
    EXPECT_EQ(fired, 0);
    Step(1, 0.02);  // 1.01 s
    EXPECT_EQ(fired, 1);
    Step(1, 5.0);  // very late: still once, next due one second from now
    EXPECT_EQ(fired, 2);
    // The late firing came at 6.01 s, so the next is due at 7.01 s. This step reaches 7.00 s and
    // is too early; the following one reaches 7.02 s.
    Step(1, 0.99);
    EXPECT_EQ(fired, 2);
    Step(1, 0.02);
    EXPECT_EQ(fired, 3);
    cell->Cancel();
    Step(1, 2.0);
    EXPECT_EQ(fired, 3);
    // Read after a frame has passed, so it holds whether Cancel or the next pass drops the cell.
    EXPECT_EQ(TaskHelper::TaskCount(), 0);
}

TEST_F(TaskHelperTest, CancelAndScheduleFromInsideCallbacks) {
    int g = 0;
    // Due every 100 ms and stepped by 0.1 s, it fires once in each frame until the second firing
    // cancels it from inside its own callback.
    TaskHelper::NewRoundTask(100, [&](GameTaskCell& self) {
        if (++g == 2) self.Cancel();
    });
    // A task scheduled from a callback waits for the next frame, even when due at once.
    TaskHelper::NewTask([&] {
        ran.push_back("first");
        TaskHelper::NewTask([&] { ran.push_back("second"); });
    });
    Frames(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"first"}));
    EXPECT_EQ(g, 1);
    Frames(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(g, 2);
    Frames(5);
    EXPECT_EQ(g, 2);
    // A cancelled one-shot never runs.
    TaskHelper::NewTask(0, [&] { ran.push_back("cancelled"); })->Cancel();
    Frames(1);
    EXPECT_EQ(ran.size(), 2u);
}

TEST_F(TaskHelperTest, AThrowingTaskIsGoneAndTheRestWaitForTheNextPass) {
    LogCapture log;
    TaskHelper::NewTask([] { throw std::runtime_error("boom"); });
    TaskHelper::NewTask([&] { ran.push_back("after"); });
    Frames(1);
    EXPECT_TRUE(log.Contains("boom"));
    // The exception is logged and ends this pass, so the task behind the thrower has not run yet.
    // It does run a frame later, because the thrower is gone by then and cannot end the pass
    // again.
    EXPECT_TRUE(ran.empty());
    Frames(1);
    EXPECT_EQ(ran, (std::vector<std::string>{"after"}));
    EXPECT_EQ(TaskHelper::TaskCount(), 0);
}

TEST_F(TaskHelperTest, DueTimesStayExactAfterAMonthOfUptime) {
    // 30 days are 2,592,000 s, where neighbouring 32-bit floats lie 0.25 s apart and a 50 ms delay
    // would be lost. Telling 49 ms from 51 ms here needs time kept more finely than that.
    clock->Advance(30.0 * 24 * 3600);
    Step(1, 0.01);
    int fired = 0;
    TaskHelper::NewRoundTask(50, [&](GameTaskCell&) { ++fired; });
    Step(1, 0.049);
    EXPECT_EQ(fired, 0);
    Step(1, 0.002);
    EXPECT_EQ(fired, 1);
}

TEST_F(TaskHelperTest, ASecondInstanceWarnsAndDoesNotRunTheListAgain) {
    LogCapture log;
    auto* second = Node::Create("again")->AddComponent<TaskHelper>();
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "another instance already runs the shared tasks"));
    int fired = 0;
    // A period of 0 makes the task due in each frame, so a second walk over the list within one
    // frame would show as a count of 2.
    TaskHelper::NewRoundTask(0, [&](GameTaskCell&) { ++fired; });
    Frames(1);
    EXPECT_EQ(fired, 1);
    // Once the first is gone nothing runs the list until a new instance starts.
    DestroyImmediate(helper->GetNode());
    (void)second;
    Frames(1);
    EXPECT_EQ(fired, 1);
    // The repeating task outlived the first instance because the list is shared. A new instance
    // picks it up without the task being scheduled again.
    Node::Create("third")->AddComponent<TaskHelper>();
    Frames(1);
    EXPECT_EQ(fired, 2);
}

TEST_F(TaskHelperTest, BackKeyRunsTheEscapeActionEveryFrameWhileHeld) {
    int escapes = 0;
    TaskHelper::escapeAction = [&] { ++escapes; };
    // The two frames before the press and the two after the release must add nothing, so the count
    // of 3 stands for the frames with the key down.
    Frames(2);
    Input::SetKey(KeyCode::Escape, true);
    Frames(3);
    Input::SetKey(KeyCode::Escape, false);
    Frames(2);
    EXPECT_EQ(escapes, 3);
}

TEST_F(TaskHelperTest, DragDeltasFromTheFirstTouchOnlyWithSubscribers) {
    std::vector<Vector2> deltas;
    Touch t{0, {10, 10}, {3, -4}, TouchPhase::Moved};
    Input::SetTouches(std::span<const Touch>(&t, 1));
    Frames(1);  // nobody listens: nothing sampled
    auto token = TaskHelper::DragDelta.Add([&](Vector2 d) { deltas.push_back(d); });
    // The second finger moves by {9, 9}, which must not turn up in the deltas: the first touch
    // alone is reported.
    Touch two[2] = {t, {1, {50, 50}, {9, 9}, TouchPhase::Moved}};
    Input::SetTouches(two);
    Frames(1);
    Touch still{0, {13, 6}, {0, 0}, TouchPhase::Stationary};
    Input::SetTouches(std::span<const Touch>(&still, 1));
    Frames(1);  // no movement: no report
    Frames(1);  // no touches
    TaskHelper::DragDelta.Remove(token);
    // The same moving touch as at the start, again with no subscriber, so the record keeps its
    // single delta.
    Input::SetTouches(std::span<const Touch>(&t, 1));
    Frames(1);
    EXPECT_EQ(deltas, (std::vector<Vector2>{{3, -4}}));
}

TEST_F(TaskHelperTest, MouseDragReportsMovementSinceTheLastReport) {
    std::vector<Vector2> deltas;
    TaskHelper::DragDelta.Add([&](Vector2 d) { deltas.push_back(d); });
    // Calls OnMouseMove once per frame from its own Update, so the test reaches the mouse path by
    // an explicit call.
    struct MouseDriver final : Component {
        TaskHelper* helper = nullptr;
        void Update() override { helper->OnMouseMove(); }
    };
    Node::Create("driver")->AddComponent<MouseDriver>()->helper = helper;
    Input::SetMousePosition({100, 100});
    Input::SetMouseButton(0, true);
    Frames(1);  // press: tracking starts here
    Input::SetMousePosition({110, 95});
    Frames(1);
    Frames(1);  // held still: nothing
    // Measured from the last report at {110, 95}, not from the press at {100, 100}, so this move
    // gives {1, 0}.
    Input::SetMousePosition({111, 95});
    Frames(1);
    Input::SetMouseButton(0, false);
    // The button is already up when the pointer jumps, so the long move is not reported as a drag.
    Input::SetMousePosition({300, 300});
    Frames(1);
    EXPECT_EQ(deltas, (std::vector<Vector2>{{10, -5}, {1, 0}}));
}

TEST_F(TaskHelperTest, AudioPoolReusesFinishedSourcesAndGrowsWhenAllPlay) {
    auto clip = WavDecoder::Decode(WavDecoder::EncodePcm16(std::vector<float>(100), 1, 1000), "tick");  // 0.1 s
    AudioSource* a = helper->GetAudioSource();
    EXPECT_FALSE(a->PlayOnAwake());
    EXPECT_FALSE(a->Loop());
    a->SetClip(clip.get());
    a->Play();
    // The first source is still playing and cannot be handed out, so the pool adds another one to
    // the helper's own node.
    AudioSource* b = helper->GetAudioSource();
    EXPECT_NE(a, b);
    EXPECT_EQ(b->GetNode(), helper->GetNode());
    b->SetClip(clip.get());
    b->SetLoop(true);
    b->Play();
    Step(1, 0.15);  // a finished, b loops
    EXPECT_EQ(helper->GetAudioSource(), a);
    // A pooled source destroyed from outside must not be handed out again. The other one still
    // loops, so a new source is made, and the node ends up with two.
    DestroyImmediate(a);
    AudioSource* c = helper->GetAudioSource();
    EXPECT_NE(c, b);
    EXPECT_EQ(helper->GetNode()->GetComponents<AudioSource>().size(), 2u);
}
