#pragma once
// Cooperative tasks: C++20 coroutines resumed once per frame, after Update (see
// engine/core/Component.h for the frame order).
//
//   Task Blink(Node* n) { while (true) { n->SetActive(!n->ActiveSelf()); co_await WaitForSeconds(0.5f); } }
//   StartTask(this, Blink(node));
//
// Tasks are made and run on the main thread: their frames come from the engine's slabs.
// A task is lazy: made but not started, it does nothing. StartTask runs it at once up to its
// first suspension. It can await NextFrame(), WaitForSeconds (scaled game time), a reusable
// WaitForSecondsRealtime, WaitUntil(predicate), another Task (which starts at once; the parent
// resumes in the same frame the child ends; an empty Task completes at once), or an engine
// request (any object with IsDone(), polled each frame; `auto& r = co_await request;`).
// `co_yield value` costs one frame; the value is ignored. A timed wait always lasts at least
// until the next frame.
//
// GCC 12: a capturing lambda written inside a co_await expression is destroyed twice; name the
// lambda (or the awaitable) in a statement of its own before awaiting it. A named Task is
// awaited as `co_await std::move(task)`: GCC copies an awaited lvalue, and a Task is not copyable.
//
// A task started on a component stops when the component is destroyed or its node leaves
// the active hierarchy (merely disabling the component does not stop it). Stopping destroys
// the coroutine frames, so the destructors of their locals run. An exception that escapes a
// nested task is rethrown in the awaiting one; one that escapes the root is logged. A frame run
// from inside a task (or a wait's predicate) resumes no task: that task is still running.
#include <concepts>
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include "engine/core/Slab.h"

namespace zorvan::engine {

class Component;

namespace detail {
// A frame wait is what the scheduler arms before every resumption; the other waits overwrite it.
enum class WaitKind : uint8_t { NextFrame, GameTime, RealTime, Poll };

// The frame of a free record: never due.
inline constexpr int NeverFrame = INT32_MAX;

// One per started (root) task; nested tasks share their root's record. The task phase
// reads only this part, so four records share a cache line; the rest sits in its chunk's
// second block. The awaiters write their wait here directly: resuming a task is on the
// per-frame path.
struct TaskRecord {
    std::coroutine_handle<> leaf;  // the innermost running task
    int frame = NeverFrame;        // started in: the task phase takes it from the next frame on
    WaitKind kind = WaitKind::NextFrame;
    bool active = false;
    bool ended = false;  // released after the current resumption: the root returned or a stop came
};
static_assert(sizeof(TaskRecord) == 16, "four records to a cache line");

struct TaskRecordRest {
    std::coroutine_handle<> root;
    double until = 0;
    bool (*poll)(const void*) = nullptr;  // WaitUntil and engine requests
    const void* target = nullptr;
    uint32_t generation = 1;
    uint32_t index = 0;
    uint32_t ownerIndex = 0, ownerGeneration = 0;  // slot 0: no owner
};

// Aligned to its own size, so a record's address leads to its chunk without a pointer.
struct alignas(4096) TaskRecordChunk {
    static constexpr std::size_t Size = 64;
    TaskRecord records[Size];
    TaskRecordRest rest[Size];
};
static_assert(sizeof(TaskRecordChunk) == alignof(TaskRecordChunk));

inline TaskRecordRest& RestOf(TaskRecord* r) {
    auto* chunk = reinterpret_cast<TaskRecordChunk*>(reinterpret_cast<std::uintptr_t>(r) &
                                                     ~std::uintptr_t{alignof(TaskRecordChunk) - 1});
    return chunk->rest[r - chunk->records];
}

inline void SetWait(TaskRecord* r, WaitKind kind, double until = 0) {
    if (!r) return;
    r->kind = kind;
    RestOf(r).until = until;
}
inline void SetWaitPoll(TaskRecord* r, bool (*poll)(const void*), const void* target) {
    if (!r) return;
    r->kind = WaitKind::Poll;
    TaskRecordRest& rest = RestOf(r);
    rest.poll = poll;
    rest.target = target;
}
inline void SetLeaf(TaskRecord* r, std::coroutine_handle<> leaf) {
    if (r) r->leaf = leaf;
}
double GameTimeNow();
double RealTimeNow();
}  // namespace detail

template <typename T>
concept Pollable = requires(T& t) {
    { t.IsDone() } -> std::convertible_to<bool>;
};
template <typename T>
concept PollablePointer = !Pollable<T> && requires(T& t) {
    { t->IsDone() } -> std::convertible_to<bool>;
};

class Task {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    // The scheduler arms a frame wait before each resumption, so suspending writes nothing.
    struct NextFrameAwaiter {
        bool await_ready() const noexcept { return false; }
        void await_suspend(Handle) const noexcept {}
        void await_resume() const noexcept {}
    };

