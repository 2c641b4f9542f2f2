// The task scheduler: one record per started (root) task, resumed in the frame's task phase.
#include <deque>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FrameHooks.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/tasks/Task.h"

namespace zorvan::engine {

namespace detail {

struct TaskRecord {
    Task::Handle root;
    std::coroutine_handle<> leaf;
    ObjectId owner;
    bool owned = false;
    bool active = false;
    bool running = false;
    bool stopRequested = false;
    WaitKind kind = WaitKind::None;
    int frame = 0;  // the frame the wait began in
    double until = 0;
    const std::function<bool()>* predicate = nullptr;
    bool (*poll)(const void*) = nullptr;
    const void* target = nullptr;
    uint32_t generation = 1;
};

namespace {

struct Scheduler {
    std::deque<TaskRecord> records;  // stable addresses: promises point at their record
    std::vector<uint32_t> free;
    int activeCount = 0;
    FrameHooks::Token tick = 0, shutdown = 0;
    double realNow = 0;
};

Scheduler& scheduler() {
    static Scheduler s;
    return s;
}

void Release(TaskRecord& r) {
    Scheduler& s = scheduler();
    Task::Handle root = r.root;
    const uint32_t generation = r.generation + 1;
    r = TaskRecord{};
    r.generation = generation;
    s.free.push_back(static_cast<uint32_t>(&r - &s.records[0]));
    --s.activeCount;
    if (root) root.destroy();  // destructors of the locals may start or stop other tasks
}

void Finish(TaskRecord& r) {
    if (r.root.done() && r.root.promise().error) {
        try {
            std::rethrow_exception(r.root.promise().error);
        } catch (const std::exception& e) {
            Log::Exception(e);
        } catch (...) {
            Log::Error("unknown exception in a task");
        }
    }
    Release(r);
}

void Resume(TaskRecord& r) {
    r.kind = WaitKind::None;
    r.running = true;
    r.leaf.resume();
    r.running = false;
    if (r.root.done() || r.stopRequested) Finish(r);
}

bool OwnerGone(const TaskRecord& r) {
    if (!r.owned) return false;
    auto* c = static_cast<Component*>(Object::Find(r.owner));
    return !c || !c->GetNode() || !c->GetNode()->ActiveInHierarchy();
}

bool Due(TaskRecord& r, int frame) {
    if (frame <= r.frame) return false;
    switch (r.kind) {
        case WaitKind::None:
        case WaitKind::NextFrame: return true;
        case WaitKind::GameTime: return Time::GameTime() >= r.until;
        case WaitKind::RealTime: return scheduler().realNow >= r.until;
        case WaitKind::Until:
            try {
                return (*r.predicate)();
            } catch (const std::exception& e) {
                Log::Exception(e);
                r.stopRequested = true;
                return false;
            }
        case WaitKind::Poll: return r.poll(r.target);
    }
    return true;
}

void Tick() {
    Scheduler& s = scheduler();
    if (s.activeCount == 0) return;
    s.realNow = Time::RealtimeSinceStartup();
    const int frame = Time::FrameCount();
    const size_t n = s.records.size();
    for (size_t i = 0; i < n; ++i) {
        TaskRecord& r = s.records[i];
        if (!r.active || r.running) continue;
        if (OwnerGone(r)) {
            Release(r);
            continue;
        }
        if (Due(r, frame)) Resume(r);
        else if (r.stopRequested) Release(r);
    }
}

void StopOwned(Component& owner) {
    Scheduler& s = scheduler();
    if (s.activeCount == 0) return;
    const ObjectId id = owner.Id();
    for (auto& r : s.records) {
        if (!r.active || !r.owned || !(r.owner == id)) continue;
        if (r.running) r.stopRequested = true;
        else Release(r);
    }
}

void Shutdown() {
    Scheduler& s = scheduler();
    for (auto& r : s.records)
        if (r.active) Release(r);
    s.records.clear();
    s.free.clear();
    s.activeCount = 0;
    s.tick = s.shutdown = 0;
    SetDeactivationObserver(nullptr);
}

void Install() {
    Scheduler& s = scheduler();
    if (s.tick) return;
    s.tick = FrameHooks::Add(FrameHooks::Phase::Tasks, &Tick);
    s.shutdown = FrameHooks::Add(FrameHooks::Phase::Shutdown, &Shutdown);
    SetDeactivationObserver(&StopOwned);
}

TaskRecord* Lookup(TaskHandle h) {
    Scheduler& s = scheduler();
    if (h.index >= s.records.size()) return nullptr;
    TaskRecord& r = s.records[h.index];
    return r.active && r.generation == h.generation ? &r : nullptr;
}

}  // namespace

void SetWait(TaskRecord* r, WaitKind kind, double until) {
    if (!r) return;
    r->kind = kind;
    r->until = until;
    r->frame = Time::FrameCount();
}

void SetWaitUntil(TaskRecord* r, const std::function<bool()>* predicate) {
    if (!r) return;
    SetWait(r, WaitKind::Until);
    r->predicate = predicate;
}

void SetWaitPoll(TaskRecord* r, bool (*poll)(const void*), const void* target) {
    if (!r) return;
    SetWait(r, WaitKind::Poll);
    r->poll = poll;
    r->target = target;
}

void SetLeaf(TaskRecord* r, std::coroutine_handle<> leaf) {
    if (r) r->leaf = leaf;
}

double GameTimeNow() { return Time::GameTime(); }
double RealTimeNow() { return Time::RealtimeSinceStartup(); }

}  // namespace detail

bool TaskHandle::IsRunning() const { return detail::Lookup(*this) != nullptr; }

TaskHandle StartTask(Component* owner, Task task) {
    if (!task.Valid() || task.Done()) return {};
    if (owner && (!owner->GetNode() || !owner->GetNode()->ActiveInHierarchy())) {
        Log::Error("a task cannot start on \"" + owner->Name() + "\": its node is inactive");
        return {};
    }
    detail::Install();
    auto& s = detail::scheduler();
    uint32_t index;
    if (!s.free.empty()) {
        index = s.free.back();
        s.free.pop_back();
    } else {
        index = static_cast<uint32_t>(s.records.size());
        s.records.emplace_back();
    }
    detail::TaskRecord& r = s.records[index];
    r.root = task.Release();
    r.leaf = r.root;
    r.root.promise().record = &r;
    r.owned = owner != nullptr;
    if (owner) r.owner = owner->Id();
    r.active = true;
    ++s.activeCount;
    const TaskHandle handle{index, r.generation};
    detail::Resume(r);
    return handle;
}

void StopTask(TaskHandle handle) {
    detail::TaskRecord* r = detail::Lookup(handle);
    if (!r) return;
    if (r->running) r->stopRequested = true;
    else detail::Release(*r);
}

void StopAllTasks(Component* owner) {
    if (owner) detail::StopOwned(*owner);
}

int RunningTaskCount() { return detail::scheduler().activeCount; }

}  // namespace zorvan::engine
