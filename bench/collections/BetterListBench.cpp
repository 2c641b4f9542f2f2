// One cycle per list: add 1,000 items, remove 100 from the end, clear, release the storage.
// BetterList hands its arrays to the pool and takes them back; std::vector goes through the
// allocator every time. allocs/cycle is counted once both are warm.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/AllocCounter.h"
#include "src/collections/BetterList.h"

namespace {

constexpr int Lists = 64;
constexpr int Items = 1000;
constexpr int Removed = 100;

void CycleBetterList(std::vector<zorvan::BetterList<int>>& lists) {
    for (auto& list : lists) {
        for (int i = 0; i < Items; ++i) list.Add(i);
        for (int i = 0; i < Removed; ++i) list.RemoveAt(list.Size() - 1);
        benchmark::DoNotOptimize(list[0]);
        list.Clear();
        list.Release();
    }
}

void CycleVector(std::vector<std::vector<int>>& lists) {
    for (auto& list : lists) {
        for (int i = 0; i < Items; ++i) list.push_back(i);
        for (int i = 0; i < Removed; ++i) list.pop_back();
        benchmark::DoNotOptimize(list[0]);
        list.clear();
        list.shrink_to_fit();
    }
}

template <typename ListSet, typename Cycle>
void Run(benchmark::State& state, ListSet& lists, Cycle cycle) {
    cycle(lists);  // warm: the pool now holds every size class a cycle needs
    zorvan::bench::AllocationScope allocations;
    for (auto _ : state) cycle(lists);
    state.counters["allocs/cycle"] =
        static_cast<double>(allocations.Count()) / (static_cast<double>(state.iterations()) * Lists);
    state.SetItemsProcessed(state.iterations() * Lists * Items);
}

void BM_BetterListCycle(benchmark::State& state) {
    std::vector<zorvan::BetterList<int>> lists(Lists);
    Run(state, lists, CycleBetterList);
}
BENCHMARK(BM_BetterListCycle);

void BM_VectorCycle(benchmark::State& state) {
    std::vector<std::vector<int>> lists(Lists);
    Run(state, lists, CycleVector);
}
BENCHMARK(BM_VectorCycle);

}  // namespace

BENCHMARK_MAIN();
