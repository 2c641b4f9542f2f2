// Cost of one eased progress: every curve over a sweep of normalized times.
#include <benchmark/benchmark.h>

#include <array>

#include "src/tween/UIEase.h"

namespace {

void BM_UIEaseEvaluate(benchmark::State& state) {
    std::array<float, 256> times{};
    for (size_t i = 0; i < times.size(); ++i) times[i] = (static_cast<float>(i) + 0.5f) / times.size();
    for (auto _ : state) {
        for (int e = 0; e < zorvan::UIEaseCount; ++e)
            for (float t : times) benchmark::DoNotOptimize(zorvan::UIEaseUtility::Evaluate(zorvan::UIEase(e), t));
    }
    state.SetItemsProcessed(state.iterations() * zorvan::UIEaseCount * int64_t(times.size()));
}
BENCHMARK(BM_UIEaseEvaluate);

// One curve at a time, to show where the cost sits.
void BM_UIEaseEvaluatePerCurve(benchmark::State& state) {
    auto ease = zorvan::UIEase(state.range(0));
    std::array<float, 256> times{};
    for (size_t i = 0; i < times.size(); ++i) times[i] = (static_cast<float>(i) + 0.5f) / times.size();
    for (auto _ : state)
        for (float t : times) benchmark::DoNotOptimize(zorvan::UIEaseUtility::Evaluate(ease, t));
    state.SetItemsProcessed(state.iterations() * int64_t(times.size()));
}
BENCHMARK(BM_UIEaseEvaluatePerCurve)->DenseRange(0, zorvan::UIEaseCount - 1);

}  // namespace

BENCHMARK_MAIN();
