/*
 * Supplies the frame's work: components that bump a counter in Update, and tasks that loop on
 * NextFrame and never finish by themselves.
 */
#include "bench/frame_loop/logic/Tickers.h"

#include <cstdint>

#include "bench/frame_loop/FrameLoopSizes.h"
#include "engine/core/Node.h"
#include "engine/tasks/Task.h"

namespace zorvan::bench {
namespace {

// Counts into itself, as the floor's objects do.
struct Ticker : engine::Component {
    uint64_t ticks = 0;
    void Update() override { ++ticks; }
};
// Stops the build if the component's size drifts from the floor's objects.
static_assert(sizeof(Ticker) == ComponentSize);

engine::Task Waiter() {
    while (true) co_await engine::NextFrame();
}

}  // namespace

void StartWaiters(int count) {
    for (int i = 0; i < count; ++i) engine::StartTask(Waiter());
}

void AddTickers(engine::Node* node, int count) {
    for (int i = 0; i < count; ++i) node->AddComponent<Ticker>();
}

}  // namespace zorvan::bench
