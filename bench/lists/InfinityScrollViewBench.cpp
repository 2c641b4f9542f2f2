// InfinityScrollView across 50,000 items: each iteration jumps far (alternating halves of
// the list) and lets the scroll handler notice it; one window repair per jump.
#include <benchmark/benchmark.h>

#include "bench/lists/ListScene.h"
#include "bench/support/AllocCounter.h"
#include "src/lists/InfinityScrollView.h"

namespace {

using namespace zorvan;

void BM_InfinityScrollViewJump(benchmark::State& state) {
    bench::ListScene scene(400, 800);
    auto* list = scene.scrollNode->AddComponent<InfinityScrollView>();
    list->ItemTemplate = scene.item;
    int filled = 0;
    list->OnFill = [&filled](engine::Node*, int index) { filled += index & 1; };
    scene.Frame();
    list->Setup(50000);
    int repairs = 0;
    int jump = 0;
    auto jumpFar = [&] {
        const int n = jump++;
        // Even calls scroll to about 37000 item sizes and odd calls to about 4100, so two jumps in
        // a row are far apart. The n % 97 term shifts the target: calls 0, 1 and 2 use 37000, 4101
        // and 37002.
        const float to = static_cast<float>((n % 2 == 0 ? 37000 : 4100) + n % 97) * list->itemSize();
        scene.content->SetAnchoredPosition({0, to});
        const int before = filled;
        list->OnScrollChange({});
        // OnFill adds 1 for odd indices only, and a run of N consecutive indices holds at least N
        // / 2 odd ones. A full refill of 11 items adds 5 or 6, which reaches 11 / 2 = 5.
        repairs += filled - before >= list->itemGenerate / 2 ? 1 : 0;
    };
    for (int i = 0; i < 10; ++i) jumpFar();
    // Drops the warm-up repairs, since the counter is divided by the timed iterations alone.
    repairs = 0;
    bench::AllocationScope allocations;
    for (auto _ : state) jumpFar();
    state.counters["repairs/jump"] = static_cast<double>(repairs) / static_cast<double>(state.iterations());
    state.counters["allocs/jump"] = static_cast<double>(allocations.Count()) / static_cast<double>(state.iterations());
    state.counters["pool"] = list->itemGenerate;
}
BENCHMARK(BM_InfinityScrollViewJump)->Unit(benchmark::kMicrosecond);

}  // namespace
