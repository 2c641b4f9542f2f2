#pragma once
// A running UI tween as callers hold it: only its id. Every operation forwards to the runtime
// by id, so a handle whose tween has ended does nothing, even after its record was reused.
#include <cstdint>
#include <functional>

#include "src/tween/UIAnimation.h"
#include "src/tween/UIEase.h"

namespace zorvan {

struct UIAnimationHandle {
    int32_t id = 0;

    constexpr UIAnimationHandle() = default;
    constexpr explicit UIAnimationHandle(int32_t value) : id(value) {}
    constexpr int32_t InternalId() const { return id; }
    constexpr bool operator==(const UIAnimationHandle&) const = default;

    bool IsActive() const;
    UIAnimationHandle SetEase(UIEase ease) const;
    UIAnimationHandle SetDelay(float delay) const;
    UIAnimationHandle SetLoops(int loops, UILoopType loopType = UILoopType::Restart) const;
    UIAnimationHandle OnComplete(std::function<void()> callback) const;
    UIAnimationHandle Pause() const;
    UIAnimationHandle Play() const;
    void Complete() const;
    void Kill() const;
};

static_assert(sizeof(UIAnimationHandle) == 4);

namespace UIAnimationHandleUtility {
inline int32_t GetId(UIAnimationHandle handle) { return handle.id; }
}  // namespace UIAnimationHandleUtility

}  // namespace zorvan
