/*
 * Declares effects that start at once and return a handle. An id of 0 in that handle means that
 * the target or setter was missing or the values were refused, and onDone is then not called. The
 * end values are absolute, not offsets from the start. Rent is for callers that fill in a record
 * and play it themselves, and BindOwner sets the owner of a tween that has already been started.
 */
#pragma once
// The common UI effects with ease, delay, loops, loop type and a completion callback as
// parameters of one call.
#include <functional>
#include <memory>

#include "engine/core/Color.h"
#include "engine/core/Node.h"
#include "engine/core/Vector.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "src/tween/UIAnimation.h"
#include "src/tween/UIAnimationHandle.h"

namespace zorvan::UIAnimationFx {

using Done = std::function<void()>;
using engine::Color;
using engine::Vector3;

// toX is a coordinate of the local position, which is also where the start value is read from.
UIAnimationHandle MoveX(engine::Node* target, float toX, float duration, UIEase ease = UIEase::Linear, float delay = 0,
                        int loops = 1, UILoopType loopType = UILoopType::Restart, Done onDone = nullptr);
UIAnimationHandle MoveY(engine::Node* target, float toY, float duration, UIEase ease = UIEase::Linear, float delay = 0,
                        int loops = 1, UILoopType loopType = UILoopType::Restart, Done onDone = nullptr);
// Works in local space, unlike UIMoveTo, which starts from the world position.
UIAnimationHandle MoveTo(engine::Node* target, Vector3 toLocal, float duration, UIEase ease = UIEase::Linear,
                         float delay = 0, int loops = 1, UILoopType loopType = UILoopType::Restart,
                         Done onDone = nullptr);
// toScale is used for x, y and z alike, so 1.5 ends at (1.5, 1.5, 1.5) whatever the proportions
// were before.
UIAnimationHandle Scale(engine::Node* target, float toScale, float duration, UIEase ease = UIEase::Linear,
                        float delay = 0, int loops = 1, UILoopType loopType = UILoopType::Restart,
                        Done onDone = nullptr);
// Turns x and y to 0 as well.
UIAnimationHandle RotateZ(engine::Node* target, float toZ, float duration, UIEase ease = UIEase::Linear,
                          float delay = 0, int loops = 1, UILoopType loopType = UILoopType::Restart,
                          Done onDone = nullptr);
// toAlpha is clamped to 0 to 1 before the tween starts.
UIAnimationHandle FadeCG(engine::CanvasGroup* target, float toAlpha, float duration, UIEase ease = UIEase::Linear,
                         float delay = 0, int loops = 1, UILoopType loopType = UILoopType::Restart,
                         Done onDone = nullptr);
// The end colour is the graphic's colour at the call with its alpha replaced by toAlpha, clamped
// to 0 to 1.
UIAnimationHandle FadeG(engine::Graphic* target, float toAlpha, float duration, UIEase ease = UIEase::Linear,
                        float delay = 0, int loops = 1, UILoopType loopType = UILoopType::Restart,
                        Done onDone = nullptr);
UIAnimationHandle ColorG(engine::Graphic* target, Color toColor, float duration, UIEase ease = UIEase::Linear,
                         float delay = 0, int loops = 1, UILoopType loopType = UILoopType::Restart,
                         Done onDone = nullptr);
// toAmount is clamped to 0 to 1, so 1.2 ends at 1.
UIAnimationHandle Fill(engine::Image* target, float toAmount, float duration, UIEase ease = UIEase::Linear,
                       float delay = 0, int loops = 1, UILoopType loopType = UILoopType::Restart,
                       Done onDone = nullptr);
// Size-delta x, keeping y, while the node lives.
UIAnimationHandle SizeX(engine::RectTransform* target, float toWidth, float duration, UIEase ease = UIEase::Linear,
                        float delay = 0, int loops = 1, UILoopType loopType = UILoopType::Restart,
                        Done onDone = nullptr);
// The tween starts without an owner, so objects the setter uses must outlive it; BindOwner on the
// returned handle sets one.
UIAnimationHandle Value(float from, float to, float duration, std::function<void(float)> setter,
                        UIEase ease = UIEase::Linear, float delay = 0, int loops = 1,
                        UILoopType loopType = UILoopType::Restart, Done onDone = nullptr);

// A rented record with the common settings; null without a runtime.
std::unique_ptr<UIAnimation> Rent(UIAnimationType type, UIEase ease, float delay, int loops, UILoopType loopType,
                                  Done onDone);
void BindOwner(UIAnimationHandle handle, engine::Object* owner);

}  // namespace zorvan::UIAnimationFx
