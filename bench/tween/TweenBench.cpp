// The per-frame step of the UI tween runtime against tweeny stepping the same number of
// float tweens with the same curves, plus churn and sequence restarts. Each case reports
// nanoseconds per tween per frame (ns_per_tween) and heap allocations per frame once warm
// (allocs_per_frame, counted by the replaced global operator new).
#include <benchmark/benchmark.h>
#include <tweeny/tweeny.h>

#include <memory>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Player.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "src/tween/UIAnimationExtensions.h"
#include "src/tween/UIAnimationManager.h"
#include "src/tween/UISequence.h"
#include "src/tween/lite/TweenExtensions.h"

namespace {

using namespace zorvan;
using engine::Node;
using engine::RectTransform;

constexpr int TweenCount = 10000;
constexpr float Frame = 1.f / 60;
constexpr float Long = 1e6f;  // seconds: every tween keeps running through the whole run

// An engine with a canvas of UI nodes, each with an image and a group alpha.
struct Scene {
    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    engine::Player player{clock};
    std::vector<RectTransform*> rects;
    std::vector<engine::Image*> images;
    std::vector<engine::CanvasGroup*> groups;
    std::vector<float> sink = std::vector<float>(TweenCount);

    explicit Scene(int count) {
        player.Start();
        Node* canvas = Node::Create("Canvas");
        canvas->AddComponent<RectTransform>()->SetSizeDelta({1080, 1920});
        for (int i = 0; i < count; ++i) {
            Node* n = Node::Create("item", canvas);
            rects.push_back(n->AddComponent<RectTransform>());
            images.push_back(n->AddComponent<engine::Image>());
            groups.push_back(n->AddComponent<engine::CanvasGroup>());
        }
        UIAnimationManager::Prewarm(count, 128);
    }
    static void Step() { UIAnimationManager::Instance()->TickAll(Frame, Frame); }
};

enum Kind { AnchoredMove, ScaleKind, FadeKind, ColourKind, FillKind, ValueKind, KindCount };

UIAnimationHandle Start(Scene& s, int i, Kind kind) {
    switch (kind) {
        case AnchoredMove:
            return ZorvanTweenLite::TweenExtensions::TweenAnchorPos(s.rects[i], {300, -200}, Long)
                .SetEase(ZorvanTweenLite::Ease::OutQuad)
                .Handle();
        case ScaleKind:
            return UIAnimationExtensions::UIScaleTo(s.rects[i]->GetNode(), 2.f, Long).SetEase(UIEase::BackOut);
        case FadeKind: return UIAnimationExtensions::UIFadeTo(s.groups[i], 0.f, Long);
        case ColourKind:
            return UIAnimationExtensions::UIColorTo(s.images[i], {1, 0, 0, 1}, Long).SetEase(UIEase::InOutCubic);
        case FillKind: return UIAnimationExtensions::UIFillTo(s.images[i], 0.f, Long).SetEase(UIEase::InOutSine);
        default: {
            float* out = &s.sink[i];
            return UIAnimationExtensions::UIValueTo(0, 1, Long, [out](float v) { *out = v; }).SetEase(UIEase::InOutQuad);
        }
    }
}

void Report(benchmark::State& state, int64_t tweensPerFrame, uint64_t allocations) {
    state.counters["ns_per_tween"] = benchmark::Counter(static_cast<double>(state.iterations() * tweensPerFrame),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * tweensPerFrame);
}

// Warm-up frames run before counting, so pools and map nodes are in place.
template <typename F>
void Run(benchmark::State& state, int64_t tweensPerFrame, F&& frame) {
    for (int i = 0; i < 10; ++i) frame();
    const bench::AllocationScope allocations;
    for (auto _ : state) frame();
    Report(state, tweensPerFrame, allocations.Count());
}

// 100 tweens stay in the caches: the difference to 10,000 is memory traffic.
void BM_RuntimeStep_AnchoredMove(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    Scene s(count);
    for (int i = 0; i < count; ++i) Start(s, i, AnchoredMove);
    Run(state, count, [] { Scene::Step(); });
}
BENCHMARK(BM_RuntimeStep_AnchoredMove)->Arg(100)->Arg(TweenCount)->Unit(benchmark::kMicrosecond);

void BM_RuntimeStep_LocalMove(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    Scene s(count);
    for (int i = 0; i < count; ++i)
        UIAnimationExtensions::UILocalMoveTo(s.rects[i]->GetNode(), {300, -200, 0}, Long).SetEase(UIEase::OutQuad);
    Run(state, count, [] { Scene::Step(); });
}
BENCHMARK(BM_RuntimeStep_LocalMove)->Arg(100)->Arg(TweenCount)->Unit(benchmark::kMicrosecond);

void BM_RuntimeStep_Mixed(benchmark::State& state) {
    Scene s(TweenCount);
    for (int i = 0; i < TweenCount; ++i) Start(s, i, Kind(i % KindCount));
    Run(state, TweenCount, [] { Scene::Step(); });
}
BENCHMARK(BM_RuntimeStep_Mixed)->Unit(benchmark::kMicrosecond);

// The peer: tweeny stepping float tweens, one curve, or the mixed case's curves in turn.
template <typename... Easings>
void TweenyStep(benchmark::State& state, Easings... easings) {
    std::vector<tweeny::tween<float>> tweens;
    tweens.reserve(TweenCount);
    auto add = [&](auto easing) {
        tweens.push_back(tweeny::from(0.f).to(1.f).during(1000000000).via(easing));
    };
    for (int i = 0; static_cast<int>(tweens.size()) < TweenCount; ++i) (add(easings), ...);
    tweens.resize(TweenCount);
    Run(state, TweenCount, [&] {
        for (auto& t : tweens) benchmark::DoNotOptimize(t.step(16));
    });
}

void BM_Tweeny_OutQuad(benchmark::State& state) { TweenyStep(state, tweeny::easing::quadraticOut); }
BENCHMARK(BM_Tweeny_OutQuad)->Unit(benchmark::kMicrosecond);

void BM_Tweeny_Mixed(benchmark::State& state) {
    TweenyStep(state, tweeny::easing::quadraticOut, tweeny::easing::backOut, tweeny::easing::linear,
               tweeny::easing::cubicInOut, tweeny::easing::sinusoidalInOut, tweeny::easing::quadraticInOut);
}
BENCHMARK(BM_Tweeny_Mixed)->Unit(benchmark::kMicrosecond);

// 1,000 tweens killed and 1,000 started every frame over a standing set of 1,000.
void BM_Churn(benchmark::State& state) {
    constexpr int PerFrame = 1000;
    Scene s(2 * PerFrame);
    std::vector<UIAnimationHandle> live(PerFrame);
    int frameIndex = 0;
    auto frame = [&] {
        const int base = (frameIndex++ % 2) * PerFrame;  // alternate halves so targets differ
        for (int i = 0; i < PerFrame; ++i) {
            live[i].Kill();
            live[i] = Start(s, base + i, Kind(i % KindCount));
        }
        Scene::Step();
    };
    Run(state, PerFrame, frame);
}
BENCHMARK(BM_Churn)->Unit(benchmark::kMicrosecond);

// 100 sequences of 5 tweens each killed and built again every frame.
void BM_SequenceRestart(benchmark::State& state) {
    constexpr int Sequences = 100, Items = 5;
    Scene s(Sequences * Items);
    std::vector<std::shared_ptr<UISequence>> sequences(Sequences);
    auto frame = [&] {
        for (int q = 0; q < Sequences; ++q) {
            if (sequences[q]) sequences[q]->Kill();
            sequences[q] = UISequence::Create();
            for (int k = 0; k < Items; ++k) sequences[q]->Append(Start(s, q * Items + k, Kind(k)));
            sequences[q]->Play();
        }
        Scene::Step();
    };
    Run(state, Sequences * Items, frame);
}
BENCHMARK(BM_SequenceRestart)->Unit(benchmark::kMicrosecond);

}  // namespace
