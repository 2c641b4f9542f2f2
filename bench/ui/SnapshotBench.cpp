// One snapshot frame of a 1080x1920 canvas: 200 images (plain, sprites, fills, some
// translucent) and optionally 2,000 glyphs in 20 labels of the built-in font (wrapped lines of
// Chinese and Latin, drawn from the font's glyph atlas), drawn by the UI raster. The labels are
// laid out once before timing, as on a still screen. Beside it in the same run: clearing the
// frame (the floor any raster pays) and writing it as PNG (what a snapshot adds). Times are
// milliseconds per frame; also heap allocations per frame once warm.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/support/AllocCounter.h"
#include "engine/core/Clock.h"
#include "engine/core/Node.h"
#include "engine/core/Player.h"
#include "engine/render2d/Sprite.h"
#include "engine/render2d/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/PngFile.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRaster.h"

namespace {

using namespace zorvan::engine;

constexpr int Width = 1080, Height = 1920;
constexpr int ImageCount = 200;
constexpr int GlyphsPerLabel = 100;

// A label's text: mostly ideographs with some Latin, no spaces, so every character is a glyph.
std::string LabelText(int label) {
    static const char* const glyphs[] = {"界", "面", "快", "照", "文", "字", "Z", "o", "r",  "v",  "a",  "n",
                                         "图", "片", "列", "表", "进", "度", "O", "K", "按", "钮", "下", "拉"};
    std::string text;
    for (int i = 0; i < GlyphsPerLabel; ++i) text += glyphs[(label * 7 + i * 5) % 24];
    return text;
}

struct Frame {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Player player{clock};
    Texture2D sheet{256, 256, "sheet"};
    std::shared_ptr<Sprite> sprite;
    Canvas* canvas = nullptr;
    std::vector<Text*> labels;
    size_t quads = 0;  // glyph quads the labels drew

    explicit Frame(int glyphs) {
        Screen::SetResolution(Width, Height);
        player.Start();
        std::mt19937 random(12);
        for (auto& b : sheet.MutableData()) b = static_cast<uint8_t>(random());
        sprite = Sprite::Create(&sheet, Rect(0, 0, 128, 128), {0.5f, 0.5f});

        Node* root = Node::Create("Canvas");
        root->AddComponent<RectTransform>();
        canvas = root->AddComponent<Canvas>();
        std::uniform_real_distribution<float> unit(0, 1);
        for (int i = 0; i < ImageCount; ++i) {
            Node* n = Node::Create("image", root);
            auto* rt = n->AddComponent<RectTransform>();
            rt->SetSizeDelta({60 + 240 * unit(random), 60 + 240 * unit(random)});
            rt->SetAnchoredPosition({(unit(random) - 0.5f) * Width, (unit(random) - 0.5f) * Height});
            auto* image = n->AddComponent<Image>();
            image->SetColor({unit(random), unit(random), unit(random), i % 4 == 0 ? 0.6f : 1.f});
            if (i % 3 == 0) image->SetSprite(sprite.get());
            if (i % 5 == 0) {
                image->SetType(Image::Type::Filled);
                image->SetFillAmount(unit(random));
            }
            if (i % 7 == 0) n->AddComponent<CanvasGroup>()->SetAlpha(0.8f);
        }
        for (int i = 0; i < glyphs / GlyphsPerLabel; ++i) {
            Node* n = Node::Create("label", root);
            auto* rt = n->AddComponent<RectTransform>();
            rt->SetSizeDelta({340, 250});
            rt->SetAnchoredPosition(
                {-360 + 360.f * static_cast<float>(i % 3), 780 - 260.f * static_cast<float>(i / 3)});
            auto* label = n->AddComponent<Text>();
            label->SetFontSize(22);
            label->SetText(LabelText(i));
            label->SetColor({1, 1, 1, 1});
            labels.push_back(label);
        }
        player.Frame();  // lays out the labels and builds every mesh
        for (const Text* label : labels) quads += label->GetCanvasRenderer().Vertices().size() / 4;
    }
};

void BM_Snapshot(benchmark::State& state) {
    Frame frame(static_cast<int>(state.range(0)));
    UiRaster raster(Width, Height);
    raster.Clear({0, 0, 0, 255});
    raster.DrawCanvas(*frame.canvas);  // warm: buffers sized
    zorvan::bench::AllocationScope allocations;
    for (auto _ : state) {
        raster.Clear({0, 0, 0, 255});
        raster.DrawCanvas(*frame.canvas);
        benchmark::DoNotOptimize(raster.Picture().Pixels().data());
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(allocations.Count()) / frames;
    state.counters["graphics"] = static_cast<double>(raster.GetStats().graphics) / (frames + 1);
    state.counters["pixels"] = static_cast<double>(raster.GetStats().pixels) / (frames + 1);
    state.counters["glyphs"] = static_cast<double>(frame.quads);
}
BENCHMARK(BM_Snapshot)->ArgName("glyphs")->Arg(0)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_ClearFrame(benchmark::State& state) {
    UiRaster raster(Width, Height);
    for (auto _ : state) {
        raster.Clear({0, 0, 0, 255});
        benchmark::DoNotOptimize(raster.Picture().Pixels().data());
    }
}
BENCHMARK(BM_ClearFrame)->Unit(benchmark::kMillisecond);

void BM_WritePng(benchmark::State& state) {
    Frame frame(2000);
    UiRaster raster(Width, Height);
    raster.Clear({0, 0, 0, 255});
    raster.DrawCanvas(*frame.canvas);
    const auto file = std::filesystem::temp_directory_path() / ("zorvan-bench-ui-" + std::to_string(getpid()) + ".png");
    for (auto _ : state) PngFile::Write(raster.Picture(), file);
    std::filesystem::remove(file);
}
BENCHMARK(BM_WritePng)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
