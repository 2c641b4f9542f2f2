/*
 * Passes the fluent calls on to a shared runtime sequence, converting ease and loop types on the
 * way; copies of a wrapper drive the same sequence.
 */
#include "src/tween/lite/Sequence.h"

#include <stdexcept>

namespace zorvan::ZorvanTweenLite {

Sequence::Sequence(std::shared_ptr<UISequence> s) : inner(std::move(s)) {
    // Checked once here, so the other methods can use inner without a test.
    if (!inner) throw std::invalid_argument("Sequence: needs a runtime sequence");
}

// Items should be appended before the next Tick: an empty, undelayed sequence finishes there and
// ignores later appends.
Sequence Sequence::CreateAutoPlay() {
    auto s = UISequence::Create();
    s->Play();
    return Sequence(std::move(s));
}

Sequence& Sequence::Append(const Tweener& tween) {
    inner->Append(tween.Handle());
    return *this;
}

Sequence& Sequence::Play() {
    inner->Play();
    return *this;
}

void Sequence::SetEaseCore(Ease ease) { inner->SetEase(ToUIEase(ease)); }

void Sequence::SetDelayCore(float delay) { inner->SetDelay(delay); }

void Sequence::SetLoopsCore(int loops, LoopType loopType) {
    inner->SetLoops(loops, loopType == LoopType::Yoyo ? UILoopType::Yoyo : UILoopType::Restart);
}

void Sequence::SetUpdateCore(bool isIndependentUpdate) { inner->SetUpdate(isIndependentUpdate); }

void Sequence::CompleteCore() { inner->Complete(); }

void Sequence::KillCore(bool complete) {
    if (complete) inner->Complete();
    else inner->Kill();
}

}  // namespace zorvan::ZorvanTweenLite
