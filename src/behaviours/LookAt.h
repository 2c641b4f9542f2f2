#pragma once
// A 2D camera follower: late in each frame the object (the camera) moves to its target, kept
// inside bounds shrunk by the camera's half view so the view never leaves them, and it can
// shake. One instance is current at a time; the bounds are shared.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Vector.h"

namespace zorvan {

class LookAt final : public engine::Component {
public:
    LookAt() = default;
    LookAt(const LookAt& other) : Component(other), _target(other._target) {}

    engine::Node* target() const { return _target.Get(); }
    void target(engine::Node* value) { _target.Reset(value); }

    static LookAt* Current() { return _lookAt.Get(); }
    // Half the main camera's view from its orthographic size and aspect; re-derives the bounds.
    static void Flash();
    static engine::Vector3 minSize() { return _minSize; }
    static void minSize(engine::Vector3 v);
    static engine::Vector3 maxSize() { return _maxSize; }
    static void maxSize(engine::Vector3 v);
    static engine::Vector3 CameraPositionFix(engine::Vector3 p);
    // Stops following, shakes the current follower's node, then follows again and runs complete.
    static void DoShake(float duration, float strength, std::function<void()> complete = nullptr);
    static void ResetShared();

    void Awake() override { _lookAt.Reset(this); }
    void LateUpdate() override;

private:
    engine::Ref<engine::Node> _target;

    static engine::Ref<LookAt> _lookAt;
    static engine::Vector3 cameraSize, _minSize, _realMin, _maxSize, _realMax;
};

}  // namespace zorvan
