/*
 * Owns the running tweens and sequences and steps them from Update. Rent takes a record from the
 * pool, Play gives it an id and puts it in active, and Recycle brings it back at its end. active
 * and steps run in parallel by index, and indexById leads from an id to that index. While TickAll
 * walks the lists, new tweens and sequences wait in pendingAdds and pendingSequences, and
 * FinishStep moves them in. StepAt advances an ordinary tween from its compact step and leaves the
 * other cases to the record's own Tick.
 */
#include "src/tween/UIAnimationManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Player.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "src/tween/GuardedCall.h"
#include "src/tween/TimeValues.h"
#include "src/tween/TweenTargets.h"
#include "src/tween/UIEaseCurves.h"
#include "src/tween/UISequence.h"

namespace zorvan {
namespace {

// Runs during static initialisation; the constant exists just to make that happen. The hook clears
// the statics, so a manager pointer from before a player start is not used again.
const bool startupHookAdded = [] {
    engine::Player::AddStartupHook([] { UIAnimationManager::ResetStatics(); });
    return true;
}();


}  // namespace

UIAnimationManager* UIAnimationManager::instance = nullptr;
bool UIAnimationManager::applicationQuitting = false;

UIAnimationManager::UIAnimationManager()
    : indexById(InitialCapacity, &mapMemory), pendingIndexById(16, &mapMemory) {
    active.reserve(InitialCapacity);
    steps.reserve(InitialCapacity);
    pendingAdds.reserve(16);
    pool.reserve(InitialCapacity);
    sequences.reserve(32);
    pendingSequences.reserve(8);
}

UIAnimationManager::~UIAnimationManager() {
    if (instance == this) Teardown();
}

// Creates the manager on first use, on a hidden node that is kept across scene loads. Once the
// application is quitting it returns what exists and creates nothing, so callers must be ready for
// null.
UIAnimationManager* UIAnimationManager::Instance() {
    if (instance || applicationQuitting) return instance;
    engine::Node* node = engine::Node::Create("[ZorvanTweenLite]");
    node->SetHideFlags(engine::HideFlags::HideInHierarchy);
    engine::SceneManager::DontDestroyOnLoad(node);
    instance = node->AddComponent<UIAnimationManager>();
    return instance;
}

void UIAnimationManager::ResetStatics() {
    instance = nullptr;
    applicationQuitting = false;
}

void UIAnimationManager::OnApplicationQuit() { applicationQuitting = true; }

void UIAnimationManager::OnDestroy() {
    if (instance == this) Teardown();
}

void UIAnimationManager::Teardown() {
    if (stepGuard) {
        // Destroyed from a callback inside the step: a record may still be running its step,
        // so none is reset or freed before the step unwinds.
        stepGuard->destroyed = true;
        for (auto* list : {&active, &pendingAdds})
            for (Record& r : *list) stepGuard->orphans.push_back(std::move(r));
        stepGuard = nullptr;
    } else {
        for (size_t i = active.size(); i-- > 0;) Recycle(std::move(active[i]));
        for (size_t i = pendingAdds.size(); i-- > 0;) Recycle(std::move(pendingAdds[i]));
    }
    active.clear();
    steps.clear();
    pendingAdds.clear();
    indexById.clear();
    pendingIndexById.clear();
    runningCount = 0;
    for (auto* list : {&sequences, &pendingSequences})
        for (auto& s : *list) {
            // Callers may hold a sequence longer than this manager, so its indexes are cleared
            // before the lists go; a later UnregisterSequence would otherwise use a stale slot.
            s->registeredIndex = s->pendingIndex = -1;
            s->DisposeChildren();
        }
    sequences.clear();
    pendingSequences.clear();
    instance = nullptr;
}

// Null when the application is quitting and no manager exists. A pooled record was already reset
// by Recycle, so it comes out ready to fill. The caller owns it until it passes it to Play.
std::unique_ptr<UIAnimation> UIAnimationManager::Rent() {
    UIAnimationManager* m = Instance();
    if (!m) return nullptr;
    if (m->pool.empty()) return std::make_unique<UIAnimation>();
    Record r = std::move(m->pool.back());
    m->pool.pop_back();
    return r;
}

void UIAnimationManager::Recycle(Record record) {
    record->ResetForRent();
    pool.push_back(std::move(record));
}

// Without a manager the record is simply freed, and none is created to take it back.
void UIAnimationManager::ReleaseDetached(std::unique_ptr<UIAnimation> animation) {
    if (animation && instance) instance->Recycle(std::move(animation));
}

// Ids run upward, wrap from 2147483647 to -2147483648 and skip 0, which marks an empty handle:
// after -1 comes 1. Ids of tweens still in the lists are passed over.
int32_t UIAnimationManager::NextId() {
    do {
        nextId = nextId == std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::min() : nextId + 1;
        if (nextId == 0) nextId = 1;
    } while (TryGet(nextId));
    return nextId;
}

UIAnimationHandle UIAnimationManager::Play(std::unique_ptr<UIAnimation> animation) {
    UIAnimationManager* m = Instance();
    if (!m || !animation) return {};
    UIAnimation& a = *animation;
    a.Delay = TimeValues::Normalize(a.Delay);
    a.DelayRemaining = TimeValues::Normalize(a.DelayRemaining);
    a.Duration = TimeValues::Normalize(a.Duration);
    a.TimeScale = TimeValues::Normalize(a.TimeScale);
    if (!a.HasFiniteParameters()) {
        m->Recycle(std::move(animation));
        return {};
    }
    a.Id = m->NextId();
    if (a.Duration > 0) {
        float inverse = 1.f / a.Duration;
        // A tiny duration can have an infinite inverse: 1 / 1e-39 exceeds the float range. A
        // finite value takes its place, so that an elapsed time of 0 times the inverse gives 0 and
        // not NaN.
        a.DurationInverse = std::isinf(inverse) ? TimeValues::FloatMax : inverse;
    } else {
        a.DurationInverse = 0;
    }
    a.ResolveValidityTarget();
    const int32_t id = a.Id;
    // A tween started from a callback must not grow active or steps, since StepAt holds a
    // reference into steps during the walk. Its handle works at once, as TryGet looks in the
    // pending map too.
    if (m->isUpdating) {
        m->pendingIndexById[id] = static_cast<int32_t>(m->pendingAdds.size());
        m->pendingAdds.push_back(std::move(animation));
        return UIAnimationHandle(id);
    }
    m->indexById[id] = static_cast<int32_t>(m->active.size());
    if (!a.Paused) ++m->runningCount;
    m->steps.push_back(TweenStep::For(a));
    m->active.push_back(std::move(animation));
    m->RefreshEnabledState();
    return UIAnimationHandle(id);
}

// Finds a record in either list; for a pending one activeIndex stays npos. An entry whose slot no
// longer holds that id is erased on the way, so a lookup can change the maps.
UIAnimation* UIAnimationManager::TryGet(int id, size_t* activeIndex) {
    if (activeIndex) *activeIndex = npos;
    if (id == 0) return nullptr;
    if (auto it = indexById.find(id); it != indexById.end()) {
        auto index = static_cast<size_t>(it->second);
        if (index < active.size() && active[index]->Id == id) {
            if (activeIndex) *activeIndex = index;
            return active[index].get();
        }
        indexById.erase(it);
    }
    if (auto it = pendingIndexById.find(id); it != pendingIndexById.end()) {
        auto index = static_cast<size_t>(it->second);
        if (index < pendingAdds.size() && pendingAdds[index]->Id == id) return pendingAdds[index].get();
        pendingIndexById.erase(it);
    }
    return nullptr;
}

// The last entry fills the gap: with five tweens, removing index 1 moves index 4 there and
// corrects its map entry, so no other index changes. With recycle set the record goes to the pool
// and the returned pointer is null; otherwise the caller owns it.
UIAnimationManager::Record UIAnimationManager::RemoveAtSwapBack(size_t index, bool recycle) {
    Record record = std::move(active[index]);
    // StepAt advances elapsed time and delay in the step alone, so the step must give them back
    // before the record leaves.
    steps[index].Release(*record);
    if (!record->Paused) --runningCount;
    indexById.erase(record->Id);
    if (index + 1 != active.size()) {
        active[index] = std::move(active.back());
        steps[index] = steps.back();
        indexById[active[index]->Id] = static_cast<int32_t>(index);
    }
    active.pop_back();
    steps.pop_back();
    if (recycle) Recycle(std::move(record));
    if (!isUpdating) RefreshEnabledState();
    return record;
}

UIAnimationManager::Record UIAnimationManager::RemovePending(size_t index) {
    Record record = std::move(pendingAdds[index]);
    pendingIndexById.erase(record->Id);
    if (index + 1 != pendingAdds.size()) {
        pendingAdds[index] = std::move(pendingAdds.back());
        pendingIndexById[pendingAdds[index]->Id] = static_cast<int32_t>(index);
    }
    pendingAdds.pop_back();
    return record;
}

// Compares the record's address and not just its id, so another record that carries the same id is
// not taken for this one.
std::optional<UIAnimationManager::Slot> UIAnimationManager::Locate(const UIAnimation& record) const {
    if (auto it = indexById.find(record.Id); it != indexById.end()) {
        auto index = static_cast<size_t>(it->second);
        if (index < active.size() && active[index].get() == &record) return Slot{false, index};
    }
    if (auto it = pendingIndexById.find(record.Id); it != pendingIndexById.end()) {
        auto index = static_cast<size_t>(it->second);
        if (index < pendingAdds.size() && pendingAdds[index].get() == &record) return Slot{true, index};
    }
    return std::nullopt;
}

UIAnimationManager::Record UIAnimationManager::Take(const UIAnimation& record) {
    auto slot = Locate(record);
    if (!slot) return nullptr;
    return slot->pending ? RemovePending(slot->index) : RemoveAtSwapBack(slot->index, false);
}

// Paused tweens alone do not need Update, so a manager holding only those is switched off. Code
// that changes these lists or the count outside a step has to call this afterwards, or a new tween
// would wait unstepped.
void UIAnimationManager::RefreshEnabledState() {
    SetEnabled(runningCount > 0 || pausedCompletionWaiting || !sequences.empty() || !pendingAdds.empty() ||
               !pendingSequences.empty());
}

// A paused record is not in runningCount, so the flag keeps Update coming for the request to be
// seen.
void UIAnimationManager::RequestCompletion(UIAnimation& record) {
    record.CompleteRequested = true;
    if (record.Paused) pausedCompletionWaiting = true;
}

void UIAnimationManager::Prewarm(int count, int sequenceCount) {
    UIAnimationManager* m = Instance();
    if (!m) return;
    const auto c = static_cast<size_t>(std::max(count, 0));
    const auto s = static_cast<size_t>(std::max(sequenceCount, 0));
    m->active.reserve(c);
    m->steps.reserve(c);
    m->pendingAdds.reserve(c);
    m->pool.reserve(c);
    m->sequences.reserve(s);
    m->pendingSequences.reserve(s);
    if (m->active.empty() && m->pendingAdds.empty() && c > InitialCapacity) {
        // Fill the map node pool once, so later starts find their nodes there.
        m->indexById.reserve(c);
        for (size_t i = 0; i < c; ++i) m->indexById.emplace(static_cast<int32_t>(i) + 1, 0);
        m->indexById.clear();
        m->pendingIndexById.reserve(c);
    }
    while (m->pool.size() < c) m->pool.push_back(std::make_unique<UIAnimation>());
    if (m->active.empty() && m->sequences.empty()) m->SetEnabled(false);
}

void UIAnimationManager::TrimPool(int keepCount) {
    UIAnimationManager* m = instance;
    if (!m) return;
    const auto keep = static_cast<size_t>(std::max(keepCount, 0));
    while (m->pool.size() > keep) m->pool.pop_back();
    m->pool.shrink_to_fit();
}

UIAnimationHandle UIAnimationManager::DelayCall(float delay, std::function<void()> callback, engine::Component* owner) {
    auto r = Rent();
    if (!r) return {};
    r->Type = UIAnimationType::Delay;
    // The wait is the tween's duration, and the callback is its completion. The comparison also
    // turns NaN into 0.
    r->Duration = delay > 0 ? delay : 0.f;
    r->CompleteCallback = std::move(callback);
    r->Owner.Reset(owner);
    return Play(std::move(r));
}

UIAnimationHandle UIAnimationManager::CustomTimeline(engine::Component* owner, std::function<bool(float)> step,
                                                     bool useUnscaledTime, float duration) {
    if (!step) return {};
    auto r = Rent();
    if (!r) return {};
    r->Type = UIAnimationType::CustomTimeline;
    r->Owner.Reset(owner);
    r->CustomTimelineCallback = std::move(step);
    r->UseUnscaledTime = useUnscaledTime;
    r->Duration = duration;
    return Play(std::move(r));
}

// Takes a tween out of the lists for a sequence. It loses its id, so old handles no longer find
// it, and it starts over with its full delay. Null means that it was not found, was killed, or is
// in active during a step, where removing it would shift the slots being walked.
std::unique_ptr<UIAnimation> UIAnimationManager::DetachForSequence(int id) {
    UIAnimationManager* m = instance;
    UIAnimation* r = m ? m->TryGet(id) : nullptr;
    if (!r || r->Killed) return nullptr;
    auto slot = m->Locate(*r);
    if (!slot || (!slot->pending && m->isUpdating)) return nullptr;
    Record record = slot->pending ? m->RemovePending(slot->index) : m->RemoveAtSwapBack(slot->index, false);
    record->Id = 0;
    record->Elapsed = 0;
    record->CompletedLoops = 0;
    record->Reverse = record->Paused = record->Killed = false;
    record->CompleteRequested = record->Completing = record->StartCallbackInvoked = false;
    record->DelayRemaining = record->Delay;
    if (!m->isUpdating) m->RefreshEnabledState();
    return record;
}

// During a step the sequence waits in the pending list, and the index checks keep it from being
// added twice. shared_from_this makes the manager a co-owner, so the sequence must already be held
// by a shared_ptr.
void UIAnimationManager::RegisterSequence(UISequence& sequence) {
    UIAnimationManager* m = Instance();
    if (!m) return;
    if (m->isUpdating) {
        if (sequence.registeredIndex < 0 && sequence.pendingIndex < 0) {
            sequence.pendingIndex = static_cast<int32_t>(m->pendingSequences.size());
            m->pendingSequences.push_back(sequence.shared_from_this());
        }
    } else if (sequence.registeredIndex < 0) {
        sequence.registeredIndex = static_cast<int32_t>(m->sequences.size());
        m->sequences.push_back(sequence.shared_from_this());
    }
    m->RefreshEnabledState();
}

// Serves both lists: slot names the index member that belongs to the given list, and the sequence
// moved into the gap gets its new position there.
static void RemoveSequenceAt(std::vector<std::shared_ptr<UISequence>>& list, size_t index, int32_t UISequence::*slot) {
    (*list[index]).*slot = -1;
    if (index + 1 != list.size()) {
        list[index] = std::move(list.back());
        (*list[index]).*slot = static_cast<int32_t>(index);
    }
    list.pop_back();
}

void UIAnimationManager::UnregisterSequence(UISequence& sequence) {
    UIAnimationManager* m = instance;
    if (!m) return;
    if (sequence.pendingIndex >= 0) {
        RemoveSequenceAt(m->pendingSequences, static_cast<size_t>(sequence.pendingIndex), &UISequence::pendingIndex);
    } else if (m->isUpdating) {
        return;  // it reports false at its next step and leaves then
    } else if (sequence.registeredIndex >= 0) {
        RemoveSequenceAt(m->sequences, static_cast<size_t>(sequence.registeredIndex), &UISequence::registeredIndex);
    }
    m->RefreshEnabledState();
}

// Mirrors the record's own step for a tween inside its current loop; anything else, or a
// value write that changed some record, goes on in the record.
inline bool UIAnimationManager::StepAt(size_t i, float scaled, float unscaled, float rawScaled, float rawUnscaled,
                                       const StepGuard& guard) {
    TweenStep& s = steps[i];
    if (s.Kind != TweenStepKind::Slow) {
        engine::Object* target = engine::Object::Find(s.Target);
        if (target || !s.Has(TweenStep::CheckTarget)) {
            float dt = s.Has(TweenStep::Unscaled) ? unscaled : scaled;
            if (!s.Has(TweenStep::Plain)) {
                if (s.Has(TweenStep::Paused)) return true;
                if (s.TimeScale != 1.f) {
                    dt *= s.TimeScale;
                    if (std::isinf(dt)) dt = TimeValues::FloatMax;
                }
            }
            // The delay counts down here while some is left: 0.1 with a dt of 0.016 leaves 0.084.
            // The step that uses it up, like the one that reaches the duration, goes to the record
            // with the raw delta.
            if (s.DelayRemaining > 0.f) {
                if (const float left = s.DelayRemaining - dt; left > 0.f) {
                    s.DelayRemaining = left;
                    return true;
                }
            } else if (const float elapsed = TimeValues::SafeAddFinite(s.Elapsed, dt); elapsed < s.Duration) {
                // With Duration 0.5, an elapsed 0.48 plus 0.016 is 0.496, which is 0.992 of the
                // way, or 0.008 in reverse. One more such step passes 0.5 and falls through to the
                // record.
                s.Elapsed = elapsed;
                // Not clamped as the record clamps it: inside the loop it is never below 0 and at
                // most rounds up to 1, and the curve gives 0 and 1 at and beyond its ends.
                const float raw = elapsed * s.DurationInverse;
                const float d = s.Has(TweenStep::Reverse) ? 1.f - raw : raw;
                // A setter run by the write may alter records. Touch then raises the count, and
                // the difference sends this step to FinishChangedStep.
                const uint32_t before = changes;
                s.Write(target, [&]() -> UIAnimation& { return *active[i]; },
                        UIEaseUtility::detail::EvaluateCurve(static_cast<UIEase>(s.Ease), d));
                return guard.destroyed || changes == before || FinishChangedStep(i, guard);
            }
        }
    }
    return StepRecord(i, rawScaled, rawUnscaled, guard);
}

// The value is already written, so the record finishes this step instead of ticking a second time.
// Teardown empties steps, so the step is rebuilt only while the manager still stands.
bool UIAnimationManager::FinishChangedStep(size_t i, const StepGuard& guard) {
    UIAnimation& r = *active[i];
    steps[i].Release(r);
    const bool keep = r.FinishValueStep();
    if (keep && !guard.destroyed) steps[i] = TweenStep::For(r);
    return keep;
}

bool UIAnimationManager::StepRecord(size_t i, float rawScaled, float rawUnscaled, const StepGuard& guard) {
    UIAnimation& r = *active[i];
    steps[i].Release(r);
    const bool keep = r.Tick(r.UseUnscaledTime ? rawUnscaled : rawScaled);
    if (keep && !guard.destroyed) steps[i] = TweenStep::For(r);
    return keep;
}

void UIAnimationManager::Update() { TickAll(engine::Time::DeltaTime(), engine::Time::UnscaledDeltaTime()); }

void UIAnimationManager::TickAll(float deltaTime, float unscaledDeltaTime) {
    if (isUpdating) return;
    isUpdating = true;
    pausedCompletionWaiting = false;
    StepGuard guard;
    stepGuard = &guard;
    // Ends the step on a return and on an exception alike. It is declared after guard, so it runs
    // first and the orphans held by guard are freed last. After a teardown it leaves the manager
    // alone.
    struct Finish {
        UIAnimationManager& m;
        const StepGuard& guard;
        ~Finish() {
            if (guard.destroyed) return;
            m.stepGuard = nullptr;
            m.FinishStep();
        }
    } finish{*this, guard};

    // Backwards, so the record swapped into a freed slot has already been stepped.
    const float scaled = TimeValues::Normalize(deltaTime), unscaled = TimeValues::Normalize(unscaledDeltaTime);
    // One guard around the whole walk: a tween that throws is dropped and the walk goes on
    // below it.
    for (size_t i = active.size(); i > 0;) {
        detail::Guarded(
            [&] {
                for (; i > 0; --i) {
                    const bool keep = StepAt(i - 1, scaled, unscaled, deltaTime, unscaledDeltaTime, guard);
                    if (guard.destroyed) break;
                    if (!keep) RemoveAtSwapBack(i - 1, true);
                }
                return true;
            },
            "UIAnimationManager: a tween failed with an unknown error");
        if (guard.destroyed) return;
        // i is above 0 here when a tween threw, and i - 1 is still its index: a throw at i = 3
        // removes index 2, and the walk resumes at index 1.
        if (i > 0) RemoveAtSwapBack(--i, true);
    }
    for (size_t i = sequences.size(); i-- > 0;) {
        // The copy keeps the sequence alive through its Tick, even if a teardown clears the list
        // meanwhile.
        std::shared_ptr<UISequence> s = sequences[i];
        const float dt = s->UseUnscaledTime() ? unscaledDeltaTime : deltaTime;
        bool keep = detail::Guarded([&] { return s->Tick(dt); }, "UIAnimationManager: a sequence failed with an unknown error");
        if (guard.destroyed) return;
        if (!keep) {
            if (!s->IsKilled() && !s->IsCompleted()) s->Kill();
            RemoveSequenceAt(sequences, i, &UISequence::registeredIndex);
        }
    }
}

void UIAnimationManager::Touch(UIAnimation& record) {
    auto it = indexById.find(record.Id);
    Touch(record, it == indexById.end() ? npos : static_cast<size_t>(it->second));
}

// The raised count tells StepAt that some record changed. Releasing the step hands its progress
// over, so the record is current before it is altered.
void UIAnimationManager::Touch(UIAnimation& record, size_t activeIndex) {
    ++changes;
    if (activeIndex < active.size() && active[activeIndex].get() == &record) steps[activeIndex].Release(record);
}

void UIAnimationManager::FinishStep() {
    isUpdating = false;
    // Tweens killed during the walk kept their slots; they are taken out now, from the back, so
    // the entry swapped in has already been looked at.
    if (killedDuringUpdate) {
        killedDuringUpdate = false;
        for (size_t i = active.size(); i-- > 0;)
            if (active[i]->Killed) RemoveAtSwapBack(i, true);
    }
    // Pending tweens join after the removals and get their first step in the next update. One
    // killed while it waited goes straight to the pool.
    for (Record& r : pendingAdds) {
        if (r->Killed) {
            Recycle(std::move(r));
            continue;
        }
        indexById[r->Id] = static_cast<int32_t>(active.size());
        if (!r->Paused) ++runningCount;
        steps.push_back(TweenStep::For(*r));
        active.push_back(std::move(r));
    }
    pendingAdds.clear();
    // clear() wipes every bucket even when the map is empty: a prewarmed map has thousands.
    if (!pendingIndexById.empty()) pendingIndexById.clear();
    for (auto& s : pendingSequences) {
        s->pendingIndex = -1;
        if (s->IsKilled() || s->IsCompleted() || !s->IsPlaying() || s->registeredIndex >= 0) continue;
        s->registeredIndex = static_cast<int32_t>(sequences.size());
        sequences.push_back(std::move(s));
    }
    pendingSequences.clear();
    RefreshEnabledState();
}

}  // namespace zorvan
