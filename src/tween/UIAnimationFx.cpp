/*
 * Starts tweens whose ease, delay, loops and completion callback come as arguments of the same
 * call. Most effects go through UIAnimationExtensions, which plays the tween first, and With then
 * sets the rest by the returned id. SizeX has no counterpart there, so it takes a record from
 * Rent, fills in its range and receiver and plays it with the settings already inside. Both ways
 * give an empty handle when nothing was started.
 */
#include "src/tween/UIAnimationFx.h"

#include <algorithm>

#include "src/tween/TweenTargets.h"
#include "src/tween/UIAnimationExtensions.h"
#include "src/tween/UIAnimationManager.h"

namespace zorvan::UIAnimationFx {
namespace {

// The common settings, applied to a tween just started: the same fields Rent would set.
UIAnimationHandle With(UIAnimationHandle h, UIEase ease, float delay, int loops, UILoopType loopType, Done onDone) {
    // An id of 0 means that nothing was started; onDone is then dropped without being called.
    if (!h.id) return h;
    h.SetEase(ease).SetDelay(delay).SetLoops(loops, loopType);
    // An empty onDone is not passed on, so the tween's completion callback is left alone.
    if (onDone) h.OnComplete(std::move(onDone));
    return h;
}

}  // namespace

// Does not play the record: the caller sets the range and the target, then hands it to Play.
std::unique_ptr<UIAnimation> Rent(UIAnimationType type, UIEase ease, float delay, int loops, UILoopType loopType,
                                  Done onDone) {
    auto r = UIAnimationManager::Rent();
    if (!r) return nullptr;
    r->Type = type;
    r->CompleteCallback = std::move(onDone);
    // DelayRemaining is what the steps count down, while Delay keeps the full length, from which
    // DetachForSequence starts the count again. A negative delay becomes 0.
    r->Delay = r->DelayRemaining = std::max(delay, 0.f);
    // Negative counts are stored as -1, 0 and 1 as 1, and larger ones as they are: -5 gives -1, 0
    // gives 1, 3 gives 3.
    r->Loops = loops < 0 ? -1 : (loops < 2 ? 1 : loops);
    r->Ease = ease;
    r->LoopType = loopType;
    return r;
}

void BindOwner(UIAnimationHandle handle, engine::Object* owner) { UIAnimationManager::SetOwner(handle.id, owner); }

UIAnimationHandle MoveX(engine::Node* target, float toX, float duration, UIEase ease, float delay, int loops,
                        UILoopType loopType, Done onDone) {
    return With(UIAnimationExtensions::UILocalMoveX(target, toX, duration), ease, delay, loops, loopType,
                std::move(onDone));
}

UIAnimationHandle MoveY(engine::Node* target, float toY, float duration, UIEase ease, float delay, int loops,
                        UILoopType loopType, Done onDone) {
    return With(UIAnimationExtensions::UILocalMoveY(target, toY, duration), ease, delay, loops, loopType,
                std::move(onDone));
}

UIAnimationHandle MoveTo(engine::Node* target, Vector3 toLocal, float duration, UIEase ease, float delay, int loops,
                         UILoopType loopType, Done onDone) {
    return With(UIAnimationExtensions::UILocalMoveTo(target, toLocal, duration), ease, delay, loops, loopType,
                std::move(onDone));
}

UIAnimationHandle Scale(engine::Node* target, float toScale, float duration, UIEase ease, float delay, int loops,
                        UILoopType loopType, Done onDone) {
    return With(UIAnimationExtensions::UIScaleTo(target, toScale, duration), ease, delay, loops, loopType,
                std::move(onDone));
}

UIAnimationHandle RotateZ(engine::Node* target, float toZ, float duration, UIEase ease, float delay, int loops,
                          UILoopType loopType, Done onDone) {
    // The end is a whole Euler vector: from (10, 20, 30) with toZ 90 the tween runs to (0, 0, 90),
    // and halfway in value it is at (5, 10, 60).
    return With(UIAnimationExtensions::UIRotateTo(target, Vector3{0, 0, toZ}, duration), ease, delay, loops,
                loopType, std::move(onDone));
}

UIAnimationHandle FadeCG(engine::CanvasGroup* target, float toAlpha, float duration, UIEase ease, float delay,
                         int loops, UILoopType loopType, Done onDone) {
    return With(UIAnimationExtensions::UIFadeTo(target, toAlpha, duration), ease, delay, loops, loopType,
                std::move(onDone));
}

UIAnimationHandle FadeG(engine::Graphic* target, float toAlpha, float duration, UIEase ease, float delay, int loops,
                        UILoopType loopType, Done onDone) {
    return With(UIAnimationExtensions::UIFadeTo(target, toAlpha, duration), ease, delay, loops, loopType,
                std::move(onDone));
}

UIAnimationHandle ColorG(engine::Graphic* target, Color toColor, float duration, UIEase ease, float delay, int loops,
                         UILoopType loopType, Done onDone) {
    return With(UIAnimationExtensions::UIColorTo(target, toColor, duration), ease, delay, loops, loopType,
                std::move(onDone));
}

UIAnimationHandle Fill(engine::Image* target, float toAmount, float duration, UIEase ease, float delay, int loops,
                       UILoopType loopType, Done onDone) {
    return With(UIAnimationExtensions::UIFillTo(target, toAmount, duration), ease, delay, loops, loopType,
                std::move(onDone));
}

UIAnimationHandle SizeX(engine::RectTransform* target, float toWidth, float duration, UIEase ease, float delay,
                        int loops, UILoopType loopType, Done onDone) {
    if (!target) return {};
    auto r = Rent(UIAnimationType::Float, ease, delay, loops, loopType, std::move(onDone));
    if (!r) return {};
    r->Duration = duration;
    r->FromFloat = target->SizeDelta().x;
    r->ToFloat = toWidth;
    // The owner ties the tween to the rect; the receiver still resolves the id itself, since it
    // holds no pointer.
    r->Owner = target;
    r->FloatCallback = [id = target->Id()](float width) {
        if (auto* rt = TweenTargets::Resolve<engine::RectTransform>(id)) {
            // The size is read afresh at each step and only x is replaced, so changes made to the
            // height during the tween stay.
            engine::Vector2 size = rt->SizeDelta();
            size.x = width;
            rt->SetSizeDelta(size);
        }
    };
    return UIAnimationManager::Play(std::move(r));
}

UIAnimationHandle Value(float from, float to, float duration, std::function<void(float)> setter, UIEase ease,
                        float delay, int loops, UILoopType loopType, Done onDone) {
    return With(UIAnimationExtensions::UIValueTo(from, to, duration, std::move(setter)), ease, delay, loops, loopType,
                std::move(onDone));
}

}  // namespace zorvan::UIAnimationFx
