/*
 * Builds the tween effects for UI nodes, graphics and plain values. An effect checks its target,
 * reads the start value from it, rents a record, fills in the fields its type uses and hands the
 * record to UIAnimationManager::Play, which returns the handle. The builders in the unnamed
 * namespace do this for effects of the same shape. Effects without a record type of their own run
 * as a float tween through UIValueTo, with a receiver that keeps the target's id and resolves it
 * at each step, so it holds no pointer to an object that may be destroyed meanwhile.
 */
#include "src/tween/UIAnimationExtensions.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Mathf.h"
#include "src/tween/TweenTargets.h"
#include "src/tween/UIAnimationManager.h"

namespace zorvan::UIAnimationExtensions {
namespace {

using Record = std::unique_ptr<UIAnimation>;

// Gives null when the manager has no record to hand out, which callers turn into an empty handle.
// A negative duration becomes 0. NaN passes through std::max, because the comparison NaN < 0 is
// false, and reaches Play unchanged.
Record RentFor(UIAnimationType type, float duration) {
    Record r = UIAnimationManager::Rent();
    if (!r) return nullptr;
    r->Type = type;
    r->Duration = std::max(duration, 0.f);
    return r;
}

// The start vector must be read in the space the type stands for: a world position for Move, a
// local one for LocalMove. The target is checked before renting, because a rented record that is
// dropped here is freed instead of going back to the pool.
UIAnimationHandle VectorTween(engine::Node* target, UIAnimationType type, Vector3 from, Vector3 to, float duration) {
    if (!target) return {};
    Record r = RentFor(type, duration);
    if (!r) return {};
    BindLocal(*r, target);
    r->FromVector = from;
    r->ToVector = to;
    return UIAnimationManager::Play(std::move(r));
}

// The axis picks the component of the local position to start from and must agree with the type: 0
// with LocalMoveX, 1 with LocalMoveY, 2 with LocalMoveZ. The range is kept in the float fields,
// not the vectors.
UIAnimationHandle AxisTween(engine::Node* target, UIAnimationType type, int axis, float end, float duration) {
    if (!target) return {};
    Record r = RentFor(type, duration);
    if (!r) return {};
    BindLocal(*r, target);
    r->FromFloat = LocalSource(*target)[axis];
    r->ToFloat = end;
    return UIAnimationManager::Play(std::move(r));
}

UIAnimationHandle JumpTween(engine::Node* target, UIAnimationType type, Vector3 from, Vector3 end, float power,
                            float duration, int jumpCount) {
    if (!target) return {};
    Record r = RentFor(type, duration);
    if (!r) return {};
    BindLocal(*r, target);
    r->FromVector = from;
    r->ToVector = end;
    r->ExtraFloat = power;
    // The jump count travels as a float in the x component of the extra vector. A count below 1 is
    // raised to 1, so jumpCount 0 gives {1, 0, 0} and 3 gives {3, 0, 0}.
    r->ExtraVector = {static_cast<float>(std::max(jumpCount, 1)), 0, 0};
    return UIAnimationManager::Play(std::move(r));
}

UIAnimationHandle ShakeTween(engine::Node* target, UIAnimationType type, Vector3 from, float strength, float duration,
                             int vibrato, uint32_t seed) {
    if (!target) return {};
    Record r = RentFor(type, duration);
    if (!r) return {};
    BindLocal(*r, target);
    r->FromVector = from;
    // Start and end are the same value, so the shake swings around it and does not move the target
    // for good.
    r->ToVector = from;
    r->ExtraFloat = std::max(strength, 0.f);  // NaN stays NaN and is refused at the start
    r->Vibrato = std::max(vibrato, 1);
    r->ShakeSeed = seed == 0 ? 1 : seed;
    return UIAnimationManager::Play(std::move(r));
}

UIAnimationHandle GraphicColorTween(engine::Graphic* target, UIAnimationType type, Color end, float duration) {
    if (!target) return {};
    Record r = RentFor(type, duration);
    if (!r) return {};
    r->GraphicTarget = target;
    r->FromColor = target->GetColor();
    r->ToColor = end;
    return UIAnimationManager::Play(std::move(r));
}

bool Finite(Color c) { return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a); }

// Adds the change since the previous step to the target's current colour.
template <typename Target>
UIAnimationHandle BlendableColorTween(Target* target, Color blendColor, float duration) {
    if (!target) return {};
    const Color start = target->GetColor();
    const Color end = start + blendColor;
    // Checking the sum is enough: a NaN or infinite channel in start or blendColor leaves that
    // channel of the sum non-finite, and so does an overflow of two finite ones. The colours live
    // in the receiver, so Play sees just the range 0 to 1.
    if (!Finite(end)) return {};
    // last is the receiver's own state, hence mutable. With red starting at 0.2 and a blend of
    // 0.4, p = 0.5 gives 0.4 and adds 0.2, and p = 1 gives 0.6 and adds 0.2 more. If something
    // else raised red by 0.1 in between, it ends at 0.7. When p goes back from 1 to 0, the
    // difference is negative and takes the blend off again.
    auto receiver = [id = target->Id(), start, end, last = start](float p) mutable {
        auto* t = TweenTargets::Resolve<Target>(id);
        if (!t) return;
        Color tweened = Color::LerpUnclamped(start, end, p);
        t->SetColor(t->GetColor() + (tweened - last));
        last = tweened;
    };
    return UIValueTo(0, 1, duration, std::move(receiver), target);
}

}  // namespace

