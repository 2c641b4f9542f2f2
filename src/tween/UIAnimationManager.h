#pragma once
// Owns every running UI tween and playing sequence and steps them once per frame: tweens
// first, then sequences. Lives as a component on a hidden object, "[ZorvanTweenLite]",
// created on first use and kept across scene loads; switches its per-frame step off while
// nothing runs. Callers hold integer handles; every operation on an ended tween does nothing.
//
// Callbacks run inside the step may start, kill, complete, pause or resume any tween or
// sequence, their own included: starts wait in a pending list until the end of the step,
// kills and completions become flags the records honour at their next step.
#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "src/tween/UIAnimation.h"
#include "src/tween/TweenStep.h"
#include "src/tween/UIAnimationHandle.h"

namespace zorvan {

class UISequence;

class UIAnimationManager final : public engine::Component {
public:
    static constexpr int InitialCapacity = 128;

    UIAnimationManager();
    UIAnimationManager(const UIAnimationManager&) = delete;
    ~UIAnimationManager() override;

    // The live manager, created on first use; null after the application quit notice.
    static UIAnimationManager* Instance();
    // Forgets the manager and the quit notice; runs at every engine start.
    static void ResetStatics();

    // A reset record to configure, or null without a manager.
    static std::unique_ptr<UIAnimation> Rent();
    // Starts a configured record; the invalid handle for no record, no manager or
    // non-finite parameters (the record is recycled then).
    static UIAnimationHandle Play(std::unique_ptr<UIAnimation> animation);
    static void Prewarm(int count, int sequenceCount = 0);
    static void TrimPool(int keepCount = 0);
    static UIAnimationHandle DelayCall(float delay, std::function<void()> callback, engine::Component* owner = nullptr);
    // The step function gets the seconds since the tween began and returns true to go on; it
    // gets +inf once when the tween is completed from outside.
    static UIAnimationHandle CustomTimeline(engine::Component* owner, std::function<bool(float)> step,
                                            bool useUnscaledTime = true, float duration = 0);

    // By id.
    static bool IsActive(int id);
    static void SetEase(int id, UIEase ease);
    static void SetDelay(int id, float delay);
    static void SetLoops(int id, int loops, UILoopType loopType);
    static void SetComplete(int id, std::function<void()> callback);
    static void SetStart(int id, std::function<void()> callback);
    static void SetUpdate(int id, std::function<void()> callback);
    static void SetOwner(int id, engine::Object* owner);
    static void SetTimeScale(int id, float timeScale);
    static void SetUpdateMode(int id, bool useUnscaledTime);
    static UIEase GetEase(int id);
    static void Pause(int id);
    static void Play(int id);
    static void Complete(int id);
    static void Kill(int id);

    // By target: a node matches tweens that animate it or any component on it, or are owned
    // by it or by a component on it; a component matches tweens it animates or owns.
    static void Kill(engine::Node* target);
    static void Complete(engine::Node* target);
    static void Kill(engine::Component* target);
    static void Complete(engine::Component* target);
    static void Kill(engine::Object* target);
    static void Complete(engine::Object* target);
    static void KillHierarchy(engine::Node* root);

    // Sequences.
    static std::unique_ptr<UIAnimation> DetachForSequence(int id);
    static void ReleaseDetached(std::unique_ptr<UIAnimation> animation);
    static void RegisterSequence(UISequence& sequence);
    static void UnregisterSequence(UISequence& sequence);

    // One step over every tween, then every sequence.
    void TickAll(float deltaTime, float unscaledDeltaTime);
    bool IsUpdating() const { return isUpdating; }
    int ActiveCount() const { return static_cast<int>(active.size()); }
    int RunningCount() const { return runningCount; }
    int PoolCount() const { return static_cast<int>(pool.size()); }
    int SequenceCount() const { return static_cast<int>(sequences.size()); }
    // The last id handed out; the next start takes the one after it. Lets tests reach the
    // wrap-around without starting two billion tweens.
    void SetLastIdForTesting(int32_t id) { nextId = id; }

