#pragma once
// What both loading queues offer: per-item and completion notices, start, run task, cancel.
#include <cstdint>
#include <functional>

#include "engine/tasks/Task.h"
#include "src/hotupdate/loading/LoadingItem.h"

namespace zorvan {

// A job: takes the item and a sink for its result; returns its task, or an empty task when
// there is nothing to wait for. A job that never feeds the sink yields U{}.
template <typename T, typename U>
using OnHandle = std::function<engine::Task(T arg, std::function<void(U)> result)>;

template <typename T, typename U>
class ILoading {
public:
    using UpdateHandler = std::function<void(T, U, const LoadingItem&)>;
    using CompleteHandler = std::function<void()>;
    using CancelHandler = std::function<void(int64_t)>;

    virtual ~ILoading() = default;
    virtual const UpdateHandler& GetOnUpdate() const = 0;
    virtual void SetOnUpdate(UpdateHandler handler) = 0;
    virtual const CompleteHandler& GetOnComplete() const = 0;
    virtual void SetOnComplete(CompleteHandler handler) = 0;
    virtual const CancelHandler& GetOnCancel() const = 0;
    virtual void SetOnCancel(CancelHandler handler) = 0;
    virtual void Start() = 0;
    virtual engine::Task Handle() = 0;
    virtual void Cancel() = 0;
};

}  // namespace zorvan