Vector3 LocalSource(const engine::Node& target) { return target.LocalPosition(); }

void BindLocal(UIAnimation& animation, engine::Node* target) { animation.Target = target; }

// The target is checked here although VectorTween checks it as well, because its position is read
// while the arguments are built. The other effects of this form do the same.
UIAnimationHandle UIMoveTo(engine::Node* target, Vector3 endValue, float duration) {
    return target ? VectorTween(target, UIAnimationType::Move, target->Position(), endValue, duration)
                  : UIAnimationHandle{};
}

UIAnimationHandle UILocalMoveTo(engine::Node* target, Vector3 endValue, float duration) {
    return target ? VectorTween(target, UIAnimationType::LocalMove, LocalSource(*target), endValue, duration)
                  : UIAnimationHandle{};
}

UIAnimationHandle UILocalMoveX(engine::Node* target, float endX, float duration) {
    return AxisTween(target, UIAnimationType::LocalMoveX, 0, endX, duration);
}

UIAnimationHandle UILocalMoveY(engine::Node* target, float endY, float duration) {
    return AxisTween(target, UIAnimationType::LocalMoveY, 1, endY, duration);
}

UIAnimationHandle UILocalMoveZ(engine::Node* target, float endZ, float duration) {
    return AxisTween(target, UIAnimationType::LocalMoveZ, 2, endZ, duration);
}

UIAnimationHandle UIScaleTo(engine::Node* target, Vector3 endValue, float duration) {
    return target ? VectorTween(target, UIAnimationType::Scale, target->LocalScale(), endValue, duration)
                  : UIAnimationHandle{};
}

UIAnimationHandle UIScaleTo(engine::Node* target, float endValue, float duration) {
    return UIScaleTo(target, Vector3{endValue, endValue, endValue}, duration);
}

UIAnimationHandle UIRotateTo(engine::Node* target, Vector3 endEulerAngles, float duration) {
    return target ? VectorTween(target, UIAnimationType::Rotate, target->LocalEulerAngles(), endEulerAngles, duration)
                  : UIAnimationHandle{};
}

UIAnimationHandle UIWorldRotateTo(engine::Node* target, Vector3 endEulerAngles, float duration) {
    return target ? VectorTween(target, UIAnimationType::WorldRotate, target->EulerAngles(), endEulerAngles, duration)
                  : UIAnimationHandle{};
}

UIAnimationHandle UIJump(engine::Node* target, Vector3 endValue, float jumpPower, float duration, int jumpCount) {
    return target ? JumpTween(target, UIAnimationType::Jump, target->Position(), endValue, jumpPower, duration, jumpCount)
                  : UIAnimationHandle{};
}

UIAnimationHandle UILocalJump(engine::Node* target, Vector3 endValue, float jumpPower, float duration, int jumpCount) {
    return target ? JumpTween(target, UIAnimationType::LocalJump, LocalSource(*target), endValue, jumpPower, duration,
                              jumpCount)
                  : UIAnimationHandle{};
}

UIAnimationHandle UIPunchScale(engine::Node* target, Vector3 punch, float duration, int vibrato) {
    if (!target) return {};
    Record r = RentFor(UIAnimationType::PunchScale, duration);
    if (!r) return {};
    BindLocal(*r, target);
    // The base is the scale at the call, so a punch started during another scale tween uses the
    // scale that tween has reached.
    r->FromVector = target->LocalScale();
    r->ToVector = r->FromVector;
    r->ExtraVector = punch;
    r->Vibrato = std::max(vibrato, 1);
    return UIAnimationManager::Play(std::move(r));
}

UIAnimationHandle UIPunchScale(engine::Node* target, float punch, float duration, int vibrato) {
    return UIPunchScale(target, Vector3{punch, punch, punch}, duration, vibrato);
}

UIAnimationHandle UIShake(engine::Node* target, float strength, float duration, int vibrato, uint32_t seed) {
    return target ? ShakeTween(target, UIAnimationType::Shake, LocalSource(*target), strength, duration, vibrato, seed)
                  : UIAnimationHandle{};
}

UIAnimationHandle UIShakeRotation(engine::Node* target, float strength, float duration, int vibrato, uint32_t seed) {
    return target ? ShakeTween(target, UIAnimationType::ShakeRotation, target->LocalEulerAngles(), strength, duration,
                               vibrato, seed)
                  : UIAnimationHandle{};
}

