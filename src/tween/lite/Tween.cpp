/*
 * Splits each fluent call in two: the public method returns the wrapper, and a virtual Core method
 * acts on the handle. Sequence overrides the Core methods, so a call through a Tween reference
 * still reaches its inner sequence.
 */
#include "src/tween/lite/Tween.h"

#include "src/tween/UIAnimationManager.h"

namespace zorvan::ZorvanTweenLite {

Tween& Tween::SetEase(Ease ease) {
    SetEaseCore(ease);
    return *this;
}

Tween& Tween::SetDelay(float delay) {
    SetDelayCore(delay);
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType loopType) {
    SetLoopsCore(loops, loopType);
    return *this;
}

Tween& Tween::SetUpdate(bool isIndependentUpdate) {
    SetUpdateCore(isIndependentUpdate);
    return *this;
}

Tween& Tween::Complete() {
    CompleteCore();
    return *this;
}

void Tween::Kill(bool complete) { KillCore(complete); }

void Tween::SetEaseCore(Ease ease) { handle.SetEase(ToUIEase(ease)); }

void Tween::SetDelayCore(float delay) { handle.SetDelay(delay); }

void Tween::SetLoopsCore(int loops, LoopType loopType) {
    handle.SetLoops(loops, loopType == LoopType::Yoyo ? UILoopType::Yoyo : UILoopType::Restart);
}

// Goes to the manager by id, while the other setters go through the handle.
void Tween::SetUpdateCore(bool isIndependentUpdate) { UIAnimationManager::SetUpdateMode(handle.id, isIndependentUpdate); }

void Tween::CompleteCore() { handle.Complete(); }

void Tween::KillCore(bool complete) {
    // Exactly one of the two endings is requested, never a completion followed by a kill.
    if (complete) handle.Complete();
    else handle.Kill();
}

}  // namespace zorvan::ZorvanTweenLite
