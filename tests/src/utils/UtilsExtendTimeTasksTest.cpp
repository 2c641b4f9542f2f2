/*
 * Runs the delayed-call helpers on a stepped player, where time moves only when a test calls Step.
 * Each test starts a task or a wait, steps to just before its due time, then past it, and counts
 * the calls. The number of running tasks is compared with one taken beforehand to show that a
 * finished task leaves nothing behind. Destroying the owner midway must stop the call.
 */
#include "src/utils/UtilsExtendTimeTasks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Instantiate.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "tests/support/PlayerFixture.h"

namespace zorvan {
namespace {

class TimeTasks : public test::PlayerFixture {
protected:
    // The time scale is global, so it is put back to 1 before the next test can run at half speed.
    void TearDown() override {
        engine::Time::SetTimeScale(1);
        PlayerFixture::TearDown();
    }
};

struct Host : engine::Component {};

// At scale 0.5 a wait of 1 s takes 2 s of stepped time, or 20 frames of 0.1 s, so 19 must pass
// without the call.
TEST_F(TimeTasks, InvokerCallsOnceAfterItsScaledWaitThenEnds) {
    struct Case {
        const char* name;
        float sec;
        float timeScale;
        int framesBefore;  // 0.1 s frames that pass without the call
    };
    const Case cases[] = {
        {"one second", 1.f, 1.f, 9},
        {"half speed doubles the wait", 1.f, 0.5f, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartPlayer();
        engine::Time::SetTimeScale(c.timeScale);
        const int before = engine::RunningTaskCount();
        int calls = 0;
        engine::StartTask(UtilsExtend::Invoker<int>([&] { return ++calls; }, c.sec));
        Step(c.framesBefore, 0.1);
        EXPECT_EQ(calls, 0);
        // Two frames rather than one leave room for rounding in the summed frame times.
        Step(2, 0.1);
        EXPECT_EQ(calls, 1);
        Step(3, 0.1);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(engine::RunningTaskCount(), before);
    }
}

TEST_F(TimeTasks, InvokerWithoutAWaitCallsAtStartAndYieldsOneFrame) {
    StartPlayer();
    for (float sec : {0.f, -2.f}) {
        const int before = engine::RunningTaskCount();
        int calls = 0;
        engine::StartTask(UtilsExtend::Invoker<void>([&] { ++calls; }, sec));
        // The action runs inside StartTask, before any Step, but the task stays alive until the
        // next frame. A negative wait acts like zero.
        EXPECT_EQ(calls, 1) << sec;
        EXPECT_EQ(engine::RunningTaskCount(), before + 1) << sec;
        Step(1, 0.1);
        EXPECT_EQ(engine::RunningTaskCount(), before) << sec;
        EXPECT_EQ(calls, 1) << sec;
    }
}

TEST_F(TimeTasks, AwaitingAnInvokerResumesAfterTheCall) {
    StartPlayer();
    std::vector<std::string> order;
    // The closure is kept in a named variable because the coroutine reads its captures through it
    // after suspending; a temporary would be gone by then.
    auto parent = [&]() -> engine::Task {
        co_await UtilsExtend::Invoker<std::string>([&] { order.push_back("action"); return std::string("r"); }, 0.5f);
        order.push_back("parent");
    };
    engine::StartTask(parent());
    // 0.3 s is short of the 0.5 s wait; the next five frames bring it to 0.8 s.
    Step(3, 0.1);
    EXPECT_TRUE(order.empty());
    Step(5, 0.1);
    EXPECT_EQ(order, (std::vector<std::string>{"action", "parent"}));
}

TEST_F(TimeTasks, InvokerOfAGoneOwnerOrWithoutActionNeverCalls) {
    StartPlayer();
    engine::Node* node = engine::Node::Create("owner");
    Host* host = node->AddComponent<Host>();
    int calls = 0;
    // Starting the task on host ties it to that component. The node goes after 0.5 s, and the
    // further 2 s would have covered the rest of the wait.
    engine::StartTask(host, UtilsExtend::Invoker<void>([&] { ++calls; }, 1.f));
    Step(5, 0.1);
    engine::Destroy(node);
    Step(20, 0.1);
    EXPECT_EQ(calls, 0);

    const int before = engine::RunningTaskCount();
    // With a null action the task still has to end by itself.
    engine::StartTask(UtilsExtend::Invoker<int>(nullptr, 0.2f));
    Step(5, 0.1);
    EXPECT_EQ(engine::RunningTaskCount(), before);
}

TEST_F(TimeTasks, WaitForSecondsCompletesOnceAfterItsTime) {
    StartPlayer();
    engine::Node* form = engine::Node::Create("form");
    int done = 0;
    UtilsExtend::WaitForSeconds(form, 1.f).OnComplete([&] { ++done; });
    Step(5, 0.1);
    EXPECT_EQ(done, 0);
    Step(7, 0.1);
    EXPECT_EQ(done, 1);
    Step(20, 0.1);
    EXPECT_EQ(done, 1);
}

TEST_F(TimeTasks, WaitForSecondsEndsWithoutCompletingWhenItsOwnerGoes) {
    StartPlayer();
    engine::Node* form = engine::Node::Create("form");
    int done = 0;
    UtilsExtend::WaitForSeconds(form, 1.f).OnComplete([&] { ++done; });
    Step(2, 0.1);
    // Only 0.2 s of the wait has passed, so completion is still pending when the owner goes.
    engine::Destroy(form);
    Step(20, 0.1);
    EXPECT_EQ(done, 0);
}

}  // namespace
}  // namespace zorvan
