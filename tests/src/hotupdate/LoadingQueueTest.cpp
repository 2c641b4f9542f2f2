/*
 * Drives the loading queue and its FixedLoading wrapper with fake jobs and checks the exact order
 * of events. Most jobs wait on a gate that the test opens, so the test decides which one ends
 * first and in which frame. Jobs and observer write to one shared log, which lets a single list
 * prove starts, reports and completion together. Concurrent runs need the static RoutineRunner, so
 * the fixture installs it before each test and clears it afterwards, and tests that remove it put
 * it back themselves.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/tasks/Task.h"
#include "src/hotupdate/loading/FixedLoading.h"
#include "tests/support/PlayerFixture.h"

namespace zorvan {
namespace {

using engine::Task;
using ::testing::ElementsAre;
using Queue = CustomLoading<std::string, int>;

// A job whose end the test releases by hand.
struct Gate {
    bool open = false;
};

// The arguments are taken by value because a coroutine keeps its own copies across the wait, where
// references could dangle. The log is only pointed to and must outlive the job.
Task WaitGate(std::shared_ptr<Gate> gate, std::function<void(int)> result, int value, std::vector<std::string>* log,
              std::string name) {
    log->push_back("start " + name);
    // Named: GCC 12 destroys a capturing lambda inside a co_await expression twice.
    engine::WaitUntil opened([gate] { return gate->open; });
    co_await opened;
    result(value);
}

class LoadingQueue : public test::PlayerFixture {
protected:
    void SetUp() override {
        StartPlayer();
        Queue::RoutineRunner = [](Task t) { engine::StartTask(std::move(t)); };
    }
    void TearDown() override {
        Queue::RoutineRunner = nullptr;
        test::PlayerFixture::TearDown();
    }
    // Records "name result index/length rate/total" per report and "complete".
    void Observe(ILoading<std::string, int>& q) {
        q.SetOnUpdate([this](std::string name, int result, const LoadingItem& li) {
            log.push_back(name + " " + std::to_string(result) + " " + std::to_string(li.Index) + "/" +
                          std::to_string(li.Length) + " " + std::to_string(li.Rate) + "/" + std::to_string(li.TotalRate));
        });
        q.SetOnComplete([this] { log.push_back("complete"); });
    }
    std::vector<std::string> log;
};

// No frame is stepped: the queue has to finish inside StartTask(), with or without concurrency.
TEST_F(LoadingQueue, EmptyQueueCompletesAtOnce) {
    for (int cap : {1, 2}) {
        log.clear();
        Queue q;
        q.MaxConcurrency = cap;
        Observe(q);
        engine::TaskHandle h = engine::StartTask(q.Handle());
        EXPECT_FALSE(h.IsRunning()) << cap;
        EXPECT_THAT(log, ElementsAre("complete")) << cap;
    }
}

TEST_F(LoadingQueue, SequentialModesRunOneJobAtATimeInQueueOrder) {
    // Cap 0 or 1, or cap 2 without a task runner: sequential.
    for (int variant = 0; variant < 3; ++variant) {
        log.clear();
        Queue q;
        // Variants 0 and 1 are used as the cap itself. Variant 2 sets a cap of 2 but removes the
        // runner, which must fall back to one job at a time.
        q.MaxConcurrency = variant == 2 ? 2 : variant;
        if (variant == 2) Queue::RoutineRunner = nullptr;
        Observe(q);
        auto g1 = std::make_shared<Gate>(), g2 = std::make_shared<Gate>();
        q.AddItem("a", [&, g1](std::string, std::function<void(int)> r) { return WaitGate(g1, r, 10, &log, "a"); }, 5);
        q.AddItem("b", [&, g2](std::string, std::function<void(int)> r) { return WaitGate(g2, r, 20, &log, "b"); }, -4);
        q.AddItem("c", nullptr, 3);  // no handler: finished within the same frame, result 0
        EXPECT_EQ(q.WaitingRate(), 8) << "a negative weight is stored as 0";
        engine::StartTask(q.Handle());
        g2->open = true;  // b may be done first: it is not started before a
        Step(3);
        EXPECT_THAT(log, ElementsAre("start a")) << variant;
        g1->open = true;
        Step(3);
        // The weights 5, -4 and 3 are stored as 5, 0 and 3, so the total is 8. Hence a reports 5/8
        // and b 0/8, each with its place among three items.
        EXPECT_THAT(log, ElementsAre("start a", "a 10 0/3 5/8", "start b", "b 20 1/3 0/8", "c 0 2/3 3/8", "complete"))
            << variant;
        EXPECT_EQ(q.WaitingRate(), 0);
        Queue::RoutineRunner = [](Task t) { engine::StartTask(std::move(t)); };
    }
}

// The index in a report is the number of jobs finished before it, not the place in the queue: b
// was added second but ends first and reports 0/3.
TEST_F(LoadingQueue, ConcurrentCapHoldsAndReportsCountNotPosition) {
    Queue q;
    q.MaxConcurrency = 2;
    Observe(q);
    std::vector<std::shared_ptr<Gate>> gates;
    for (int i = 0; i < 3; ++i) {
        auto g = std::make_shared<Gate>();
        gates.push_back(g);
        std::string name(1, static_cast<char>('a' + i));
        q.AddItem(name, [&, g, i, name](std::string, std::function<void(int)> r) { return WaitGate(g, r, i, &log, name); },
                  i + 1);
    }
    engine::StartTask(q.Handle());
    EXPECT_THAT(log, ElementsAre("start a", "start b"));
    gates[1]->open = true;  // the jobs finish in reverse order
    Step(2);
    EXPECT_THAT(log, ElementsAre("start a", "start b", "b 1 0/3 2/6"));
    gates[2]->open = true;
    gates[0]->open = true;
    Step(3);
    // c starts only after b was swept.
    EXPECT_THAT(log, ElementsAre("start a", "start b", "b 1 0/3 2/6", "start c", "c 2 1/3 3/6", "a 0 2/3 1/6",
                                 "complete"));
}

TEST_F(LoadingQueue, ConcurrentJobsWithoutTaskFinishInTheFirstSweep) {
    Queue q;
    q.MaxConcurrency = 2;
    Observe(q);
    for (const char* n : {"a", "b", "c"})
        q.AddItem(n, [](std::string, std::function<void(int)> r) { r(7); return Task(); }, 1);
    engine::StartTask(q.Handle());
    // The cap admits a and b, and the sweep reports them from the newest back. That frees room for
    // c, which ends the same way, all without a step.
    EXPECT_THAT(log, ElementsAre("b 7 0/3 1/3", "a 7 1/3 1/3", "c 7 2/3 1/3", "complete"));
}

TEST_F(LoadingQueue, CancelDropsWaitingItemsOnceAndReportsNothingMore) {
    Queue q;
    q.MaxConcurrency = 2;
    Observe(q);
    std::vector<int64_t> cancelled;
    q.OnCancel = [&](int64_t n) { cancelled.push_back(n); };
    auto gate = std::make_shared<Gate>();
    for (int i = 0; i < 7; ++i)
        q.AddItem(std::to_string(i), [&, gate, i](std::string, std::function<void(int)> r) {
            return WaitGate(gate, r, i, &log, std::to_string(i));
        }, 1);
    engine::TaskHandle run = engine::StartTask(q.Handle());
    q.Cancel();
    q.Cancel();
    // Two of the seven jobs were started, so 7 - 2 = 5 are dropped. The second Cancel() finds
    // nothing waiting and does not call back.
    EXPECT_THAT(cancelled, ElementsAre(5));
    EXPECT_EQ(q.WaitingRate(), 0);
    gate->open = true;
    Step(3);
    // The two running jobs still end when the gate opens, but neither their results nor a
    // completion is reported.
    EXPECT_THAT(log, ElementsAre("start 0", "start 1"));
    EXPECT_FALSE(run.IsRunning());
}

TEST_F(LoadingQueue, ItemsAddedWhileRunningAreRunButPreventCompletion) {
    engine::LogCapture capture;
    Queue q;
    Observe(q);
    auto gate = std::make_shared<Gate>();
    q.AddItem("a", [&, gate](std::string, std::function<void(int)> r) { return WaitGate(gate, r, 1, &log, "a"); }, 0);
    engine::StartTask(q.Handle());
    q.AddItem("late", nullptr, 0);
    EXPECT_TRUE(capture.Contains(engine::LogLevel::Warning, "加载队列运行中追加了资源项"));
    gate->open = true;
    Step(2);
    // The length stays at the 1 it had when the run began, so the late item reports 1/1, and
    // "complete" is missing.
    EXPECT_THAT(log, ElementsAre("start a", "a 1 0/1 0/0", "late 0 1/1 0/0"));
}

TEST_F(LoadingQueue, StartUsesTheRunnerOrDoesNothing) {
    Queue q;
    Observe(q);
    Queue::RoutineRunner = nullptr;
    // Without a runner Start() leaves the queue untouched, so the second Start() can still
    // complete it.
    q.Start();
    EXPECT_TRUE(log.empty());
    Queue::RoutineRunner = [](Task t) { engine::StartTask(std::move(t)); };
    q.Start();
    EXPECT_THAT(log, ElementsAre("complete"));
}

// Covers a fixed weight, a weight function and an empty function, which counts as 0. The total is
// 2 + 3 + 0 = 5.
TEST_F(LoadingQueue, FixedLoadingGivesEveryItemItsHandlerAndForwards) {
    FixedLoading<std::string, int> q;
    q.SetMaxConcurrency(2);
    Observe(q);
    q.OnHandle = [](std::string name, std::function<void(int)> r) {
        r(static_cast<int>(name.size()));
        return Task();
    };
    q.AddItem("ab", 2);
    q.AddItem("abc", [] { return int64_t{3}; });
    q.AddItem("x", std::function<int64_t()>());
    engine::StartTask(q.Handle());
    EXPECT_THAT(log, ElementsAre("abc 3 0/3 3/5", "ab 2 1/3 2/5", "x 1 2/3 0/5", "complete"));
}

TEST_F(LoadingQueue, ThrowingJobEndsAndTheQueueGoesOn) {
    // In both modes, whether the job's task throws or its handler throws instead of giving one.
    for (int cap : {1, 2}) {
        SCOPED_TRACE(cap);
        log.clear();
        engine::LogCapture capture;
        Queue q;
        q.MaxConcurrency = cap;
        Observe(q);
        q.AddItem("boom", [](std::string, std::function<void(int)>) -> Task {
            co_await engine::NextFrame();
            throw std::runtime_error("job failed");
        }, 0);
        // This lambda has no co_await or co_return, so it is no coroutine and throws at the call
        // itself, before any task exists. The job above throws from inside its task, one frame
        // later.
        q.AddItem("bang", [](std::string, std::function<void(int)>) -> Task { throw std::runtime_error("no job"); }, 0);
        q.AddItem("fine", [](std::string, std::function<void(int)> result) -> Task {
            result(7);
            co_return;
        }, 0);
        engine::TaskHandle run = engine::StartTask(q.Handle());
        Step(4);
        EXPECT_FALSE(run.IsRunning());
        // A failed job is still reported, with result 0. One at a time, the order is that of the
        // queue; with two slots, boom needs another frame and comes last.
        if (cap == 1) EXPECT_THAT(log, ElementsAre("boom 0 0/3 0/0", "bang 0 1/3 0/0", "fine 7 2/3 0/0", "complete"));
        else EXPECT_THAT(log, ElementsAre("bang 0 0/3 0/0", "fine 7 1/3 0/0", "boom 0 2/3 0/0", "complete"));
        EXPECT_TRUE(capture.Contains(engine::LogLevel::Exception, "job failed"));
        EXPECT_TRUE(capture.Contains(engine::LogLevel::Exception, "no job"));
    }
}

}  // namespace
}  // namespace zorvan