    void Update() override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    using Record = std::unique_ptr<UIAnimation>;
    template <typename K, typename V>
    using Map = std::pmr::unordered_map<K, V>;

    // Where a registered record sits: its slot in active, or in pendingAdds.
    struct Slot {
        bool pending;
        size_t index;
    };

    static UIAnimation* Find(int id);
    // Find for a caller about to change the record: its entry hands the clock back first.
    static UIAnimation* FindForChange(int id);
    void Touch(UIAnimation& record);
    // The same for a record known to sit at that index of active (npos: not there).
    void Touch(UIAnimation& record, size_t activeIndex);
    // A step in progress. A callback may destroy the manager inside it: the records then stay
    // here until the step has unwound, and the step touches nothing of the manager any more.
    struct StepGuard {
        bool destroyed = false;
        std::vector<Record> orphans;
    };

    // One tween's step: from its entry in the common case, else by the record.
    [[gnu::always_inline]] bool StepAt(size_t index, float scaled, float unscaled, float rawScaled, float rawUnscaled,
                                       const StepGuard& guard);
    // The rest of a step whose value write changed some record.
    [[gnu::noinline]] bool FinishChangedStep(size_t index, const StepGuard& guard);
    [[gnu::noinline]] bool StepRecord(size_t index, float rawScaled, float rawUnscaled, const StepGuard& guard);
    int32_t NextId();
    static constexpr size_t npos = static_cast<size_t>(-1);
    // Also tells where in active the record sits, npos for a pending one.
    UIAnimation* TryGet(int id, size_t* activeIndex = nullptr);
    std::optional<Slot> Locate(const UIAnimation& record) const;
    // Takes a registered record out of its list without recycling it.
    Record Take(const UIAnimation& record);
    void Recycle(Record record);
    // Returns the record unless it was recycled.
    Record RemoveAtSwapBack(size_t index, bool recycle = true);
    Record RemovePending(size_t index);
    void RefreshEnabledState();
    // A completion asked for inside the step, honoured at the record's next step.
    void RequestCompletion(UIAnimation& record);
    void KillRecord(UIAnimation& record);
    template <typename Match>
    void KillWhere(Match&& match);
    template <typename Match>
    void CompleteWhere(Match&& match);
    template <typename Match, typename Action>
    void ForSequencesWhere(Match&& match, Action&& action);
    template <typename Match>
    void KillSequencesWhere(Match&& match);
    template <typename Match>
    void CompleteSequencesWhere(Match&& match);
    void FinishStep();
    void Teardown();

    static UIAnimationManager* instance;
    static bool applicationQuitting;

    // Nodes freed by the maps go back to this pool, so steady churn allocates nothing.
    std::pmr::unsynchronized_pool_resource mapMemory;
    std::vector<Record> active;
    std::vector<TweenStep> steps;  // beside active, slot for slot
    Map<int32_t, int32_t> indexById;
    std::vector<Record> pendingAdds;
    Map<int32_t, int32_t> pendingIndexById;
    std::vector<Record> pool;
    std::vector<std::shared_ptr<UISequence>> sequences;
    std::vector<std::shared_ptr<UISequence>> pendingSequences;
    std::vector<int32_t> scratchIds;
    std::vector<std::shared_ptr<UISequence>> scratchSequences;
    int32_t nextId = 0;
    int32_t runningCount = 0;
    // Bumped by every change to a record made while stepping, so a step sees whether a
    // value write ran code that changed something.
    uint32_t changes = 0;
    bool isUpdating = false;
    bool killedDuringUpdate = false;
    // A paused record was asked to complete inside this step: it needs one more step, so the
    // per-frame step stays on until then.
    bool pausedCompletionWaiting = false;
    StepGuard* stepGuard = nullptr;
};

}  // namespace zorvan
