/*
 * Checks on which frame coroutine tasks start, resume and stop, and whether their frames are
 * freed. A test passes a coroutine to StartTask, which runs it to its first suspension, then
 * advances the player with Step and compares what was logged or counted with exact frame numbers.
 * The coroutines hold the test's log and counters by reference, while Guard reports through a
 * shared flag that a frame is gone. Work done inside StartTask belongs to the current frame, which
 * is 0 before the first Step.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/tasks/Task.h"
#include "tests/support/PlayerFixture.h"

using namespace zorvan::engine;
using ::testing::ElementsAre;

namespace {

class Tasks : public zorvan::test::PlayerFixture {
protected:
    std::vector<std::string> log;
    void SetUp() override { StartPlayer(); }
};

// Has no behaviour of its own; tasks are tied to it so that the state of its node decides whether
// they live.
struct Owner : Component {};

// Marks when the coroutine frame holding it is destroyed.
struct Guard {
    // Shared with the test, which can still read it once the coroutine frame is gone.
    std::shared_ptr<bool> flag;
    ~Guard() {
        if (flag) *flag = true;
    }
};

// Logs before each suspension, so "done" needs one more resume after the last entry. With n = 2
// from frame 0 it writes "frame 0", "frame 1", and "done" on frame 2.
Task Frames(std::vector<std::string>& log, int n) {
    for (int i = 0; i < n; ++i) {
        log.push_back("frame " + std::to_string(Time::FrameCount()));
        co_await NextFrame();
    }
    log.push_back("done");
}

TEST_F(Tasks, RunsToTheFirstSuspensionAtOnceThenOncePerFrame) {
    TaskHandle h = StartTask(Frames(log, 2));
    EXPECT_THAT(log, ElementsAre("frame 0"));
    EXPECT_TRUE(h.IsRunning());
    Step();
    Step();
    EXPECT_THAT(log, ElementsAre("frame 0", "frame 1", "done"));
    EXPECT_FALSE(h.IsRunning());
    EXPECT_EQ(RunningTaskCount(), 0);
}

TEST_F(Tasks, LazyUntilStarted) {
    Task t = Frames(log, 1);
    Step();
    EXPECT_TRUE(log.empty());
}

Task Timed(std::vector<std::string>& log, float seconds, bool realtime) {
    if (realtime) co_await WaitForSecondsRealtime(seconds);
    else co_await WaitForSeconds(seconds);
    log.push_back("woke " + std::to_string(Time::FrameCount()));
}

TEST_F(Tasks, ScaledWaitsFreezeWithTimeScaleRealtimeWaitsDoNot) {
    // At scale 0 only the realtime wait advances: 0.1 a frame passes 0.25 on frame 3. The scale
    // returns to 1 after frame 10, so the scaled wait needs three more frames and ends on 13.
    Time::SetTimeScale(0);
    StartTask(Timed(log, 0.25f, false));
    StartTask(Timed(log, 0.25f, true));
    Step(10, 0.1);
    EXPECT_THAT(log, ElementsAre("woke 3"));
    Time::SetTimeScale(1);
    Step(3, 0.1);
    EXPECT_THAT(log, ElementsAre("woke 3", "woke 13"));
}

TEST_F(Tasks, ZeroAndInvalidWaitsLastOneFrame) {
    // NaN compares false with every number, so a wait that only asked whether its time had come
    // would never end. Each value must still suspend once, hence the empty log before Step.
    for (float s : {0.f, -1.f, std::nanf("")}) {
        log.clear();
        StartTask(Timed(log, s, false));
        EXPECT_TRUE(log.empty());
        Step();
        EXPECT_EQ(log.size(), 1u) << s;
    }
}

Task ReusedWait(std::vector<std::string>& log, WaitForSecondsRealtime& wait) {
    for (int i = 0; i < 3; ++i) {
        // The wait has to measure anew from each co_await. At 0.1 a frame, 0.25 takes three
        // frames, giving 3, 6 and 9; a deadline kept from the first await would end the later ones
        // early.
        co_await wait;
        log.push_back(std::to_string(Time::FrameCount()));
    }
}

TEST_F(Tasks, OneRealtimeWaitObjectServesManyWaits) {
    WaitForSecondsRealtime wait(0.25f);
    StartTask(ReusedWait(log, wait));
    Step(12, 0.1);
    EXPECT_THAT(log, ElementsAre("3", "6", "9"));
}

Task Until(std::vector<std::string>& log, bool& flag) {
    co_await WaitUntil([&] { return flag; });
    log.push_back("until " + std::to_string(Time::FrameCount()));
}

TEST_F(Tasks, WaitUntilPollsAtOnceThenEachFrame) {
    bool flag = true;
    StartTask(Until(log, flag));
    EXPECT_THAT(log, ElementsAre("until 0"));
    flag = false;
    StartTask(Until(log, flag));
    Step(2);
    flag = true;
    Step();
    EXPECT_THAT(log, ElementsAre("until 0", "until 3"));
}

// A frame wait after a poll must not poll again: the predicate is gone by then.
Task PollThenFrames(std::vector<std::string>& log, int& polls, bool& flag) {
    {
        WaitUntil until([&] {
            ++polls;
            return flag;
        });
        co_await until;
    }
    for (int i = 0; i < 2; ++i) {
        co_await NextFrame();
        log.push_back("frame " + std::to_string(Time::FrameCount()));
    }
}

TEST_F(Tasks, AFrameWaitAfterAPollLastsOneFrame) {
    int polls = 0;
    bool flag = false;
    StartTask(PollThenFrames(log, polls, flag));
    Step();
    flag = true;
    Step();
    // The polls so far are false at the start, false on frame 1 and true on frame 2. With the flag
    // false again, a stray poll would hold the task back and push the count past 3.
    flag = false;
    Step(3);
    EXPECT_EQ(polls, 3);
    EXPECT_THAT(log, ElementsAre("frame 3", "frame 4"));
}

Task UntilThenLog(std::vector<std::string>& log, std::shared_ptr<bool> freed, std::function<bool()> predicate) {
    Guard g{freed};
    // The predicate now lives inside the coroutine frame, so destroying the frame destroys the
    // function and its captures too.
    WaitUntil until(std::move(predicate));
    co_await until;
    log.push_back("resumed");
}

// The predicate's frame is destroyed by the stop: only once it has returned.
TEST_F(Tasks, APredicateThatStopsItsOwnTaskEndsItWithoutResumingIt) {
    struct Case {
        const char* name;
        std::function<void(TaskHandle, Node*)> stop;
        bool result;
    } cases[] = {
        {"StopTask, true", [](TaskHandle h, Node*) { StopTask(h); }, true},
        {"StopTask, false", [](TaskHandle h, Node*) { StopTask(h); }, false},
        {"owner destroyed at once", [](TaskHandle, Node* n) { DestroyImmediate(n); }, true},
        {"throws", [](TaskHandle, Node*) { throw std::runtime_error("predicate failed"); }, true},
    };
    for (const auto& c : cases) {
        log.clear();
        Node* n = Node::Create("n");
        auto* owner = n->AddComponent<Owner>();
        // Taken now because the predicate may destroy n, after which only the id can be used.
        const ObjectId nodeId = n->Id();
        auto freed = std::make_shared<bool>(false);
        auto state = std::make_shared<std::pair<TaskHandle, int>>();  // the task's handle, polls
        TaskHandle h = StartTask(owner, UntilThenLog(log, freed, [state, n, &c] {
                                     // The first poll happens inside StartTask, before the handle
                                     // has been stored in state, so it must not stop anything yet.
                                     if (++state->second == 1) return false;
                                     c.stop(state->first, n);
                                     // Reads the captured c after the stop, which works only while
                                     // the lambda, and so the frame holding it, still exists.
                                     return c.result;
                                 }));
        state->first = h;
        LogCapture capture;
        Step(2);
        EXPECT_TRUE(*freed) << c.name;
        EXPECT_FALSE(h.IsRunning()) << c.name;
        EXPECT_TRUE(log.empty()) << c.name;
        EXPECT_EQ(state->second, 2) << c.name;
        if (Object::Find(nodeId)) DestroyImmediate(n);
    }
    EXPECT_EQ(RunningTaskCount(), 0);
}

Task Spawner(std::vector<std::string>& log, int children) {
    co_await NextFrame();
    for (int i = 0; i < children; ++i) StartTask(Frames(log, 2));
}

TEST_F(Tasks, TasksStartedDuringTheTaskPhaseWaitForTheNextFrame) {
    StartTask(Spawner(log, 2));
    StopTask(StartTask(Frames(log, 5)));  // its record, behind the spawner's, is reused
    // Drops the "frame 0" of the stopped task. One child takes the reused record, which the
    // running pass has yet to reach; resuming it there would log an extra "frame 1".
    log.clear();
    Step();
    EXPECT_THAT(log, ElementsAre("frame 1", "frame 1"));
    Step();
    EXPECT_THAT(log, ElementsAre("frame 1", "frame 1", "frame 2", "frame 2"));
    Step();
    EXPECT_EQ(RunningTaskCount(), 0);
}

Task Child(std::vector<std::string>& log, int frames, bool fail) {
    log.push_back("child start");
    for (int i = 0; i < frames; ++i) co_await NextFrame();
    if (fail) throw std::runtime_error("child failed");
    log.push_back("child end " + std::to_string(Time::FrameCount()));
}

Task Parent(std::vector<std::string>& log, int frames, bool fail) {
    Task child = Child(log, frames, fail);  // a named task is awaited through std::move
    co_await std::move(child);
    log.push_back("parent resumed " + std::to_string(Time::FrameCount()));
    co_await Task{};  // an empty task completes at once
    log.push_back("after empty");
}

TEST_F(Tasks, NestedTaskStartsAtOnceAndParentResumesTheSameFrame) {
    StartTask(Parent(log, 2, false));
    EXPECT_THAT(log, ElementsAre("child start"));
    Step(2);
    EXPECT_THAT(log, ElementsAre("child start", "child end 2", "parent resumed 2", "after empty"));
    log.clear();
    // The frame count is still 2 and a child without waits never suspends, so the same four
    // entries appear before StartTask returns.
    StartTask(Parent(log, 0, false));
    EXPECT_THAT(log, ElementsAre("child start", "child end 2", "parent resumed 2", "after empty"));
}

Task Catching(std::vector<std::string>& log) {
    try {
        co_await Child(log, 1, true);
    } catch (const std::runtime_error& e) {
        log.push_back(std::string("caught ") + e.what());
    }
}

TEST_F(Tasks, ExceptionsReachTheAwaitingTaskOrTheLog) {
    StartTask(Catching(log));
    Step();
    EXPECT_THAT(log, ElementsAre("child start", "caught child failed"));
    LogCapture capture;
    StartTask(Parent(log, 1, true));
    Step();
    EXPECT_TRUE(capture.Contains(LogLevel::Exception, "child failed"));
    EXPECT_EQ(RunningTaskCount(), 0);
}

// Loops for ever, so it ends only by being stopped; resumes counts the frames it ran until then.
Task Guarded(std::shared_ptr<bool> freed, int& resumes) {
    Guard g{freed};
    while (true) {
        co_await NextFrame();
        ++resumes;
    }
}

TEST_F(Tasks, TasksStopWithTheirOwnerAndFreeTheirLocals) {
    struct Case {
        const char* name;
        std::function<void(Node*, Owner*)> act;
        bool stops;
        int resumes;  // Destroy waits for the end of the frame, so the task runs once more
    } cases[] = {
        {"destroyed", [](Node* n, Owner*) { Destroy(n); }, true, 2},
        {"destroyed at once", [](Node* n, Owner*) { DestroyImmediate(n); }, true, 1},
        {"deactivated", [](Node* n, Owner*) { n->SetActive(false); }, true, 1},
        {"parent deactivated", [](Node* n, Owner*) { n->Parent()->SetActive(false); }, true, 1},
        {"component disabled", [](Node*, Owner* o) { o->SetEnabled(false); }, false, 3},
        {"StopAllTasks", [](Node*, Owner* o) { StopAllTasks(o); }, true, 1},
    };
    for (const auto& c : cases) {
        Node* parent = Node::Create("parent");
        Node* n = Node::Create("n", parent);
        auto* owner = n->AddComponent<Owner>();
        auto freed = std::make_shared<bool>(false);
        int resumes = 0;
        TaskHandle h = StartTask(owner, Guarded(freed, resumes));
        Step();
        EXPECT_EQ(resumes, 1) << c.name;
        // One resume is counted by now and two frames follow. A task left alone reaches 3, one
        // stopped at once stays at 1, and one whose node goes at the end of the next frame reaches
        // 2.
        c.act(n, owner);
        Step(2);
        EXPECT_EQ(*freed, c.stops) << c.name;
        EXPECT_EQ(h.IsRunning(), !c.stops) << c.name;
        EXPECT_EQ(resumes, c.resumes) << c.name;
        // In five of the six cases the task has already ended, so StopTask must accept such a
        // handle; for the disabled component this call frees the frame.
        StopTask(h);
        EXPECT_TRUE(*freed) << c.name;
        DestroyImmediate(parent);
    }
}

Task StepsAFrame(const std::function<void()>& step, bool& stepped) {
    co_await NextFrame();
    step();
    stepped = true;
}

// The nested task phase would resume the task that is running it.
TEST_F(Tasks, AFrameSteppedFromInsideATaskResumesNoTask) {
    auto freed = std::make_shared<bool>(false);
    int resumes = 0;
    bool stepped = false;
    // Named, because the coroutine keeps only a reference and calls the function a frame later,
    // when a temporary would be gone.
    const std::function<void()> step = [this] { Step(); };
    StartTask(Guarded(freed, resumes));
    StartTask(StepsAFrame(step, stepped));
    Step();
    EXPECT_TRUE(stepped);
    EXPECT_EQ(resumes, 1);
    Step();
    EXPECT_EQ(resumes, 2);
    EXPECT_EQ(RunningTaskCount(), 1);
}

Task Holds(Guard) { co_await NextFrame(); }

TEST_F(Tasks, InactiveOwnerRefusesTheTask) {
    Node* n = Node::Create("n");
    auto* owner = n->AddComponent<Owner>();
    n->SetActive(false);
    LogCapture capture;
    auto freed = std::make_shared<bool>(false);
    EXPECT_FALSE(StartTask(owner, Holds(Guard{freed})).IsRunning());
    EXPECT_TRUE(*freed);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "inactive"));
}

// Takes a pointer because the handle is assigned only after StartTask returns; the first co_await
// delays its use until then.
Task StopsItself(TaskHandle* self, std::shared_ptr<bool> freed, std::vector<std::string>& log) {
    Guard g{freed};
    co_await NextFrame();
    // The coroutine is running, so its frame cannot be destroyed under it. The stop is carried out
    // at the next co_await, which is why one more line is logged.
    StopTask(*self);
    log.push_back("still running until the next suspension");
    co_await NextFrame();
    log.push_back("never");
}

TEST_F(Tasks, StopFromInsideTakesEffectAtTheNextSuspension) {
    TaskHandle self;
    auto freed = std::make_shared<bool>(false);
    self = StartTask(StopsItself(&self, freed, log));
    Step(3);
    EXPECT_THAT(log, ElementsAre("still running until the next suspension"));
    EXPECT_TRUE(*freed);
}

TEST_F(Tasks, StaleHandleDoesNotReachARecycledRecord) {
    TaskHandle first = StartTask(Frames(log, 1));
    Step();
    EXPECT_FALSE(first.IsRunning());
    TaskHandle second = StartTask(Frames(log, 5));
    EXPECT_EQ(second.index, first.index);
    // Both handles have the same index, so the index alone cannot tell the ended task from the one
    // now using the record.
    StopTask(first);
    EXPECT_TRUE(second.IsRunning());
}

Task WakesAfter(std::vector<int>& woke, int i, float seconds) {
    co_await WaitForSeconds(seconds);
    woke[i] = Time::FrameCount();
}

Task WakesWhenOpen(std::vector<int>& woke, int i, const std::vector<char>& open) {
    const WaitUntil wait([&open, i] { return open[i] != 0; });
    co_await wait;
    woke[i] = Time::FrameCount();
}

Task CountsFrames(int& resumes) {
    while (true) {
        co_await NextFrame();
        ++resumes;
    }
}

// Records are kept in chunks: each wait, owner and handle must reach its own record in
// every chunk, not one of another chunk at the same place.
TEST_F(Tasks, WaitsOwnersAndHandlesHoldAcrossManyRecords) {
    constexpr int Count = 300;
    // Sized once up front, since tasks keep references to single elements, which growth would
    // invalidate. The -1 marks a task that has not woken.
    std::vector<int> woke(Count, -1), resumes(Count, 0);
    std::vector<char> open(Count, 0);
    std::vector<Owner*> owners;
    for (int o = 0; o < 4; ++o) owners.push_back(Node::Create("owner")->AddComponent<Owner>());
    std::vector<TaskHandle> handles;
    for (int i = 0; i < Count; ++i) {
        switch (i % 3) {
            // The extra 0.05 puts each deadline midway between two frames of 0.1, out of reach of
            // rounding. For i % 7 = 3 the wait is 0.35 and ends on frame 4.
            case 0: handles.push_back(StartTask(WakesAfter(woke, i, static_cast<float>(i % 7) * 0.1f + 0.05f))); break;
            case 1: handles.push_back(StartTask(WakesWhenOpen(woke, i, open))); break;
            default: handles.push_back(StartTask(owners[static_cast<size_t>(i % 4)], CountsFrames(resumes[i]))); break;
        }
    }
    Step(2, 0.1);
    // Visits the i % 3 = 1 tasks after frame 2 and opens the even ones: 4 and 10 wake on frame 3,
    // while 1 and 7 keep waiting.
    for (int i = 1; i < Count; i += 3) open[static_cast<size_t>(i)] = i % 2 == 0;
    Step(1, 0.1);
    // Three frames have passed, so this owner's tasks, 5, 17, 29 and so on, stay at 3 resumes
    // while the other owners' reach 9.
    DestroyImmediate(owners[1]->GetNode());
    Step(6, 0.1);
    int running = 0;
    for (int i = 0; i < Count; ++i) {
        const size_t k = static_cast<size_t>(i);
        switch (i % 3) {
            case 0:
                EXPECT_EQ(woke[k], i % 7 + 1) << i;
                EXPECT_FALSE(handles[k].IsRunning()) << i;
                break;
            case 1:
                EXPECT_EQ(woke[k], i % 2 == 0 ? 3 : -1) << i;
                EXPECT_EQ(handles[k].IsRunning(), i % 2 != 0) << i;
                break;
            default:
                EXPECT_EQ(resumes[k], i % 4 == 1 ? 3 : 9) << i;
                EXPECT_EQ(handles[k].IsRunning(), i % 4 != 1) << i;
                break;
        }
        running += handles[k].IsRunning() ? 1 : 0;
    }
    // What is left is 50 closed polls and 75 tasks of the three surviving owners, 125 in all.
    EXPECT_EQ(RunningTaskCount(), running);
    for (TaskHandle h : handles) StopTask(h);
    EXPECT_EQ(RunningTaskCount(), 0);
}

struct FakeRequest {
    int polls = 0;
    int doneAfter = 0;
    // Asking changes the count, so a test can tell exactly how often a request was polled. With
    // doneAfter = 2 the third call is the first to return true.
    bool IsDone() { return ++polls > doneAfter; }
};

Task AwaitRequest(std::vector<std::string>& log, FakeRequest& request, std::shared_ptr<FakeRequest> shared) {
    FakeRequest& r = co_await request;
    log.push_back("request " + std::to_string(r.polls) + " at " + std::to_string(Time::FrameCount()));
    co_await shared;
    log.push_back("shared at " + std::to_string(Time::FrameCount()));
}

TEST_F(Tasks, EngineRequestsArePolledEachFrame) {
    FakeRequest request{.doneAfter = 2};
    auto shared = std::make_shared<FakeRequest>(FakeRequest{.doneAfter = 1});
    // The first request is polled at the start and on frames 1 and 2, where its third poll
    // succeeds. The shared one is first polled within frame 2 and is done on frame 3.
    StartTask(AwaitRequest(log, request, shared));
    Step(3);
    EXPECT_THAT(log, ElementsAre("request 3 at 2", "shared at 3"));
}

Task Yields(std::vector<std::string>& log) {
    co_yield 42;
    log.push_back("after yield " + std::to_string(Time::FrameCount()));
}

TEST_F(Tasks, YieldedValuesCostOneFrame) {
    StartTask(Yields(log));
    EXPECT_TRUE(log.empty());
    Step();
    EXPECT_THAT(log, ElementsAre("after yield 1"));
}

// Owns its Player instead of using the fixture's, so that the inner scope can destroy it. The task
// never ends by itself, and the values it uses are declared outside to outlive the player.
TEST(TasksTeardown, PlayerTeardownFreesEveryTaskFrame) {
    auto freed = std::make_shared<bool>(false);
    int resumes = 0;
    {
        zorvan::engine::Player player(std::make_shared<ManualClock>());
        player.Start();
        StartTask(Guarded(freed, resumes));
        player.Frame();
    }
    EXPECT_TRUE(*freed);
    EXPECT_EQ(RunningTaskCount(), 0);
}

}  // namespace