    template <typename T>
    struct PollAwaiter {
        T& target;
        bool await_ready() const { return Poll(&target); }
        void await_suspend(Handle h) const noexcept { detail::SetWaitPoll(h.promise().record, &Poll, &target); }
        T& await_resume() const noexcept { return target; }
        static bool Poll(const void* p) {
            T& t = *static_cast<T*>(const_cast<void*>(p));
            if constexpr (Pollable<T>) return t.IsDone();
            else return !t || t->IsDone();
        }
    };

    struct promise_type {
        detail::TaskRecord* record = nullptr;  // the root task's record, shared by nested tasks
        std::coroutine_handle<> continuation;
        std::exception_ptr error;

        // Frames made one after another sit side by side in the slab, each small one in
        // its own cache line: the task phase walks them in the order they started.
        static void* operator new(std::size_t size) { return Slab::Allocate(size); }
        static void operator delete(void* p, std::size_t size) noexcept { Slab::Free(p, size); }

        Task get_return_object() { return Task(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() const noexcept { return false; }
            std::coroutine_handle<> await_suspend(Handle h) noexcept {
                auto& p = h.promise();
                if (!p.continuation) {
                    if (p.record) p.record->ended = true;
                    return std::noop_coroutine();
                }
                detail::SetLeaf(p.record, p.continuation);
                return p.continuation;
            }
            void await_resume() const noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
        template <typename V>
        NextFrameAwaiter yield_value(V&&) {
            return {};
        }
        template <typename A>
        decltype(auto) await_transform(A&& a) {
            using T = std::remove_reference_t<A>;
            if constexpr (Pollable<T> || PollablePointer<T>) return PollAwaiter<T>{a};
            else return std::forward<A>(a);
        }
    };

    Task() = default;
    Task(Task&& o) noexcept : handle(std::exchange(o.handle, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            Reset();
            handle = std::exchange(o.handle, {});
        }
        return *this;
    }
    ~Task() { Reset(); }

    bool Valid() const { return static_cast<bool>(handle); }
    bool Done() const { return !handle || handle.done(); }

    // Awaiting a task runs it as a nested task of the awaiting one.
    bool await_ready() const noexcept { return Done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept {
        auto& p = handle.promise();
        p.continuation = parent;
        p.record = parent.promise().record;
        detail::SetLeaf(p.record, handle);
        return handle;
    }
    void await_resume() {
        if (handle && handle.promise().error) std::rethrow_exception(handle.promise().error);
    }

    // Engine side.
    Handle Release() { return std::exchange(handle, {}); }

private:
    explicit Task(Handle h) : handle(h) {}
    void Reset() {
        if (handle) handle.destroy();
        handle = {};
    }
    Handle handle;
};

inline Task::NextFrameAwaiter NextFrame() { return {}; }

// Scaled game time.
class WaitForSeconds {
public:
    explicit WaitForSeconds(float seconds) : seconds(seconds) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const noexcept {
        detail::SetWait(h.promise().record, detail::WaitKind::GameTime, detail::GameTimeNow() + Sane(seconds));
    }
    void await_resume() const noexcept {}
    static double Sane(float s) { return s > 0 && s < 1e30f ? s : (s >= 1e30f ? 1e300 : 0.0); }

private:
    float seconds;
};

// Real time, unaffected by the time scale. One object may serve many waits: each co_await
// measures from its own start.
class WaitForSecondsRealtime {
public:
    explicit WaitForSecondsRealtime(float seconds) : seconds(seconds) {}
    float WaitTime() const { return seconds; }
    void SetWaitTime(float value) { seconds = value; }
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) const noexcept {
        detail::SetWait(h.promise().record, detail::WaitKind::RealTime,
                        detail::RealTimeNow() + WaitForSeconds::Sane(seconds));
    }
    void await_resume() const noexcept {}

private:
    float seconds;
};

// Polled at once, then once per frame. A predicate that throws stops the task (logged).
class WaitUntil {
public:
    explicit WaitUntil(std::function<bool()> predicate) : predicate(std::move(predicate)) {}
    bool await_ready() const { return !predicate || predicate(); }
    void await_suspend(Task::Handle h) const noexcept { detail::SetWaitPoll(h.promise().record, &Poll, &predicate); }
    void await_resume() const noexcept {}

private:
    static bool Poll(const void* p) { return (*static_cast<const std::function<bool()>*>(p))(); }
    std::function<bool()> predicate;
};

// Index and generation: a stale handle never reaches a recycled record.
struct TaskHandle {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool IsRunning() const;
    bool operator==(const TaskHandle&) const = default;
};

// Runs the task to its first suspension. With an owner, the task stops with it; an owner
// whose node is inactive refuses the task (logged, invalid handle).
TaskHandle StartTask(Component* owner, Task task);
inline TaskHandle StartTask(Task task) { return StartTask(nullptr, std::move(task)); }
// From inside the task itself it takes effect at its next suspension.
void StopTask(TaskHandle handle);
void StopAllTasks(Component* owner);
int RunningTaskCount();

}  // namespace zorvan::engine
