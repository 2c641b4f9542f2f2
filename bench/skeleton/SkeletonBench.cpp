// The per-frame work of the skeletal animation state (update, events, mixing, posing) for
// many skeletons, against the floor of sampling the same keys straight into the bones with
// no state at all. Each case reports nanoseconds per skeleton per frame (ns_per_skeleton)
// and heap allocations per frame once warm (allocs_per_frame).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "engine/skeleton/AnimationState.h"

namespace {

using namespace zorvan::engine;

constexpr int SkeletonCount = 1000;
constexpr int BoneCount = 8;
constexpr float Frame = 1.f / 60;

// Eight bones, two animations keying every bone, one with timed events.
std::shared_ptr<const SkeletonData> MakeData() {
    std::string bones, walk, run;
    for (int b = 0; b < BoneCount; ++b) {
        const std::string name = "\"b" + std::to_string(b) + "\"";
        bones += (b ? "," : "") + name;
        walk += (b ? "," : "") + name + ": [[0, 0], [0.25, 30], [0.5, -10], [1, 0]]";
        run += (b ? "," : "") + name + ": [[0, 10], [0.3, 60], [0.6, 10]]";
    }
    return SkeletonData::Parse("{\"bones\": [" + bones + "], \"animations\": [" +
                               "{\"name\": \"walk\", \"duration\": 1, \"events\": [{\"name\": \"step\", \"time\": 0.5}], "
                               "\"rotate\": {" + walk + "}}," +
                               "{\"name\": \"run\", \"duration\": 0.6, \"rotate\": {" + run + "}}]}");
}

struct Crowd {
    std::shared_ptr<const SkeletonData> data = MakeData();
    std::vector<std::unique_ptr<AnimationState>> states;
    std::vector<std::unique_ptr<Skeleton>> skeletons;
    Crowd() {
        for (int i = 0; i < SkeletonCount; ++i) {
            states.push_back(std::make_unique<AnimationState>(data));
            skeletons.push_back(std::make_unique<Skeleton>(data));
            states.back()->SetAnimation(0, "walk", true)->SetTrackTime(0.01f * static_cast<float>(i % 100));
            states.back()->SetAnimation(1, "run", true);
        }
    }
    void Step() {
        for (int i = 0; i < SkeletonCount; ++i) {
            states[static_cast<size_t>(i)]->Update(Frame);
            states[static_cast<size_t>(i)]->Apply(*skeletons[static_cast<size_t>(i)]);
        }
    }
};

template <typename F>
void Run(benchmark::State& state, F&& frame) {
    for (int i = 0; i < 120; ++i) frame(i);  // warm: pools filled, first mixes done
    zorvan::bench::AllocationScope allocations;
    int64_t frames = 0;
    for (auto _ : state) frame(static_cast<int>(frames++));
    state.counters["ns_per_skeleton"] = benchmark::Counter(
        static_cast<double>(frames) * SkeletonCount, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations.Count()) / static_cast<double>(frames);
}

void BM_StateLoops(benchmark::State& state) {
    Crowd crowd;
    Run(state, [&](int) { crowd.Step(); });
}
BENCHMARK(BM_StateLoops)->Unit(benchmark::kMicrosecond);

// Every skeleton switches animation every 20 frames, so entries mix, end and are recycled.
void BM_StateChurn(benchmark::State& state) {
    Crowd crowd;
    Run(state, [&](int frame) {
        if (frame % 20 == 0)
            for (auto& s : crowd.states) s->SetAnimation(0, frame % 40 == 0 ? "run" : "walk", true);
        crowd.Step();
    });
}
BENCHMARK(BM_StateChurn)->Unit(benchmark::kMicrosecond);

// The floor: the same two animations sampled into the bones directly, no tracks or events.
void BM_FloorSampleOnly(benchmark::State& state) {
    Crowd crowd;
    const SkeletalAnimation* walk = crowd.data->FindAnimation("walk");
    const SkeletalAnimation* run = crowd.data->FindAnimation("run");
    std::vector<float> times(SkeletonCount, 0.f);
    Run(state, [&](int) {
        for (int i = 0; i < SkeletonCount; ++i) {
            float& t = times[static_cast<size_t>(i)];
            t += Frame;
            Skeleton& sk = *crowd.skeletons[static_cast<size_t>(i)];
            for (int b = 0; b < BoneCount; ++b) {
                const float base = walk->Rotation(b, std::fmod(t, walk->Duration), 0);
                sk.SetBoneRotation(b, run->Rotation(b, std::fmod(t, run->Duration), base));
            }
        }
    });
}
BENCHMARK(BM_FloorSampleOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
