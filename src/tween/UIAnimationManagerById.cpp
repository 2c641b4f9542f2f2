// Operations on one tween by its id. Every one does nothing for 0, an unregistered or a stale
// id, and none creates the runtime.
#include "src/tween/GuardedCall.h"
#include "src/tween/TimeValues.h"
#include "src/tween/UIAnimationManager.h"

namespace zorvan {

// Reads and changes single tweens through their ids. The setters share one path: FindForChange
// looks the record up, touches it, and only then is the field written. Pause and Play also keep
// runningCount in line with the unpaused records in active. Complete and Kill split on isUpdating:
// inside a step they leave flags on the record, outside one they take it out of its list and
// recycle it at once.
UIAnimation* UIAnimationManager::Find(int id) { return instance ? instance->TryGet(id) : nullptr; }

UIAnimation* UIAnimationManager::FindForChange(int id) {
    if (!instance) return nullptr;
    size_t index;
    UIAnimation* r = instance->TryGet(id, &index);
    // Must come before the caller's write. For a pending record index is npos, which Touch
    // accepts.
    if (r) instance->Touch(*r, index);
    return r;
}

bool UIAnimationManager::IsActive(int id) {
    UIAnimation* r = Find(id);
    // A record killed during a step stays registered for a while, so the flag is what makes it
    // inactive at once.
    return r && !r->Killed;
}

void UIAnimationManager::SetEase(int id, UIEase ease) {
    UIAnimation* r = FindForChange(id);
    if (!r) return;
    r->Ease = ease;
}

void UIAnimationManager::SetDelay(int id, float delay) {
    UIAnimation* r = FindForChange(id);
    if (!r) return;
    // The wait starts over with the full new delay; time already waited does not count.
    r->Delay = r->DelayRemaining = TimeValues::Normalize(delay);
}

void UIAnimationManager::SetLoops(int id, int loops, UILoopType loopType) {
    UIAnimation* r = FindForChange(id);
    if (!r) return;
    // Any negative count becomes -1, while 0 and 1 both mean a single run: -5 gives -1, 0 gives 1,
    // 3 stays 3.
    r->Loops = loops < 0 ? -1 : (loops < 2 ? 1 : loops);
    r->LoopType = loopType;
}

void UIAnimationManager::SetComplete(int id, std::function<void()> callback) {
    UIAnimation* r = FindForChange(id);
    if (!r) return;
    r->SetCompleteCallback(std::move(callback));
}

void UIAnimationManager::SetStart(int id, std::function<void()> callback) {
    UIAnimation* r = FindForChange(id);
    if (!r) return;
    r->SetStartCallback(std::move(callback));
}

void UIAnimationManager::SetUpdate(int id, std::function<void()> callback) {
    UIAnimation* r = FindForChange(id);
    if (!r) return;
    r->SetUpdateCallback(std::move(callback));
}

void UIAnimationManager::SetOwner(int id, engine::Object* owner) {
    UIAnimation* r = FindForChange(id);
    if (!r) return;
    r->Owner.Reset(owner);
    // Runs after the new owner is stored, so that it resolves against that one.
    r->ResolveValidityTarget();
}

void UIAnimationManager::SetTimeScale(int id, float timeScale) {
    UIAnimation* r = FindForChange(id);
    if (!r) return;
    r->TimeScale = TimeValues::Normalize(timeScale);
}

void UIAnimationManager::SetUpdateMode(int id, bool useUnscaledTime) {
    UIAnimation* r = FindForChange(id);
    if (!r) return;
    r->UseUnscaledTime = useUnscaledTime;
}

UIEase UIAnimationManager::GetEase(int id) {
    UIAnimation* r = Find(id);
    // Linear is also the answer for an unknown id, so it does not prove that the tween exists.
    return r ? r->Ease : UIEase::Linear;
}

void UIAnimationManager::Pause(int id) {
    UIAnimation* r = FindForChange(id);
    if (!r) return;
    // A second pause must not lower runningCount again.
    if (r->Paused) return;
    r->Paused = true;
    // Pending records are not in runningCount yet, so only one in active changes it.
    if (auto slot = instance->Locate(*r); slot && !slot->pending) --instance->runningCount;
    instance->RefreshEnabledState();
}

void UIAnimationManager::Play(int id) {
    UIAnimation* r = FindForChange(id);
    if (!r) return;
    if (r->Paused) {
        r->Paused = false;
        if (auto slot = instance->Locate(*r); slot && !slot->pending) ++instance->runningCount;
    }
    instance->SetEnabled(true);
}

void UIAnimationManager::Complete(int id) {
    UIAnimation* r = FindForChange(id);
    if (!r) return;
    UIAnimationManager* m = instance;
    if (m->isUpdating) {
        m->RequestCompletion(*r);
        return;
    }
    if (r->Completing) return;
    // Out of the list before its callbacks run, so they can no longer reach this record by its id.
    Record record = m->Take(*r);
    if (!record) return;
    record->CompleteRequested = true;
    record->Completing = true;
    detail::Guarded([&] { return record->Tick(0); }, "UIAnimationManager: a tween failed while completing");
    record->Completing = false;
    // The callbacks may have torn the runtime down; the record then goes with it.
    if (instance == m) {
        m->Recycle(std::move(record));
        m->RefreshEnabledState();
    }
}

void UIAnimationManager::Kill(int id) {
    UIAnimation* r = Find(id);
    if (!r) return;
    instance->KillRecord(*r);
}

void UIAnimationManager::KillRecord(UIAnimation& record) {
    // The step is walking the lists, so the record is only flagged and stays in its slot.
    if (isUpdating) {
        Touch(record);
        record.Killed = true;
        killedDuringUpdate = true;
        return;
    }
    if (Record taken = Take(record)) {
        Recycle(std::move(taken));
        RefreshEnabledState();
    }
}

}  // namespace zorvan
