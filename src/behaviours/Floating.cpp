/*
 * Start builds one yoyo tween for each chosen axis, and enabling or disabling the component plays
 * or pauses those same handles.
 */
#include "src/behaviours/Floating.h"

#include "engine/core/Node.h"
#include "engine/core/Random.h"
#include "src/tween/UIAnimationExtensions.h"

namespace zorvan {

void Floating::Start() {
    engine::Node* node = GetNode();
    // A gap of 10 gives 5 plus a random whole number from the range 0 to 5; the chosen axes share
    // this offset and the duration.
    const float offset = static_cast<float>(gap) * 0.5f + static_cast<float>(engine::Random::Range(0, gap / 2));
    const float duration = engine::Random::Range(0.f, 2.f) + time;
    const engine::Vector3 p = node->LocalPosition();
    auto endless = [](UIAnimationHandle h) { return h.SetLoops(-1, UILoopType::Yoyo).SetEase(UIEase::InOutSine); };
    if (x) ax = endless(UIAnimationExtensions::UILocalMoveX(node, p.x + offset, duration));
    if (y) ay = endless(UIAnimationExtensions::UILocalMoveY(node, p.y + offset, duration));
    if (z) az = endless(UIAnimationExtensions::UILocalMoveZ(node, p.z + offset, duration));
}

void Floating::OnEnable() {
    ax.Play();
    ay.Play();
    az.Play();
}

void Floating::OnDisable() {
    ax.Pause();
    ay.Pause();
    az.Pause();
}

}  // namespace zorvan
