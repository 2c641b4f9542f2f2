#pragma once
// Several UI tweens played one after another on one timeline, optionally delayed and looped
// (restart or ping-pong), completed or killed as a whole. Appending takes a tween's record
// out of the runtime: from then on the sequence alone steps it. The runtime steps every
// playing sequence once per frame, after the free-standing tweens.
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "src/tween/UIAnimation.h"
#include "src/tween/UIAnimationHandle.h"

namespace zorvan {

class UISequence : public std::enable_shared_from_this<UISequence> {
    struct Key {
        explicit Key() = default;
    };

public:
    struct Item {
        std::unique_ptr<UIAnimation> Animation;  // null once disposed
        float StartTime = 0;
        bool Started = false;
        bool Completed = false;
    };

    // Sequences come from Create; the key keeps other construction out.
    explicit UISequence(Key);
    ~UISequence();
    UISequence(const UISequence&) = delete;
    UISequence& operator=(const UISequence&) = delete;

    // A new, empty sequence that is not playing. Its memory is pooled.
    static std::shared_ptr<UISequence> Create();

    // Appends the tween at the end of the timeline; ignored for an unusable handle.
    UISequence& Append(UIAnimationHandle handle);
    UISequence& SetLoops(int loopCount, UILoopType type = UILoopType::Restart);
    // Shifts the whole timeline; calls add up. Ignored for NaN, infinite or non-positive values.
    UISequence& SetDelay(float seconds);
    // Forces one ease on every item, appended before or after.
    UISequence& SetEase(UIEase ease);
    UISequence& SetUpdate(bool isIndependentUpdate = true);
    UISequence& Play();
    void Kill();
    void Complete();

    bool IsCompleted() const { return completed; }
    bool IsKilled() const { return killed; }
    bool IsPlaying() const { return playing; }
    bool UseUnscaledTime() const { return useUnscaledTime; }
    int ItemCount() const { return static_cast<int>(items.size()); }
    const Item& GetItem(int index) const { return items.at(static_cast<size_t>(index)); }
    float Cursor() const { return cursor; }
    int CompletedLoops() const { return completedLoops; }

    // Used by the runtime.
    bool Tick(float deltaTime);
    void DisposeChildren();
    bool ContainsTransform(const engine::Node& root, bool includeChildren) const;
    bool ContainsComponent(const engine::Component& component) const;

    static int GetHandleId(UIAnimationHandle handle) { return handle.id; }

private:
    friend class UIAnimationManager;
    struct BusyScope;

    bool ProcessItems(float dt);
    bool StartNextLoop(float overshoot);
    void Finish();
    void Dispose();

    std::pmr::vector<Item> items;
    float cursor = 0;
    float lastAppendStart = 0;
    float elapsed = 0;
    int32_t remainingItems = 0;
    bool playing = false;
    bool completed = false;
    bool killed = false;
    bool useUnscaledTime = false;
    bool reverseSequence = false;
    int32_t loops = 1;
    int32_t completedLoops = 0;
    UILoopType loopType = UILoopType::Restart;
    UIEase sequenceEase = UIEase::Linear;
    bool hasSequenceEase = false;

    // Disposal waits while items are being stepped, so a record never vanishes mid-step.
    int busy = 0;
    bool disposePending = false;
    // Slots in the runtime's lists; -1 when not there.
    int32_t registeredIndex = -1;
    int32_t pendingIndex = -1;
};

}  // namespace zorvan
