// A per-frame scratch list taken from ListPool, filled and handed back, beside a fresh
// std::vector each time: the pooled cycle allocates nothing once warm.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/AllocCounter.h"
#include "src/utils/UtilsExtendCollections.h"

namespace {

constexpr int Hits = 16;

template <typename Cycle>
void Run(benchmark::State& state, Cycle cycle) {
    for (int i = 0; i < 4; ++i) cycle();  // warm: the pool and its queue blocks exist
    zorvan::bench::AllocationScope allocations;
    for (auto _ : state) cycle();
    state.counters["allocs/cycle"] = static_cast<double>(allocations.Count()) / static_cast<double>(state.iterations());
}

void BM_ListPoolCycle(benchmark::State& state) {
    using Pool = zorvan::UtilsExtend::ListPool<int>;
    Run(state, [] {
        std::vector<int> hits = Pool::Get();
        for (int i = 0; i < Hits; ++i) hits.push_back(i);
        benchmark::DoNotOptimize(hits.data());
        Pool::Release(std::move(hits));
    });
}
BENCHMARK(BM_ListPoolCycle);

void BM_FreshVectorCycle(benchmark::State& state) {
    Run(state, [] {
        std::vector<int> hits;
        for (int i = 0; i < Hits; ++i) hits.push_back(i);
        benchmark::DoNotOptimize(hits.data());
    });
}
BENCHMARK(BM_FreshVectorCycle);

}  // namespace
