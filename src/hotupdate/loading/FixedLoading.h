/*
 * Wraps a CustomLoading queue so that callers add only a value and its weight. Handlers,
 * concurrency, start and cancel go straight to the inner queue, which holds all run state.
 */
#pragma once
// A loading queue with one job handler for every item added after it is set.
#include <cstdint>
#include <functional>
#include <utility>

#include "src/hotupdate/loading/CustomLoading.h"

namespace zorvan {

template <typename T, typename U>
class FixedLoading : public ILoading<T, U> {
public:
    using typename ILoading<T, U>::UpdateHandler;
    using typename ILoading<T, U>::CompleteHandler;
    using typename ILoading<T, U>::CancelHandler;

    ::zorvan::OnHandle<T, U> OnHandle;

    // An item added while OnHandle is empty is still queued: it starts no job and is reported with
    // U{}.
    void AddItem(T value, int64_t rate) { mCustomLoading.AddItem(std::move(value), OnHandle, rate); }
    // The weight function is called once, during the add; an empty one gives weight 0.
    void AddItem(T value, const std::function<int64_t()>& rate) {
        mCustomLoading.AddItem(std::move(value), OnHandle, rate);
    }

    int GetMaxConcurrency() const { return mCustomLoading.MaxConcurrency; }
    void SetMaxConcurrency(int value) { mCustomLoading.MaxConcurrency = value; }

    const UpdateHandler& GetOnUpdate() const override { return mCustomLoading.OnUpdate; }
    void SetOnUpdate(UpdateHandler handler) override { mCustomLoading.OnUpdate = std::move(handler); }
    const CompleteHandler& GetOnComplete() const override { return mCustomLoading.OnComplete; }
    void SetOnComplete(CompleteHandler handler) override { mCustomLoading.OnComplete = std::move(handler); }
    const CancelHandler& GetOnCancel() const override { return mCustomLoading.OnCancel; }
    void SetOnCancel(CancelHandler handler) override { mCustomLoading.OnCancel = std::move(handler); }

    void Start() override { mCustomLoading.Start(); }
    engine::Task Handle() override { return Run(&mCustomLoading); }
    void Cancel() override { mCustomLoading.Cancel(); }

private:
    // The task holds a bare pointer to the inner queue, so this object must live until the task
    // ends.
    static engine::Task Run(CustomLoading<T, U>* inner) { co_await inner->Handle(); }

    CustomLoading<T, U> mCustomLoading;
};

}  // namespace zorvan
