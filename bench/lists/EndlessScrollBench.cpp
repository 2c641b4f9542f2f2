// EndlessScroll over 100,000 items of varied heights, scrolled one viewport per frame: the
// whole engine frame (the list's update, the scroll view, the UI rebuilds) per iteration,
// with the heap allocations per frame once warm. Beside it, building the sizes and positions
// of the 100,000 items against a plain std::vector<float> prefix sum of the same sizes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <span>
#include <vector>

#include "bench/lists/ListScene.h"
#include "bench/support/AllocCounter.h"
#include "bench/support/Median.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "src/lists/EndlessScroll.h"

namespace {

using namespace zorvan;

constexpr int Items = 100000;
constexpr float ViewHeight = 800;

int Height(int i) { return 40 + (i * 37) % 80; }

void BM_EndlessScrollFrame(benchmark::State& state) {
    bench::ListScene scene(400, ViewHeight);
    auto* list = scene.scrollNode->AddComponent<EndlessScroll>();
    list->ItemTemplate = scene.item;
    list->OnHeight = Height;
    int filled = 0;
    list->OnFill = [&filled](int index, engine::Node*) { filled += index & 1; };
    scene.Frame();
    list->InitData(Items);
    const float end = scene.content->GetRect().height - ViewHeight;
    auto scrollOneView = [&] {
        engine::Vector2 p = scene.content->AnchoredPosition();
        p.y = p.y + ViewHeight > end ? 0 : p.y + ViewHeight;
        scene.content->SetAnchoredPosition(p);
        scene.scroll->SetVelocity({0, ViewHeight * 60});
        scene.Frame();
    };
    for (int i = 0; i < 100; ++i) scrollOneView();  // warm
    bench::AllocationScope allocations;
    for (auto _ : state) scrollOneView();
    state.counters["allocs/frame"] =
        static_cast<double>(allocations.Count()) / static_cast<double>(state.iterations());
    state.counters["pool"] = list->PoolSize();
    benchmark::DoNotOptimize(filled);
}
BENCHMARK(BM_EndlessScrollFrame)->Iterations(1000)->Unit(benchmark::kMicrosecond);

// A finger held on the list and moved every frame: input, raycast, drag delivery, the scroll
// view following it and the list re-filling, with the allocations per frame once warm.
void BM_EndlessScrollDragFrame(benchmark::State& state) {
    bench::ListScene scene(400, ViewHeight);
    engine::Node::Create("EventSystem")->AddComponent<engine::EventSystem>();
    scene.scrollNode->AddComponent<engine::Image>();
    auto* list = scene.scrollNode->AddComponent<EndlessScroll>();
    list->ItemTemplate = scene.item;
    list->OnHeight = Height;
    scene.Frame();
    list->InitData(Items);
    engine::Touch touch{0, {200, 100}, {}, engine::TouchPhase::Began};
    engine::Input::SetTouches({&touch, 1});
    scene.Frame();
    touch.phase = engine::TouchPhase::Moved;
    float step = 7;
    auto dragOn = [&] {
        // Up and down within the viewport, so the drag never ends.
        if (touch.position.y > 700 || touch.position.y < 100) step = -step;
        touch.position.y += step;
        touch.deltaPosition = {0, step};
        engine::Input::SetTouches({&touch, 1});
        scene.Frame();
    };
    for (int i = 0; i < 200; ++i) dragOn();
    bench::AllocationScope allocations;
    for (auto _ : state) dragOn();
    state.counters["allocs/frame"] =
        static_cast<double>(allocations.Count()) / static_cast<double>(state.iterations());
    state.counters["dragging"] = scene.scroll->Dragging() ? 1 : 0;
}
BENCHMARK(BM_EndlessScrollDragFrame)->Unit(benchmark::kMicrosecond);

// The sizes as a game holds them, looked up by the size callbacks below.
const std::vector<int>& Sizes() {
    static const std::vector<int> sizes = [] {
        std::vector<int> s(Items);
        for (int i = 0; i < Items; ++i) s[static_cast<size_t>(i)] = Height(i);
        return s;
    }();
    return sizes;
}

// A size callback reading them, as a game's would.
std::function<int(int)> StoredHeight() {
    return [sizes = Sizes().data()](int i) { return sizes[i]; };
}

void BM_EndlessScrollPositions(benchmark::State& state) {
    bench::ListScene scene(400, ViewHeight);
    auto* list = scene.scrollNode->AddComponent<EndlessScroll>();
    list->OnHeight = StoredHeight();
    list->ItemSpacing = 2;
    list->TopPadding = 10;
    for (auto _ : state) benchmark::DoNotOptimize(list->CalcSizesPositions(Items));
    // Sizes and positions: one int and one float per item.
    state.counters["bytes/item"] = static_cast<double>(sizeof(int) + sizeof(float));
    state.SetItemsProcessed(state.iterations() * Items);
}
BENCHMARK(BM_EndlessScrollPositions)->Unit(benchmark::kMicrosecond);

// The same sizes given in bulk, one call per rebuild instead of one per item.
void BM_EndlessScrollPositionsInBulk(benchmark::State& state) {
    bench::ListScene scene(400, ViewHeight);
    auto* list = scene.scrollNode->AddComponent<EndlessScroll>();
    list->OnSizes = [](int first, std::span<int> out) {
        std::copy_n(Sizes().begin() + first, out.size(), out.begin());
    };
    list->ItemSpacing = 2;
    list->TopPadding = 10;
    for (auto _ : state) benchmark::DoNotOptimize(list->CalcSizesPositions(Items));
    state.counters["bytes/item"] = static_cast<double>(sizeof(int) + sizeof(float));
    state.SetItemsProcessed(state.iterations() * Items);
}
BENCHMARK(BM_EndlessScrollPositionsInBulk)->Unit(benchmark::kMicrosecond);

void BM_VectorPrefixSum(benchmark::State& state) {
    const std::vector<int>& sizes = Sizes();
    std::vector<float> positions(Items);
    for (auto _ : state) {
        long long at = 10;
        for (int i = 0; i < Items; ++i) {
            positions[static_cast<size_t>(i)] = -static_cast<float>(at);
            at += sizes[static_cast<size_t>(i)] + 2;
        }
        benchmark::DoNotOptimize(positions.data());
    }
    state.counters["bytes/item"] = static_cast<double>(sizeof(float));
    state.SetItemsProcessed(state.iterations() * Items);
}
BENCHMARK(BM_VectorPrefixSum)->Unit(benchmark::kMicrosecond);

// The same prefix sum asking the same kind of size callback per item, as the list must: the
// part of the list's time that is the callback, not the list.
void BM_VectorPrefixSumFromCallback(benchmark::State& state) {
    const std::function<int(int)> size = StoredHeight();
    std::vector<int> sizes(Items);
    std::vector<float> positions(Items);
    for (auto _ : state) {
        long long at = 10;
        for (int i = 0; i < Items; ++i) {
            const int s = size(i);
            sizes[static_cast<size_t>(i)] = s;
            positions[static_cast<size_t>(i)] = -static_cast<float>(at);
            at += s + 2;
        }
        benchmark::DoNotOptimize(positions.data());
    }
    state.counters["bytes/item"] = static_cast<double>(sizeof(int) + sizeof(float));
    state.SetItemsProcessed(state.iterations() * Items);
}
BENCHMARK(BM_VectorPrefixSumFromCallback)->Unit(benchmark::kMicrosecond);

// The list's positions beside the plain prefix sum, pass for pass and taking turns, so a slow
// phase of a shared machine falls on both: medians of each, and the cost ratios.
void BM_EndlessScrollPositionsVsPrefixSum(benchmark::State& state) {
    bench::ListScene scene(400, ViewHeight);
    auto* perItem = scene.scrollNode->AddComponent<EndlessScroll>();
    perItem->OnHeight = StoredHeight();
    auto* bulk = scene.scrollNode->AddComponent<EndlessScroll>();
    bulk->OnSizes = [](int first, std::span<int> out) {
        std::copy_n(Sizes().begin() + first, out.size(), out.begin());
    };
    for (EndlessScroll* list : {perItem, bulk}) {
        list->ItemSpacing = 2;
        list->TopPadding = 10;
    }
    const std::vector<int>& sizes = Sizes();
    std::vector<float> positions(Items);
    const auto timed = [](auto&& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    };
    const auto plain = [&] {
        long long at = 10;
        for (int i = 0; i < Items; ++i) {
            positions[static_cast<size_t>(i)] = -static_cast<float>(at);
            at += sizes[static_cast<size_t>(i)] + 2;
        }
        benchmark::DoNotOptimize(positions.data());
    };
    const auto list = [](EndlessScroll* l) { return [l] { benchmark::DoNotOptimize(l->CalcSizesPositions(Items)); }; };
    std::vector<double> plainUs, perItemUs, bulkUs;
    int turn = 0;
    for (auto _ : state) {
        // Each of the three orders in turn.
        for (int k = 0; k < 3; ++k) switch ((turn + k) % 3) {
                case 0: plainUs.push_back(timed(plain)); break;
                case 1: perItemUs.push_back(timed(list(perItem))); break;
                default: bulkUs.push_back(timed(list(bulk))); break;
            }
        ++turn;
    }
    const double p = bench::Median(plainUs);
    state.counters["prefix_sum_us"] = p;
    state.counters["per_item_us"] = bench::Median(perItemUs);
    state.counters["bulk_us"] = bench::Median(bulkUs);
    state.counters["per_item_over_prefix_sum"] = bench::Median(perItemUs) / p;
    state.counters["bulk_over_prefix_sum"] = bench::Median(bulkUs) / p;
}
BENCHMARK(BM_EndlessScrollPositionsVsPrefixSum)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
