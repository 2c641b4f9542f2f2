#pragma once
// Fluent wrappers over the handle-based runtime. A wrapper keeps no timing state: every
// setter acts on the live runtime tween at the moment of the call and returns the same
// wrapper. On a wrapper whose tween ended or never started every call does nothing.
#include <cstdint>

#include "src/tween/UIAnimationHandle.h"
#include "src/tween/lite/Ease.h"

namespace zorvan::ZorvanTweenLite {

// Only Yoyo ping-pongs; Restart and Incremental both restart.
enum class LoopType : int32_t { Restart = 0, Yoyo = 1, Incremental = 2 };
// Accepted by TweenLocalRotate and otherwise ignored.
enum class RotateMode : int32_t { Fast = 0, FastBeyond360 = 1, WorldAxis = 2 };

class Tween {
public:
    virtual ~Tween() = default;

    UIAnimationHandle Handle() const { return handle; }
    Tween& SetEase(Ease ease);
    Tween& SetDelay(float delay);
    Tween& SetLoops(int loops, LoopType loopType = LoopType::Restart);
    // True: driven by real (unscaled) time.
    Tween& SetUpdate(bool isIndependentUpdate = true);
    Tween& Complete();
    // With complete, the end value is written and the completion callback runs.
    void Kill(bool complete = false);

    static UIEase ToUIEase(Ease ease) { return ZorvanTweenLite::ToUIEase(ease); }

protected:
    explicit Tween(UIAnimationHandle h = {}) : handle(h) {}
    // Copies only through the derived wrappers, so a sequence never slices into a bare Tween.
    Tween(const Tween&) = default;
    Tween& operator=(const Tween&) = default;

    virtual void SetEaseCore(Ease ease);
    virtual void SetDelayCore(float delay);
    virtual void SetLoopsCore(int loops, LoopType loopType);
    virtual void SetUpdateCore(bool isIndependentUpdate);
    virtual void CompleteCore();
    virtual void KillCore(bool complete);

    UIAnimationHandle handle;
};

// A single runtime tween.
class Tweener : public Tween {
public:
    explicit Tweener(UIAnimationHandle h = {}) : Tween(h) {}
    Tweener(const Tweener&) = default;
    Tweener& operator=(const Tweener&) = default;

    Tweener& SetEase(Ease ease) {
        SetEaseCore(ease);
        return *this;
    }
    Tweener& SetDelay(float delay) {
        SetDelayCore(delay);
        return *this;
    }
    Tweener& SetUpdate(bool isIndependentUpdate = true) {
        SetUpdateCore(isIndependentUpdate);
        return *this;
    }
};

}  // namespace zorvan::ZorvanTweenLite
