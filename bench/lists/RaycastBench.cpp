// Raycast-all over 2,000 graphics on an overlay canvas (40 rows of 50 images each, rows as
// parents): nanoseconds per query at points spread over the screen, and allocations per
// query with a reused result list.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/lists/ListScene.h"
#include "bench/support/AllocCounter.h"
#include "engine/ui/Image.h"
#include "engine/ui/UIRaycaster.h"

namespace {

using namespace zorvan;

void BM_RaycastAll2000(benchmark::State& state) {
    // Used for its player and clock; its own small list plays no part in the grid below.
    bench::ListScene scene(10, 10);
    engine::Node* root = engine::Node::Create("Grid");
    root->AddComponent<engine::RectTransform>();
    root->AddComponent<engine::Canvas>();
    for (int row = 0; row < 40; ++row) {
        // Rows are 48 apart and cells 21.6, so 40 rows of 50 cells span 1080 by 1920. Cells of 21
        // by 47 leave narrow gaps between them. The row nodes get no Image, so the grid's graphics
        // are the 2,000 cells.
        engine::Node* r = bench::ListScene::Rect("row", root, 1080, 48, {0, 0}, {0, 0}, {0, 0});
        r->GetComponent<engine::RectTransform>()->SetAnchoredPosition({0, row * 48.f});
        for (int col = 0; col < 50; ++col) {
            engine::Node* cell = bench::ListScene::Rect("cell", r, 21, 47, {0, 0}, {0, 0}, {0, 0});
            cell->GetComponent<engine::RectTransform>()->SetAnchoredPosition({col * 21.6f, 0});
            cell->AddComponent<engine::Image>();
        }
    }
    // The queries run no further frame and move nothing, so they all work on the scene as this
    // frame left it.
    scene.Frame();
    std::vector<engine::RaycastResult> results;
    int i = 0;
    size_t hits = 0;
    auto query = [&] {
        const engine::Vector2 at{static_cast<float>((i * 7919) % 1080), static_cast<float>((i * 104729) % 1920)};
        ++i;
        engine::UIRaycaster::RaycastAll(at, results);
        hits += results.size();
    };
    // Lets the shared result list grow before allocations are counted.
    for (int w = 0; w < 100; ++w) query();
    bench::AllocationScope allocations;
    for (auto _ : state) query();
    state.counters["allocs/query"] = static_cast<double>(allocations.Count()) / static_cast<double>(state.iterations());
    // The hits also include those of the 100 warm-up queries, hence the added 100.
    state.counters["hits/query"] = static_cast<double>(hits) / static_cast<double>(state.iterations() + 100);
}
BENCHMARK(BM_RaycastAll2000)->Unit(benchmark::kNanosecond);

}  // namespace
