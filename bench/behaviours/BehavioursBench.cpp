// Per-frame cost of the behaviours that run in numbers: sprite frame animation on 1,000
// objects and the task helper's pass over 10,000 scheduled tasks, each beside the engine
// frame over as many plain updating components (the frame loop's floor); and one IK solve.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/frame_loop/logic/Tickers.h"
#include "bench/support/AllocCounter.h"
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/render2d/Camera.h"
#include "src/behaviours/AIBoundedIkSolver.h"
#include "src/behaviours/MirAnimation.h"
#include "src/behaviours/TaskHelper.h"

using namespace zorvan;
using namespace zorvan::engine;

namespace {

constexpr double FrameSeconds = 1.0 / 60;

// Runs the timed frames and reports time per item and allocations per frame.
void RunFrames(benchmark::State& state, Player& player, ManualClock& clock, double items) {
    for (int warm = 0; warm < 10; ++warm) {
        clock.Advance(FrameSeconds);
        player.Frame();
    }
    bench::AllocationScope allocs;
    for (auto _ : state) {
        clock.Advance(FrameSeconds);
        player.Frame();
    }
    state.counters["allocs_per_frame"] = static_cast<double>(allocs.Count()) / static_cast<double>(state.iterations());
    state.counters["per_item"] =
        benchmark::Counter(items, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The floor: an engine frame over n components whose Update only counts.
void FrameLoopFloor(benchmark::State& state) {
    auto clock = std::make_shared<ManualClock>();
    Player player(clock);
    player.Start();
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n / 100; ++i) bench::AddTickers(Node::Create("n"), 100);
    RunFrames(state, player, *clock, n);
}
BENCHMARK(FrameLoopFloor)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// 1,000 characters, each stepping an 8-frame key with placements every fixed step; with a
// main camera (second argument 1) the frame includes its visibility test of their renderers.
void MirAnimationFrame(benchmark::State& state) {
    auto clock = std::make_shared<ManualClock>();
    Player player(clock);
    player.Start();
    if (state.range(1) != 0) {
        Node* cameraNode = Node::Create("Main Camera");
        cameraNode->SetTag(Camera::MainCameraTag);
        cameraNode->SetPosition({0, 0, -10});
        cameraNode->AddComponent<Camera>();
    }
    Time::SetFixedDeltaTime(static_cast<float>(FrameSeconds));
    Texture2D texture(8 * 32, 32);
    std::vector<std::shared_ptr<Sprite>> owned;
    std::vector<Sprite*> frames;
    MirAnimation::Placement placement;
    for (int i = 0; i < 8; ++i) {
        owned.push_back(Sprite::Create(&texture, {32.f * static_cast<float>(i), 0, 32, 32}, {0.5f, 0.5f}));
        owned.back()->SetName("walk_" + std::to_string(i));
        frames.push_back(owned.back().get());
        placement[owned.back()->Name()] = {static_cast<float>(i), -static_cast<float>(i)};
    }
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        Node* role = Node::Create("role");
        Node* body = Node::Create("body", role);
        body->AddComponent<SpriteRenderer>();
        auto* anim = body->AddComponent<MirAnimation>();
        anim->SetFrames("walk", frames).SetPlacement(&placement).Play(0.f, "walk");
    }
    RunFrames(state, player, *clock, n);
}
BENCHMARK(MirAnimationFrame)->Args({1000, 0})->Args({1000, 1})->Unit(benchmark::kMicrosecond);

// 10,000 repeating tasks with gaps of 1 to 8 frames: about a third fall due in any frame.
void TaskHelperFrame(benchmark::State& state) {
    auto clock = std::make_shared<ManualClock>();
    Player player(clock);
    player.Start();
    Node::Create("TaskHelper")->AddComponent<TaskHelper>();
    const int n = static_cast<int>(state.range(0));
    uint64_t fired = 0;
    for (int i = 0; i < n; ++i)
        TaskHelper::NewRoundTask(static_cast<int64_t>(17 * (1 + i % 8)), [&fired](GameTaskCell&) { ++fired; });
    RunFrames(state, player, *clock, n);
    state.counters["fired_per_frame"] =
        benchmark::Counter(static_cast<double>(fired), benchmark::Counter::kAvgIterations);
}
BENCHMARK(TaskHelperFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A bent two-bone arm reaching alternately for two targets.
void SolveTwoBone(benchmark::State& state) {
    auto clock = std::make_shared<ManualClock>();
    Player player(clock);
    player.Start();
    Node* root = Node::Create("shoulder");
    Node* mid = Node::Create("elbow", root);
    mid->SetLocalPosition({0.7f, 0.7f, 0});
    Node* tip = Node::Create("hand", mid);
    tip->SetLocalPosition({0.7f, -0.7f, 0});
    const Vector3 targets[2] = {{1.2f, 0.5f, 0.3f}, {0.4f, 1.1f, -0.2f}};
    Vector3 solved;
    int i = 0;
    bench::AllocationScope allocs;
    for (auto _ : state) {
        bool ok = McpBridge::AIBoundedIkSolver::SolveTwoBoneInPlace(root, mid, tip, targets[i ^= 1], 1, 1, 0, solved);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(solved);
    }
    state.counters["allocs"] = static_cast<double>(allocs.Count());
}
BENCHMARK(SolveTwoBone);

}  // namespace

BENCHMARK_MAIN();
