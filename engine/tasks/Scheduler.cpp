// The task scheduler: one record per started (root) task, resumed in the frame's task phase.
#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FrameHooks.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/tasks/Task.h"

namespace zorvan::engine {

namespace detail {

namespace {

// Records in fixed chunks: addresses stay put (promises point at their record) and indexing
// is a shift and a mask.
class RecordTable {
public:
    static constexpr size_t ChunkBits = 6, ChunkSize = size_t{1} << ChunkBits;
    static_assert(ChunkSize == TaskRecordChunk::Size);
    size_t size() const { return count; }
    TaskRecord& operator[](size_t i) { return chunks[i >> ChunkBits]->records[i & (ChunkSize - 1)]; }
    // Chunks stay put while records are added, so a walk may hold one across resumptions.
    TaskRecord* Chunk(size_t c) { return chunks[c]->records; }
    TaskRecord& emplace_back() {
        if (count == chunks.size() * ChunkSize) chunks.push_back(std::make_unique<TaskRecordChunk>());
        return (*this)[count++];
    }
    void clear() {
        chunks.clear();
        count = 0;
    }

private:
    std::vector<std::unique_ptr<TaskRecordChunk>> chunks;
    size_t count = 0;
};

struct Scheduler {
    RecordTable records;
    std::vector<uint32_t> free;
    int activeCount = 0;
    FrameHooks::Token tick = 0, shutdown = 0;
};

Scheduler& scheduler() {
    static Scheduler s;
    return s;
}

void Release(TaskRecord& r) {
    Scheduler& s = scheduler();
    TaskRecordRest& rest = RestOf(&r);
    std::coroutine_handle<> root = rest.root;
    const uint32_t generation = rest.generation + 1, index = rest.index;
    r = TaskRecord{};
    rest = TaskRecordRest{};
    rest.generation = generation;
    rest.index = index;
    s.free.push_back(index);
    --s.activeCount;
    if (root) root.destroy();  // destructors of the locals may start or stop other tasks
}

void Finish(TaskRecord& r) {
    const Task::Handle root = Task::Handle::from_address(RestOf(&r).root.address());
    if (root.done() && root.promise().error) {
        try {
            std::rethrow_exception(root.promise().error);
        } catch (const std::exception& e) {
            Log::Exception(e);
        } catch (...) {
            Log::Error("unknown exception in a task");
        }
    }
    Release(r);
}

// The resumptions in progress, innermost first: a task may start another, and predicates run
// inside the task phase. Stops look here, so resuming a task writes nothing into its record
// (a store there right before the resumption cost the loop more than all else it does).
struct Resumption {
    const TaskRecord* record;
    const Resumption* outer;
};
const Resumption* resuming = nullptr;

// Pushed for a scope; its record may change within it.
struct Pushed {
    Resumption here;
    explicit Pushed(const TaskRecord* r) : here{r, resuming} { resuming = &here; }
    ~Pushed() { resuming = here.outer; }
    Pushed(const Pushed&) = delete;
    Pushed& operator=(const Pushed&) = delete;
};

// Stops wait for a running task's next suspension.
bool Running(const TaskRecord& r) {
    for (const Resumption* x = resuming; x; x = x->outer)
        if (x->record == &r) return true;
    return false;
}

// Arms a frame wait first: a task that suspends on NextFrame leaves it as it is. The slot
// keeps naming the record after it suspends, until the caller runs anything else.
inline void Resume(TaskRecord& r, Resumption& slot) {
    r.kind = WaitKind::NextFrame;
    slot.record = &r;
    r.leaf.resume();
    if (r.ended) [[unlikely]] {
        slot.record = nullptr;
        Finish(r);
    }
}

// The clocks only move between frames, so the task phase reads them once.
struct Now {
    double game, real;
};

bool Due(TaskRecord& r, const Now& now) {
    switch (r.kind) {
        case WaitKind::NextFrame: return true;
        case WaitKind::GameTime: return now.game >= RestOf(&r).until;
        case WaitKind::RealTime: return now.real >= RestOf(&r).until;
        case WaitKind::Poll: {
            // Counts as running while it polls: a predicate that stops its own task (or its
            // owner) must not destroy the frame that holds it while it still runs.
            const Pushed polling(&r);
            bool due = false;
            try {
                const TaskRecordRest& rest = RestOf(&r);
                due = rest.poll(rest.target);
            } catch (const std::exception& e) {
                Log::Exception(e);
                r.ended = true;
            } catch (...) {
                Log::Error("unknown exception in a task's wait");
                r.ended = true;
            }
            return due;
        }
    }
    return true;
}

void Tick() {
    Scheduler& s = scheduler();
    if (s.activeCount == 0 || resuming) return;  // not from inside a task: it would resume itself
    const Now now{Time::GameTime(), Time::RealtimeSinceStartup()};
    const int frame = Time::FrameCount();
    const size_t n = s.records.size();
    Pushed outermost(nullptr);  // one slot serves the phase's own resumptions
    // Owners that leave the hierarchy stop their tasks through the deactivation observer.
    // Walked chunk by chunk: the chunk pointer stays in a register across the resumptions
    // instead of being looked up again behind every one. Free records and records started
    // in this frame fail the frame test; the walk passes every other record once.
    for (size_t first = 0; first < n; first += RecordTable::ChunkSize) {
        TaskRecord* chunk = s.records.Chunk(first >> RecordTable::ChunkBits);
        const size_t count = std::min(RecordTable::ChunkSize, n - first);
        for (size_t j = 0; j < count; ++j) {
            TaskRecord& r = chunk[j];
            if (r.frame >= frame) continue;
            if (r.kind == WaitKind::NextFrame) [[likely]] {
                Resume(r, outermost.here);
                continue;
            }
            outermost.here.record = nullptr;
            const bool due = Due(r, now);
            if (r.ended) Release(r);
            else if (due) Resume(r, outermost.here);
        }
    }
}

void StopOwned(Component& owner) {
    Scheduler& s = scheduler();
    if (s.activeCount == 0) return;
    const ObjectId id = owner.Id();
    for (size_t i = 0; i < s.records.size(); ++i) {
        TaskRecord& r = s.records[i];
        if (!r.active) continue;
        const TaskRecordRest& rest = RestOf(&r);
        if (rest.ownerIndex == 0 || rest.ownerIndex != id.index || rest.ownerGeneration != id.generation) continue;
        if (Running(r)) r.ended = true;
        else Release(r);
    }
}

void Shutdown() {
    Scheduler& s = scheduler();
    for (size_t i = 0; i < s.records.size(); ++i)
        if (s.records[i].active) Release(s.records[i]);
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
    return r.active && RestOf(&r).generation == h.generation ? &r : nullptr;
}

}  // namespace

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
        detail::RestOf(&s.records.emplace_back()).index = index;
    }
    detail::TaskRecord& r = s.records[index];
    detail::TaskRecordRest& rest = detail::RestOf(&r);
    Task::Handle root = task.Release();
    root.promise().record = &r;
    r.leaf = rest.root = root;
    if (owner) {
        rest.ownerIndex = owner->Id().index;
        rest.ownerGeneration = owner->Id().generation;
    }
    r.active = true;
    ++s.activeCount;
    const TaskHandle handle{index, rest.generation};
    r.frame = Time::FrameCount();  // not resumed again by this frame's task phase
    detail::Pushed starting(nullptr);
    detail::Resume(r, starting.here);
    return handle;
}

void StopTask(TaskHandle handle) {
    detail::TaskRecord* r = detail::Lookup(handle);
    if (!r) return;
    if (detail::Running(*r)) r->ended = true;
    else detail::Release(*r);
}

void StopAllTasks(Component* owner) {
    if (owner) detail::StopOwned(*owner);
}

int RunningTaskCount() { return detail::scheduler().activeCount; }

}  // namespace zorvan::engine
