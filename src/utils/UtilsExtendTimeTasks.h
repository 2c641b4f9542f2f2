#pragma once
// Running something later, on the main thread: a cooperative task that waits scaled seconds
// and then calls, and a UI timer whose completion callback the caller attaches.
#include <functional>
#include <type_traits>

#include "engine/tasks/Task.h"
#include "src/tween/UIAnimationHandle.h"

namespace zorvan::engine {
class Object;
}

namespace zorvan::UtilsExtend {

// Waits sec scaled seconds when sec > 0, calls action and yields its result once, then ends.
// Start it with engine::StartTask; an empty action is not called.
template <typename T>
engine::Task Invoker(std::function<T()> action, float sec) {
    if (sec > 0) co_await engine::WaitForSeconds(sec);
    if (!action) co_return;
    if constexpr (std::is_void_v<T>) {
        action();
        co_yield 0;
    } else {
        co_yield action();
    }
}

// A UI tween from 0 to secs over secs seconds, owned by form: attach OnComplete to the handle.
// It ends early, without completing, when form is destroyed.
UIAnimationHandle WaitForSeconds(engine::Object* form, float secs);

}  // namespace zorvan::UtilsExtend
