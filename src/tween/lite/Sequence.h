#pragma once
// A wrapper around a runtime sequence; its own handle is always invalid. Appending a Tweener
// moves its tween into the sequence: set the tween up before appending, or set the sequence
// up afterwards.
#include <memory>

#include "src/tween/UISequence.h"
#include "src/tween/lite/Tween.h"

namespace zorvan::ZorvanTweenLite {

class Sequence : public Tween {
public:
    explicit Sequence(std::shared_ptr<UISequence> inner);
    Sequence(const Sequence&) = default;
    Sequence& operator=(const Sequence&) = default;

    // A new runtime sequence, already playing.
    static Sequence CreateAutoPlay();

    Sequence& Append(const Tweener& tween);
    Sequence& Play();
    Sequence& SetLoops(int loopCount, LoopType loopType = LoopType::Restart) {
        SetLoopsCore(loopCount, loopType);
        return *this;
    }
    void Kill(bool complete = false) { KillCore(complete); }

    const std::shared_ptr<UISequence>& Inner() const { return inner; }

protected:
    void SetEaseCore(Ease ease) override;
    void SetDelayCore(float delay) override;
    void SetLoopsCore(int loops, LoopType loopType) override;
    void SetUpdateCore(bool isIndependentUpdate) override;
    void CompleteCore() override;
    void KillCore(bool complete) override;

private:
    std::shared_ptr<UISequence> inner;
};

}  // namespace zorvan::ZorvanTweenLite
