// One snapshot frame of a 1080x1920 canvas: 200 images (plain, sprites, fills, some
// translucent) and optionally 2,000 glyph quads over an 8-bit atlas, drawn by the UI raster.
// Glyph quads are built the way text meshes are (four vertices a glyph, atlas UVs, one
// graphic a label of 100 glyphs), so the figure holds for text labels too. Beside it in the
// same run: clearing the frame (the floor any raster pays) and writing it as PNG (what a
// snapshot adds). Times are milliseconds per frame; also heap allocations per frame once warm.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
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
#include "engine/ui/UiRaster.h"

namespace {

using namespace zorvan::engine;

constexpr int Width = 1080, Height = 1920;
constexpr int ImageCount = 200;
constexpr int GlyphsPerLabel = 100;
constexpr int AtlasSide = 512, GlyphCell = 32;

// A label's glyph quads over the atlas, laid out in lines of 25 in the node's space.
class GlyphQuads final : public MaskableGraphic {
public:
    Texture2D* atlas = nullptr;
    Texture2D* MainTexture() const override { return atlas; }

protected:
    void OnPopulateMesh(MeshBuilder& mesh) override {
        constexpr float Advance = 26, Line = 34, W = 24, H = 30;
        constexpr int Cells = AtlasSide / GlyphCell;
        for (int g = 0; g < GlyphsPerLabel; ++g) {
            const float x = static_cast<float>(g % 25) * Advance, y = -static_cast<float>(g / 25) * Line;
            const int cell = (g * 37) % (Cells * Cells);
            const float u0 = static_cast<float>(cell % Cells * GlyphCell) / AtlasSide;
            const float v0 = static_cast<float>(cell / Cells * GlyphCell) / AtlasSide;
            const float du = W / AtlasSide, dv = H / AtlasSide;
            const int base = mesh.CurrentVertCount();
            const Color32 c = Color32::From(GetColor());
            mesh.AddVert({x, y, 0}, c, {u0, v0, 0, 0});
            mesh.AddVert({x, y + H, 0}, c, {u0, v0 + dv, 0, 0});
            mesh.AddVert({x + W, y + H, 0}, c, {u0 + du, v0 + dv, 0, 0});
            mesh.AddVert({x + W, y, 0}, c, {u0 + du, v0, 0, 0});
            mesh.AddTriangle(base, base + 1, base + 2);
            mesh.AddTriangle(base + 2, base + 3, base);
        }
    }
};

struct Frame {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Player player{clock};
    Texture2D sheet{256, 256, "sheet"};
    Texture2D atlas{AtlasSide, AtlasSide, "atlas", TextureFormat::Alpha8};
    std::shared_ptr<Sprite> sprite;
    Canvas* canvas = nullptr;

    explicit Frame(int glyphs) {
        Screen::SetResolution(Width, Height);
        player.Start();
        std::mt19937 random(12);
        for (auto& b : sheet.MutableData()) b = static_cast<uint8_t>(random());
        for (auto& b : atlas.MutableData()) b = static_cast<uint8_t>(random() % 4 == 0 ? 0 : random());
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
            n->AddComponent<RectTransform>()->SetAnchoredPosition({-500 + 300.f * (i % 3), 900 - 90.f * (i / 3)});
            auto* label = n->AddComponent<GlyphQuads>();
            label->atlas = &atlas;
            label->SetColor({1, 1, 1, 1});
        }
        player.Frame();  // builds every mesh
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
