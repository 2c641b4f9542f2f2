/*
 * Pointer events set the held state, and Update turns it into timed repeats while it lasts. Down
 * stamps the time, Update compares against it, and Release decides whether the press counts as
 * cancelled.
 */
#include "src/behaviours/BtnPress.h"

#include <cmath>

#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "src/tween/UIAnimationExtensions.h"
#include "src/utils/UtilsExtendEvents.h"

namespace zorvan {
namespace {

int64_t NowMills() { return static_cast<int64_t>(std::floor(engine::Time::RealtimeSinceStartup() * 1000.0)); }

}  // namespace

void BtnPress::OnPressStart(std::function<void()> action, int64_t gap) {
    press = std::move(action);
    // With a gap of 0 the test in Update still needs the millisecond to change between repeats.
    gapMills = gap < 0 ? 0 : gap;
}

void BtnPress::Start() {
    engine::Node* node = GetNode();
    oldScale = node->LocalScale();
    UtilsExtend::OnEvent(node, static_cast<int>(engine::EventTriggerType::PointerDown),
                         [this](engine::PointerEventData&) { Down(); });
    UtilsExtend::OnEvent(node, static_cast<int>(engine::EventTriggerType::PointerUp),
                         [this](engine::PointerEventData&) { Release(); });
    UtilsExtend::OnEvent(node, static_cast<int>(engine::EventTriggerType::Drop),
                         [this](engine::PointerEventData&) { Release(); });
}

void BtnPress::Down() {
    onpree = true;
    if (down) down();
    // Stamped after the callback, so time spent in it does not shorten the first gap.
    last = NowMills();
}

void BtnPress::Release() {
    onpree = false;
    if (up) up();
    // Cancel means the release came before any repeat fired.
    if (!havePress && cancel) cancel();
    havePress = false;
}

void BtnPress::Update() {
    if (!onpree) return;
    int64_t now = NowMills();
    if (now - last <= gapMills) return;
    // Restarting from now makes a late frame fire one repeat, without catching up.
    last = now;
    engine::Node* node = GetNode();
    engine::Vector3 scale = oldScale;
    // The punch lasts half the gap, 0.1 s for 200 ms, so it can end before the next repeat.
    UIAnimationExtensions::UIPunchScale(node, scale * 0.1f, static_cast<float>(gapMills) / 2000.f, 8)
        .OnComplete([node = engine::Ref<engine::Node>(node), scale] {
            if (engine::Node* n = node.Get()) n->SetLocalScale(scale);
        });
    if (press) press();
    havePress = true;
}

}  // namespace zorvan
