#pragma once
// One call per UI tween effect: a target, an end value and a duration; the start value is
// read from the target at the call. Further settings go through the returned handle. A
// missing target or receiver, or values the runtime refuses, give the invalid handle.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Node.h"
#include "engine/core/Vector.h"
#include "engine/render2d/SpriteRenderer.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "src/tween/UIAnimation.h"
#include "src/tween/UIAnimationHandle.h"

namespace zorvan::UIAnimationExtensions {

using engine::Color;
using engine::Vector3;
using PathPoints = std::shared_ptr<const std::vector<Vector3>>;

UIAnimationHandle UIMoveTo(engine::Node* target, Vector3 endValue, float duration);
UIAnimationHandle UILocalMoveTo(engine::Node* target, Vector3 endValue, float duration);
UIAnimationHandle UILocalMoveX(engine::Node* target, float endX, float duration);
UIAnimationHandle UILocalMoveY(engine::Node* target, float endY, float duration);
UIAnimationHandle UILocalMoveZ(engine::Node* target, float endZ, float duration);
UIAnimationHandle UIScaleTo(engine::Node* target, Vector3 endValue, float duration);
UIAnimationHandle UIScaleTo(engine::Node* target, float endValue, float duration);
// Per component in degrees, no wrap to the shorter way.
UIAnimationHandle UIRotateTo(engine::Node* target, Vector3 endEulerAngles, float duration);
UIAnimationHandle UIWorldRotateTo(engine::Node* target, Vector3 endEulerAngles, float duration);
UIAnimationHandle UIJump(engine::Node* target, Vector3 endValue, float jumpPower, float duration, int jumpCount = 1);
UIAnimationHandle UILocalJump(engine::Node* target, Vector3 endValue, float jumpPower, float duration,
                              int jumpCount = 1);
UIAnimationHandle UIPunchScale(engine::Node* target, Vector3 punch, float duration, int vibrato = 8);
UIAnimationHandle UIPunchScale(engine::Node* target, float punch, float duration, int vibrato = 8);
UIAnimationHandle UIShake(engine::Node* target, float strength, float duration, int vibrato = 20, uint32_t seed = 1);
UIAnimationHandle UIShakeRotation(engine::Node* target, float strength, float duration, int vibrato = 20,
                                  uint32_t seed = 1);
// The points are shared, not copied; every segment takes the same share of the time.
UIAnimationHandle UIPathTo(engine::Node* target, PathPoints pathPoints, float duration);
UIAnimationHandle UIFillTo(engine::Image* target, float endValue, float duration);
UIAnimationHandle UIFadeTo(engine::CanvasGroup* target, float endAlpha, float duration);
UIAnimationHandle UIFadeTo(engine::Graphic* target, float endAlpha, float duration);
UIAnimationHandle UIColorTo(engine::Graphic* target, Color endColor, float duration);
// Adds only the change since its previous step, so several blends on one target and other
// changes to its colour add up instead of overwriting each other.
UIAnimationHandle UIBlendableColorTo(engine::Graphic* target, Color blendColor, float duration);
// A value tween owned by the renderer: its destruction ends the tween.
UIAnimationHandle UIColorTo(engine::SpriteRenderer* target, Color endColor, float duration);
UIAnimationHandle UIBlendableColorTo(engine::SpriteRenderer* target, Color blendColor, float duration);
UIAnimationHandle UIVerticalNormalizedPos(engine::ScrollRect* target, float endValue, float duration);
UIAnimationHandle UIValueTo(float from, float to, float duration, std::function<void(float)> setter);
// A destroyed owner ends the tween.
UIAnimationHandle UIValueTo(float from, float to, float duration, std::function<void(float)> setter,
                            engine::Object* owner);

UIAnimationHandle UIUpdate(UIAnimationHandle handle, std::function<void()> callback);
void UIKill(engine::Node* target);
void UIKill(engine::Component* target);

Vector3 LocalSource(const engine::Node& target);
void BindLocal(UIAnimation& animation, engine::Node* target);

}  // namespace zorvan::UIAnimationExtensions
