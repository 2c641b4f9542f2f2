// One engine frame over 10,000 updating components and 1,000 tasks waiting a frame; its
// floor (FloorBench.cpp) runs in the same binary.
#include <benchmark/benchmark.h>

#include <coroutine>
#include <memory>
#include <vector>

#include "bench/frame_loop/FrameLoopSizes.h"
#include "bench/frame_loop/logic/Tickers.h"
#include "bench/support/AllocCounter.h"
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Player.h"
#include "engine/tasks/Task.h"

using namespace zorvan::engine;

namespace {


// The clock is manual, so simulated time moves 1/60 s per frame however long the frame really
// takes.
void EngineFrame(benchmark::State& state) {
    auto clock = std::make_shared<ManualClock>();
    Player player(clock);
    player.Start();
    // Components are added 100 to a node, so 10,000 of them make 100 nodes; a count below 100
    // divides to zero and adds nothing.
    for (int n = 0; n < state.range(0) / 100; ++n) {
        zorvan::bench::AddTickers(Node::Create("n"), 100);
    }
    zorvan::bench::StartWaiters(static_cast<int>(state.range(1)));
    // These three frames run before the allocation scope opens, so what they allocate stays out of
    // allocs_per_frame.
    for (int warm = 0; warm < 3; ++warm) {
        clock->Advance(1.0 / 60);
        player.Frame();
    }
    zorvan::bench::AllocationScope allocs;
    for (auto _ : state) {
        clock->Advance(1.0 / 60);
        player.Frame();
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocs.Count()) / static_cast<double>(state.iterations());
}
// Components alone and tasks alone split the full frame's cost; the empty case shows what Frame
// costs with neither.
BENCHMARK(EngineFrame)->Args({zorvan::bench::Components, zorvan::bench::Tasks})->Args({zorvan::bench::Components, 0})->Args({0, zorvan::bench::Tasks})->Args({0, 0})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