UIAnimationHandle UIPathTo(engine::Node* target, PathPoints pathPoints, float duration) {
    // An empty point list is refused like a missing one. No start value is read from the target
    // here.
    if (!target || !pathPoints || pathPoints->empty()) return {};
    Record r = RentFor(UIAnimationType::Path, duration);
    if (!r) return {};
    BindLocal(*r, target);
    r->PathPoints = std::move(pathPoints);
    return UIAnimationManager::Play(std::move(r));
}

UIAnimationHandle UIFillTo(engine::Image* target, float endValue, float duration) {
    if (!target) return {};
    Record r = RentFor(UIAnimationType::FillAmount, duration);
    if (!r) return {};
    r->ImageTarget = target;
    r->FromFloat = target->FillAmount();
    r->ToFloat = engine::Mathf::Clamp01(endValue);
    return UIAnimationManager::Play(std::move(r));
}

UIAnimationHandle UIFadeTo(engine::CanvasGroup* target, float endAlpha, float duration) {
    if (!target) return {};
    Record r = RentFor(UIAnimationType::Fade, duration);
    if (!r) return {};
    r->CanvasGroupTarget = target;
    r->FromFloat = target->Alpha();
    r->ToFloat = engine::Mathf::Clamp01(endAlpha);
    return UIAnimationManager::Play(std::move(r));
}

UIAnimationHandle UIFadeTo(engine::Graphic* target, float endAlpha, float duration) {
    if (!target) return {};
    // The end colour is the present colour with its alpha replaced, so red, green and blue are the
    // same at both ends. For (1, 0.5, 0, 1) and endAlpha 0.25 the tween runs to (1, 0.5, 0, 0.25).
    Color end = target->GetColor();
    end.a = engine::Mathf::Clamp01(endAlpha);
    return GraphicColorTween(target, UIAnimationType::Fade, end, duration);
}

UIAnimationHandle UIColorTo(engine::Graphic* target, Color endColor, float duration) {
    return GraphicColorTween(target, UIAnimationType::Color, endColor, duration);
}

UIAnimationHandle UIColorTo(engine::SpriteRenderer* target, Color endColor, float duration) {
    // The end colour rides in the receiver, where the runtime's finiteness check cannot see it.
    if (!target || !Finite(endColor)) return {};
    const Color start = target->GetColor();
    // Each step writes a colour worked out from the fixed start, so other changes to the colour
    // during the tween are overwritten, unlike in UIBlendableColorTo. LerpUnclamped lets a curve
    // that goes past 1 overshoot the end colour.
    auto receiver = [id = target->Id(), start, endColor](float p) {
        if (auto* r = TweenTargets::Resolve<engine::SpriteRenderer>(id)) r->SetColor(Color::LerpUnclamped(start, endColor, p));
    };
    return UIValueTo(0, 1, duration, std::move(receiver), target);
}

UIAnimationHandle UIBlendableColorTo(engine::Graphic* target, Color blendColor, float duration) {
    return BlendableColorTween(target, blendColor, duration);
}

UIAnimationHandle UIBlendableColorTo(engine::SpriteRenderer* target, Color blendColor, float duration) {
    return BlendableColorTween(target, blendColor, duration);
}

UIAnimationHandle UIVerticalNormalizedPos(engine::ScrollRect* target, float endValue, float duration) {
    if (!target) return {};
    auto receiver = [id = target->Id()](float v) {
        if (auto* s = TweenTargets::Resolve<engine::ScrollRect>(id)) s->SetVerticalNormalizedPosition(v);
    };
    return UIValueTo(target->VerticalNormalizedPosition(), endValue, duration, std::move(receiver), target);
}

// Without an owner nothing ties the tween to an object's life, so the setter must not depend on
// one that can be destroyed before the tween ends.
UIAnimationHandle UIValueTo(float from, float to, float duration, std::function<void(float)> setter) {
    return UIValueTo(from, to, duration, std::move(setter), nullptr);
}

UIAnimationHandle UIValueTo(float from, float to, float duration, std::function<void(float)> setter,
                            engine::Object* owner) {
    // An empty std::function throws when called, so it is refused here instead of failing at the
    // first step.
    if (!setter) return {};
    Record r = RentFor(UIAnimationType::Float, duration);
    if (!r) return {};
    r->FromFloat = from;
    r->ToFloat = to;
    r->FloatCallback = std::move(setter);
    r->Owner.Reset(owner);
    return UIAnimationManager::Play(std::move(r));
}

UIAnimationHandle UIUpdate(UIAnimationHandle handle, std::function<void()> callback) {
    UIAnimationManager::SetUpdate(handle.id, std::move(callback));
    return handle;
}

void UIKill(engine::Node* target) { UIAnimationManager::Kill(target); }

void UIKill(engine::Component* target) { UIAnimationManager::Kill(target); }

}  // namespace zorvan::UIAnimationExtensions
