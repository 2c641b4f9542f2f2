#pragma once
// Pulses the object's scale endlessly, one pulse every `speed` seconds; paused while disabled.
#include "engine/core/Component.h"
#include "src/tween/UIAnimationHandle.h"

namespace zorvan {

class PunchScale final : public engine::Component {
public:
    PunchScale() = default;
    PunchScale(const PunchScale& other) : Component(other), speed(other.speed) {}

    float speed = 1;

    void Awake() override;
    void OnEnable() override { tween.Play(); }
    void OnDisable() override { tween.Pause(); }
    void OnDestroy() override { tween.Kill(); }

private:
    UIAnimationHandle tween;
};

}  // namespace zorvan
