/*
 * Keeps a shared list of timed callbacks that static methods fill and the running instance works
 * through each frame. Awake claims the running role, and Update does nothing on an instance
 * without it. The same Update then polls the escape key and, if anyone subscribes, reports touch
 * drags.
 */
#include "src/behaviours/TaskHelper.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Player.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

namespace zorvan {
namespace {

// Only registers the reset: the shared lists defined below may not be constructed yet when this
// initialiser runs.
const bool startupHookAdded = [] {
    engine::Player::AddStartupHook([] { TaskHelper::ResetShared(); });
    return true;
}();

double SecondsFromMills(int64_t mills) { return static_cast<double>(std::max<int64_t>(mills, 0)) / 1000.0; }

}  // namespace

BetterList<std::shared_ptr<GameTaskCell>> TaskHelper::roundTaskList;
std::vector<engine::Ref<engine::AudioSource>> TaskHelper::sourceList;
engine::Ref<TaskHelper> TaskHelper::running;
std::function<void()> TaskHelper::escapeAction;
int64_t TaskHelper::openPageSec = 0;
DragScreenEvent TaskHelper::DragDelta;

std::shared_ptr<GameTaskCell> TaskHelper::NewTask(int64_t waitMills, std::function<void()> call) {
    auto cell = std::make_shared<GameTaskCell>();
    // Despite its name the field holds the due time in seconds: a wait of 1500 ms at time 20 gives
    // 21.5.
    cell->lastInvokeMills = engine::Time::RealtimeSinceStartup() + SecondsFromMills(waitMills);
    if (call) cell->call = [f = std::move(call)](GameTaskCell&) { f(); };
    roundTaskList.Add(cell);
    return cell;
}

std::shared_ptr<GameTaskCell> TaskHelper::NewRoundTask(int64_t gap, std::function<void(GameTaskCell&)> call) {
    auto cell = std::make_shared<GameTaskCell>();
    cell->roundTask = true;
    cell->invokeGap = SecondsFromMills(gap);
    // The first run comes one gap after scheduling, not at once.
    cell->lastInvokeMills = engine::Time::RealtimeSinceStartup() + cell->invokeGap;
    cell->call = std::move(call);
    roundTaskList.Add(cell);
    return cell;
}

void TaskHelper::RunTasks(double now) {
    // Holds the count at the start, lowered on each removal, so cells that callbacks append lie
    // beyond it and are not reached in this pass.
    int n = roundTaskList.Size();
    int i = 0;
    while (i < n) {
        // Held by value: the callback may schedule, which can move the list's storage.
        std::shared_ptr<GameTaskCell> cell = roundTaskList[i];
        // Cancelled cells are removed here even when not yet due, and their callback does not run.
        if (cell->end) {
            roundTaskList.RemoveAt(i);
            --n;
            continue;
        }
        if (now < cell->lastInvokeMills) {
            ++i;
            continue;
        }
        if (cell->roundTask) {
            // The next run counts from now, not from the missed due time: with a 1 s gap, a task
            // due at 10 but run at 10.3 is next due at 11.3.
            cell->lastInvokeMills = now + cell->invokeGap;
            ++i;
        } else {
            roundTaskList.RemoveAt(i);
            --n;
        }
        // Called last, once the cell is rescheduled or removed and the index has settled.
        if (cell->call) cell->call(*cell);
    }
}

void TaskHelper::ResetShared() {
    roundTaskList.Clear();
    sourceList.clear();
    running.Reset(nullptr);
    escapeAction = nullptr;
    openPageSec = 0;
    DragDelta.Clear();
}

void TaskHelper::Awake() {
    if (running.Get() && running.Get() != this) {
        engine::Log::Warning("TaskHelper: another instance already runs the shared tasks; this one stays idle");
        return;
    }
    running.Reset(this);
}

void TaskHelper::OnDestroy() {
    // An idle instance being destroyed must not clear the role of the running one.
    if (running.Get() == this) running.Reset(nullptr);
}

void TaskHelper::Update() {
    if (running.Get() != this) return;
    RunTasks(engine::Time::RealtimeSinceStartup());
    if (escapeAction && engine::Input::GetKey(engine::KeyCode::Escape)) escapeAction();
    if (DragDelta.HasSubscribers()) OnTouch();
}

void TaskHelper::OnTouch() {
    if (engine::Input::TouchCount() < 1) return;
    engine::Vector2 delta = engine::Input::GetTouch(0).deltaPosition;
    // Compares squared lengths, so 1e-10 means a movement of 0.00001.
    if (delta.SqrMagnitude() >= 1e-10f) DragDelta.Invoke(delta);
}

// Update does not call this. A press sets the reference point; while the button is held, movement
// adds up until offsetTime has passed and is then reported as one delta.
void TaskHelper::OnMouseMove() {
    engine::Vector3 mouse = engine::Input::MousePosition();
    if (engine::Input::GetMouseButtonDown(0)) {
        lastPos = currentPos = engine::Vector2(mouse);
        timer = 0;
    } else if (engine::Input::GetMouseButton(0)) {
        currentPos = engine::Vector2(mouse);
        timer += engine::Time::DeltaTime();
        if (timer >= offsetTime) {
            engine::Vector2 delta = currentPos - lastPos;
            if (delta.SqrMagnitude() >= 1e-10f) DragDelta.Invoke(delta);
            timer = 0;
            lastPos = currentPos;
        }
    }
}

engine::AudioSource* TaskHelper::GetAudioSource() {
    // Sources destroyed with their objects leave the pool.
    std::erase_if(sourceList, [](const auto& ref) { return !ref.Get(); });
    // A source counts as free until it plays, so two calls in a row can return the same one. A
    // reused source keeps its last volume; a new one starts at 1.
    for (const auto& ref : sourceList) {
        engine::AudioSource* source = ref.Get();
        if (!source->IsPlaying()) {
            source->SetPlayOnAwake(false);
            source->SetLoop(false);
            return source;
        }
    }
    auto* source = GetNode()->AddComponent<engine::AudioSource>();
    source->SetPlayOnAwake(false);
    source->SetLoop(false);
    source->SetVolume(1);
    engine::Ref<engine::AudioSource> ref;
    ref.Reset(source);
    sourceList.push_back(ref);
    return source;
}

}  // namespace zorvan
