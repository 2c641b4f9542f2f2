/*
 * Creates the facade's tweens. Most factories wrap the handle of a matching runtime call;
 * TweenAnchorPos fills in a record itself, and To drives a getter and setter pair from a plain
 * progress value. Missing targets or functions checked here give an empty Tweener instead of an
 * error.
 */
#include "src/tween/lite/TweenExtensions.h"

#include "src/tween/TimeValues.h"
#include "src/tween/UIAnimationExtensions.h"
#include "src/tween/UIAnimationManager.h"

namespace zorvan::ZorvanTweenLite {

namespace TweenExtensions {

Tweener TweenLocalMove(engine::Node* target, engine::Vector3 endValue, float duration) {
    return Tweener(UIAnimationExtensions::UILocalMoveTo(target, endValue, duration));
}

Tweener TweenScale(engine::Node* target, engine::Vector3 endValue, float duration) {
    return Tweener(UIAnimationExtensions::UIScaleTo(target, endValue, duration));
}

Tweener TweenLocalRotate(engine::Node* target, engine::Vector3 endEulerAngles, float duration, RotateMode) {
    return Tweener(UIAnimationExtensions::UIRotateTo(target, endEulerAngles, duration));
}

Tweener TweenFade(engine::CanvasGroup* target, float endValue, float duration) {
    return Tweener(UIAnimationExtensions::UIFadeTo(target, endValue, duration));
}

Tweener TweenColor(engine::Graphic* target, engine::Color endValue, float duration) {
    return Tweener(UIAnimationExtensions::UIColorTo(target, endValue, duration));
}

Tweener TweenFillAmount(engine::Image* target, float endValue, float duration) {
    return Tweener(UIAnimationExtensions::UIFillTo(target, endValue, duration));
}

float NormalizeCustomDuration(float duration) { return TimeValues::Normalize(duration); }

Tweener TweenAnchorPos(engine::RectTransform* target, engine::Vector2 endValue, float duration) {
    // Tested before renting, so no record is taken for a missing target.
    if (!target) return Tweener();
    auto r = UIAnimationManager::Rent();
    if (!r) return Tweener();
    r->Type = UIAnimationType::Float;
    // The float runs from 0 to 1 as progress; the real end points are held in FromVector and
    // ToVector.
    r->FromFloat = 0;
    r->ToFloat = 1;
    r->Duration = NormalizeCustomDuration(duration);
    r->Owner = target;
    r->Sink = UIValueSink::AnchoredPosition;
    r->RectTarget = target;
    // Read at creation, so moving the target during a delay does not change the stored start.
    r->FromVector = target->AnchoredPosition();
    r->ToVector = endValue;
    // Ownership of the record passes to the manager; only the handle is kept.
    return Tweener(UIAnimationManager::Play(std::move(r)));
}

}  // namespace TweenExtensions

namespace ZorvanTween {

Tweener To(std::function<engine::Vector2()> getter, std::function<void(engine::Vector2)> setter,
           engine::Vector2 endValue, float duration) {
    if (!getter || !setter) return Tweener();
    // The getter runs once, now; later changes to the value do not shift the start.
    const engine::Vector2 start = getter();
    // Moving from 10 to 30, a progress of 0.25 sets 15. Progress is not clamped here, so an
    // overshooting ease goes past endValue. Whatever the setter refers to must live until the
    // tween ends, as no owner is passed along.
    auto receiver = [setter = std::move(setter), start, endValue](float p) { setter(start + (endValue - start) * p); };
    return Tweener(UIAnimationExtensions::UIValueTo(0, 1, duration, std::move(receiver)));
}

}  // namespace ZorvanTween

}  // namespace zorvan::ZorvanTweenLite
