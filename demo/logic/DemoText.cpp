#include "demo/logic/DemoText.h"

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/text/ZorvanText.h"

namespace zorvan::demo {
namespace {

constexpr int FontSize = 24;
// Frames the raster sizes get to follow the new scales before they are reported anyway.
constexpr int SettleFrames = 60;

}  // namespace

void DemoText::Start() {
    // Below the controls under the list, clear of the joystick on the left (canvas centre is 0, 0).
    const engine::Vector2 at[3] = {{150, -700}, {150, -560}, {0, -400}};
    for (size_t i = 0; i < Scales.size(); ++i) {
        engine::Node* parent = engine::Node::Create(fmt::format("sharp_{0}x", Scales[i]), GetNode());
        auto* parentRect = parent->AddComponent<engine::RectTransform>();
        parentRect->SetSizeDelta({300, 40});
        parentRect->SetAnchoredPosition(at[i]);
        engine::Node* node = engine::Node::Create("label", parent);
        node->AddComponent<engine::RectTransform>()->SetSizeDelta({300, 40});
        auto* label = node->AddComponent<engine::Text>();
        label->SetText(Sample);
        label->SetFontSize(FontSize);
        label->SetAlignment(engine::TextAnchor::MiddleCenter);
        label->SetHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
        parents[i] = parent;
        labels[i] = node->AddComponent<ZorvanText>();
    }
}

void DemoText::Update() {
    ++frames;
    if (frames == 2) {
        // Scaled once the labels have measured their unscaled size: the zoom is relative to that.
        for (size_t i = 0; i < Scales.size(); ++i)
            if (engine::Node* parent = parents[i].Get()) parent->SetLocalScale({Scales[i], Scales[i], 1});
        return;
    }
    if (logged || frames < 3) return;
    int quality[3] = {};
    for (size_t i = 0; i < labels.size(); ++i) {
        ZorvanText* z = labels[i].Get();
        ZorvanTextRenderer* r = z ? z->RenderText() : nullptr;
        quality[i] = r ? r->quality() : 0;
    }
    ZorvanText* largest = labels[2].Get();
    const int wanted =
        largest ? largest->QuantizeQuality(static_cast<int>(FontSize * largest->QualityScale() * Scales[2])) : 0;
    if (quality[2] < wanted && frames < SettleFrames) return;
    logged = true;
    engine::Log::Info(
        fmt::format("{0}1× 栅格 {1}，2× 栅格 {2}，4× 栅格 {3}", SettledLine, quality[0], quality[1], quality[2]));
}

}  // namespace zorvan::demo
