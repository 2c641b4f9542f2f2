/*
 * Forwards the handle's operations to the static functions of UIAnimationManager, passing just the
 * id. The setters return a copy of the handle with the same id, so calls can be chained, as in
 * h.SetEase(ease).SetDelay(0.5f).
 */
#include "src/tween/UIAnimationHandle.h"

#include "src/tween/UIAnimationManager.h"

namespace zorvan {

bool UIAnimationHandle::IsActive() const { return UIAnimationManager::IsActive(id); }

UIAnimationHandle UIAnimationHandle::SetEase(UIEase ease) const {
    UIAnimationManager::SetEase(id, ease);
    return *this;
}

UIAnimationHandle UIAnimationHandle::SetDelay(float delay) const {
    UIAnimationManager::SetDelay(id, delay);
    return *this;
}

UIAnimationHandle UIAnimationHandle::SetLoops(int loops, UILoopType loopType) const {
    UIAnimationManager::SetLoops(id, loops, loopType);
    return *this;
}

UIAnimationHandle UIAnimationHandle::OnComplete(std::function<void()> callback) const {
    UIAnimationManager::SetComplete(id, std::move(callback));
    return *this;
}

UIAnimationHandle UIAnimationHandle::Pause() const {
    UIAnimationManager::Pause(id);
    return *this;
}

// This is the manager's Play overload for an id, not the one that takes a record and starts it.
UIAnimationHandle UIAnimationHandle::Play() const {
    UIAnimationManager::Play(id);
    return *this;
}

void UIAnimationHandle::Complete() const { UIAnimationManager::Complete(id); }

void UIAnimationHandle::Kill() const { UIAnimationManager::Kill(id); }

}  // namespace zorvan
