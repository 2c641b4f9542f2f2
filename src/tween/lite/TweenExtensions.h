#pragma once
// Tween-lite creation calls on engine UI objects, the generic 2D tween and the auto-playing
// sequence. Each returns a wrapper; its handle is invalid when the runtime refused the tween.
#include <functional>

#include "engine/core/Color.h"
#include "engine/core/Node.h"
#include "engine/core/Vector.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "src/tween/lite/Sequence.h"
#include "src/tween/lite/Tween.h"

namespace zorvan::ZorvanTweenLite {

namespace TweenExtensions {
Tweener TweenLocalMove(engine::Node* target, engine::Vector3 endValue, float duration);
Tweener TweenScale(engine::Node* target, engine::Vector3 endValue, float duration);
// Per component in degrees, whatever the mode.
Tweener TweenLocalRotate(engine::Node* target, engine::Vector3 endEulerAngles, float duration,
                         RotateMode mode = RotateMode::FastBeyond360);
Tweener TweenFade(engine::CanvasGroup* target, float endValue, float duration);
Tweener TweenColor(engine::Graphic* target, engine::Color endValue, float duration);
Tweener TweenFillAmount(engine::Image* target, float endValue, float duration);
// Destroying the node ends the tween without its completion callback.
Tweener TweenAnchorPos(engine::RectTransform* target, engine::Vector2 endValue, float duration);
// NaN and non-positive give 0, +inf the largest finite float.
float NormalizeCustomDuration(float duration);
}  // namespace TweenExtensions

namespace ZorvanTween {
// Reads the start once, then sets start + (end - start) * progress each step.
Tweener To(std::function<engine::Vector2()> getter, std::function<void(engine::Vector2)> setter,
           engine::Vector2 endValue, float duration);
inline Tweener Wrap(UIAnimationHandle handle) { return Tweener(handle); }
}  // namespace ZorvanTween

namespace TweenLite {
inline ZorvanTweenLite::Sequence Sequence() { return ZorvanTweenLite::Sequence::CreateAutoPlay(); }
}  // namespace TweenLite

}  // namespace zorvan::ZorvanTweenLite
