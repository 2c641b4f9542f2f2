/*
 * Moves a camera node after its target in LateUpdate, clamped to shared static limits. The limit
 * setters keep the raw values and Flash measures the half view; both re-derive the shrunken
 * limits, so they may run in either order. DoShake disables the follower so that it does not fight
 * the shake over the node's position.
 */
#include "src/behaviours/LookAt.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Player.h"
#include "engine/render2d/Camera.h"
#include "src/behaviours/FinitePosition.h"
#include "src/tween/UIAnimationExtensions.h"

namespace zorvan {
namespace {
const bool startupHookAdded = [] {
    engine::Player::AddStartupHook([] { LookAt::ResetShared(); });
    return true;
}();
}  // namespace

using engine::Vector3;

engine::Ref<LookAt> LookAt::_lookAt;
Vector3 LookAt::cameraSize, LookAt::_minSize, LookAt::_realMin, LookAt::_maxSize, LookAt::_realMax;

void LookAt::ResetShared() {
    _lookAt.Reset(nullptr);
    cameraSize = _minSize = _realMin = _maxSize = _realMax = {};
}

void LookAt::Flash() {
    engine::Camera* camera = engine::Camera::Main();
    if (!camera) {
        engine::Log::Warning("LookAt.Flash: no main camera; the bounds stay as they are");
        return;
    }
    const float size = camera->OrthographicSize();
    cameraSize = {size * camera->Aspect(), size, 0};
    // Real limits of -10 and 10 with a half width of 4 leave the camera centre -6 to 6.
    _maxSize = _realMax - cameraSize;
    _minSize = _realMin + cameraSize;
}

void LookAt::minSize(Vector3 v) {
    _realMin = v;
    _minSize = v + cameraSize;
}

void LookAt::maxSize(Vector3 v) {
    _realMax = v;
    _maxSize = v - cameraSize;
}

Vector3 LookAt::CameraPositionFix(Vector3 p) {
    // The upper limit is applied last, so it wins when the bounds are narrower than the view.
    return {std::min(std::max(p.x, _minSize.x), _maxSize.x), std::min(std::max(p.y, _minSize.y), _maxSize.y), p.z};
}

void LookAt::LateUpdate() {
    engine::Node* t = _target.Get();
    if (!t) return;
    Vector3 p = t->Position();
    Vector3 fixedPosition = CameraPositionFix({p.x, p.y - 1, -1});
    // A NaN passes through the clamp because comparisons with it are false; the camera then keeps
    // its place.
    if (IsFinite(fixedPosition)) GetNode()->SetPosition(fixedPosition);
}

void LookAt::DoShake(float duration, float strength, std::function<void()> complete) {
    LookAt* current = _lookAt.Get();
    if (!current) {
        engine::Log::Warning("LookAt.DoShake: no camera follower to shake");
        if (complete) complete();
        return;
    }
    current->SetEnabled(false);
    // The follower may be gone when the shake ends, so it is looked up again then; complete runs
    // either way.
    engine::Ref<LookAt> follower = current;
    auto resume = [follower, complete = std::move(complete)] {
        if (LookAt* f = follower.Get()) f->SetEnabled(true);
        if (complete) complete();
    };
    UIAnimationHandle shake = UIAnimationExtensions::UIShake(current->GetNode(), strength, duration, 20, 1);
    // No shake was made (a bad duration): follow again at once rather than never.
    if (shake.IsActive())
        shake.OnComplete(std::move(resume));
    else
        resume();
}

}  // namespace zorvan
