#pragma once
// Delayed and repeating callbacks on real time, run once a frame by the one TaskHelper in the
// scene, plus the back key, screen-drag deltas and a pool of audio sources sharing its frame.
// The task list is shared, so any code schedules without holding the component. A second
// instance logs a warning and leaves the list to the first.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Vector.h"
#include "src/behaviours/DragScreenEvent.h"
#include "src/behaviours/GameTaskCell.h"
#include "src/collections/BetterList.h"

namespace zorvan {

class TaskHelper final : public engine::Component {
public:
    TaskHelper() = default;
    TaskHelper(const TaskHelper& other) : Component(other) {}

    // One-shot: runs on the first pass at least waitMills ms from now (negative counts as 0).
    static std::shared_ptr<GameTaskCell> NewTask(int64_t waitMills, std::function<void()> call);
    static std::shared_ptr<GameTaskCell> NewTask(std::function<void()> call) { return NewTask(0, std::move(call)); }
    // Repeating every gap ms (negative counts as 0, so every frame); the callback gets its cell
    // so that it can cancel itself.
    static std::shared_ptr<GameTaskCell> NewRoundTask(int64_t gap, std::function<void(GameTaskCell&)> call);

    static std::function<void()> escapeAction;
    static int64_t openPageSec;
    static DragScreenEvent DragDelta;

    // An idle pooled source, or a new one on this object.
    engine::AudioSource* GetAudioSource();
    void OnTouch();
    void OnMouseMove();

    // The scheduler pass at a given time (the component's Update runs it at the current real
    // time); tasks added meanwhile wait for the next pass.
    static void RunTasks(double now);
    static int TaskCount() { return roundTaskList.Size(); }
    // Forgets every task, subscriber, source and the running instance (at each player start).
    static void ResetShared();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    static BetterList<std::shared_ptr<GameTaskCell>> roundTaskList;
    static std::vector<engine::Ref<engine::AudioSource>> sourceList;
    static engine::Ref<TaskHelper> running;

    engine::Vector2 lastPos, currentPos;
    float timer = 0;
    float offsetTime = 0.001f;
};

}  // namespace zorvan
