// The floor for the frame loop: virtual calls over heap objects and bare coroutine resumes.
#include <benchmark/benchmark.h>

#include <coroutine>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/frame_loop/FrameLoopSizes.h"
#include "bench/support/AllocCounter.h"

using namespace zorvan::bench;

namespace {

struct Base {
    virtual ~Base() = default;
    virtual void Update() = 0;
};
// Sized like the engine's component so both loops walk the same amount of memory; the
// difference is the engine's own overhead, not the cache footprint of a bigger object.
struct Impl final : Base {
    char state[ComponentSize - 2 * sizeof(void*)] = {};
    uint64_t ticks = 0;
    void Update() override { ++ticks; }
};
static_assert(sizeof(Impl) == ComponentSize);

struct Bare {
    struct promise_type {
        Bare get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}
    };
    std::coroutine_handle<promise_type> handle;
};

Bare BareLoop() {
    while (true) co_await std::suspend_always{};
}

void Floor(benchmark::State& state) {
    std::vector<std::unique_ptr<Base>> objects;
    for (int i = 0; i < state.range(0); ++i) objects.push_back(std::make_unique<Impl>());
    std::vector<std::coroutine_handle<Bare::promise_type>> coroutines;
    for (int i = 0; i < state.range(1); ++i) coroutines.push_back(BareLoop().handle);
    zorvan::bench::AllocationScope allocs;
    for (auto _ : state) {
        for (auto& o : objects) o->Update();
        for (auto h : coroutines) h.resume();
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocs.Count()) / static_cast<double>(state.iterations());
    for (auto h : coroutines) h.destroy();
}
BENCHMARK(Floor)->Args({Components, Tasks})->Args({Components, 0})->Args({0, Tasks})->Unit(benchmark::kMicrosecond);

}  // namespace
