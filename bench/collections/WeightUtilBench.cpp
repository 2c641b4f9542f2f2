// One weighted pick over 10,000 weights, against std::discrete_distribution on the same weights;
// a warm pick allocates nothing.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "src/collections/WeightUtil.h"

namespace {

constexpr int Weights = 10000;

std::vector<int> MakeWeights() {
    std::mt19937 rng(9);
    std::vector<int> w(Weights);
    for (int& x : w) x = static_cast<int>(rng() % 100) + 1;
    return w;
}

void BM_WeightUtilGetOne(benchmark::State& state) {
    zorvan::WeightUtil<int> bag;
    std::vector<int> w = MakeWeights();
    for (int i = 0; i < Weights; ++i) bag.SetVal(i, w[static_cast<size_t>(i)]);
    bag.GetOne();  // sorts once and builds the running sums
    zorvan::bench::AllocationScope allocations;
    for (auto _ : state) benchmark::DoNotOptimize(bag.GetOne());
    state.counters["allocs/pick"] = static_cast<double>(allocations.Count()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WeightUtilGetOne);

void BM_DiscreteDistribution(benchmark::State& state) {
    std::vector<int> w = MakeWeights();
    std::discrete_distribution<int> pick(w.begin(), w.end());
    std::mt19937 rng(1);
    for (auto _ : state) benchmark::DoNotOptimize(pick(rng));
}
BENCHMARK(BM_DiscreteDistribution);

}  // namespace
