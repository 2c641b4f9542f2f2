#pragma once
// A queue of asynchronous jobs with a cap on how many run at once. It reports each finished
// job with its result and signals completion once, when every queued job has finished.
// Jobs are cooperative tasks; the queue never blocks a thread. The queue must outlive the
// run task that Handle returns.
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/tasks/Task.h"
#include "src/hotupdate/loading/ILoading.h"

namespace zorvan {

template <typename T, typename U>
class CustomLoading : public ILoading<T, U> {
public:
    using typename ILoading<T, U>::UpdateHandler;
    using typename ILoading<T, U>::CompleteHandler;
    using typename ILoading<T, U>::CancelHandler;

    struct QueueItem {
        T Value;
        OnHandle<T, U> Handle;
        int64_t Rate = 0;
    };
    struct RunningItem {
        QueueItem Item;
        U Result{};
        bool Completed = false;
    };

    // Starts a job task as an independent task; set once by the boot driver.
    static inline std::function<void(engine::Task)> RoutineRunner;

    int MaxConcurrency = 1;
    UpdateHandler OnUpdate;
    CompleteHandler OnComplete;
    CancelHandler OnCancel;

    void AddItem(T value, OnHandle<T, U> routine, int64_t rate) {
        if (mRunning)
            engine::Log::Warning("加载队列运行中追加了资源项，本次运行不会再调用 OnComplete。");
        if (rate < 0) rate = 0;
        mTotalRate += rate;
        mQueue.push_back(QueueItem{std::move(value), std::move(routine), rate});
    }
    void AddItem(T value, OnHandle<T, U> routine, const std::function<int64_t()>& counter) {
        AddItem(std::move(value), std::move(routine), counter ? counter() : 0);
    }

    const UpdateHandler& GetOnUpdate() const override { return OnUpdate; }
    void SetOnUpdate(UpdateHandler handler) override { OnUpdate = std::move(handler); }
    const CompleteHandler& GetOnComplete() const override { return OnComplete; }
    void SetOnComplete(CompleteHandler handler) override { OnComplete = std::move(handler); }
    const CancelHandler& GetOnCancel() const override { return OnCancel; }
    void SetOnCancel(CancelHandler handler) override { OnCancel = std::move(handler); }

    engine::Task Handle() override { return Run(this); }

    void Start() override {
        if (RoutineRunner) RoutineRunner(Handle());
    }

    void Cancel() override {
        if (mCancelled) return;
        mCancelled = true;
        const auto waiting = static_cast<int64_t>(mQueue.size());
        mQueue.clear();
        mTotalRate = 0;
        OnComplete = nullptr;
        OnUpdate = nullptr;
        if (OnCancel) {
            CancelHandler handler = std::move(OnCancel);
            OnCancel = nullptr;
            handler(waiting);
        }
    }

    // Runs routine to its end as a nested task, then marks the job finished. A job that
    // throws has ended too: the exception is logged so the queue does not wait forever.
    static engine::Task RunRoutine(engine::Task routine, std::shared_ptr<RunningItem> running) {
        try {
            co_await std::move(routine);
        } catch (const std::exception& e) {
            engine::Log::Exception(e);
        }
        running->Completed = true;
    }

    size_t WaitingCount() const { return mQueue.size(); }
    int64_t WaitingRate() const { return mTotalRate; }

private:
    static std::function<void(U)> SinkFor(std::shared_ptr<RunningItem> running) {
        return [running = std::move(running)](U result) { running->Result = std::move(result); };
    }

    // The item's job task, or none when it has no handler; a handler that throws instead of
    // returning a task has ended its job there (logged).
    static engine::Task StartJob(const std::shared_ptr<RunningItem>& running) {
        if (!running->Item.Handle) return {};
        try {
            return running->Item.Handle(running->Item.Value, SinkFor(running));
        } catch (const std::exception& e) {
            engine::Log::Exception(e);
            return {};
        }
    }

    QueueItem TakeFirst() {
        QueueItem item = std::move(mQueue.front());
        mQueue.pop_front();
        mTotalRate -= item.Rate;
        return item;
    }

    void Report(const RunningItem& running, LoadingItem& progress, int index) {
        progress.Index = index;
        progress.Rate = running.Item.Rate;
        if (!OnUpdate) return;
        UpdateHandler handler = OnUpdate;  // the handler may cancel the queue, which drops OnUpdate
        handler(running.Item.Value, running.Result, progress);
    }

    void Complete() {
        if (!OnComplete) return;
        CompleteHandler handler = OnComplete;
        handler();
    }

    static engine::Task Run(CustomLoading* self) {
        const int totalCount = static_cast<int>(self->mQueue.size());
        LoadingItem progress;
        progress.Length = totalCount;
        progress.TotalRate = self->mTotalRate;
        self->mCancelled = false;
        self->mRunning = true;
        if (self->MaxConcurrency < 2 || !RoutineRunner) co_await self->RunSequential(totalCount, progress);
        else co_await self->RunConcurrent(totalCount, progress, self->MaxConcurrency);
        self->mRunning = false;
        if (self->mQueue.empty()) self->mTotalRate = 0;
    }

    engine::Task RunSequential(int totalCount, LoadingItem& progress) {
        for (int index = 0;; ++index) {
            if (mCancelled) co_return;
            if (mQueue.empty()) {
                if (index == totalCount) Complete();
                co_return;
            }
            auto running = std::make_shared<RunningItem>(RunningItem{TakeFirst()});
            if (engine::Task job = StartJob(running); job.Valid()) co_await RunRoutine(std::move(job), running);
            if (mCancelled) co_return;
            Report(*running, progress, index);
        }
    }

    engine::Task RunConcurrent(int totalCount, LoadingItem& progress, int maxConcurrency) {
        const size_t cap = static_cast<size_t>(maxConcurrency < 1 ? 1 : maxConcurrency);
        std::vector<std::shared_ptr<RunningItem>> active;
        active.reserve(cap);
        int completed = 0;
        while (!mCancelled) {
            if (mQueue.empty() && active.empty()) {
                if (completed == totalCount) Complete();
                break;
            }
            while (active.size() < cap && !mQueue.empty() && !mCancelled) {
                auto running = std::make_shared<RunningItem>(RunningItem{TakeFirst()});
                active.push_back(running);
                engine::Task job = StartJob(running);
                if (job.Valid()) RoutineRunner(RunRoutine(std::move(job), running));
                else running->Completed = true;
            }
            for (size_t i = active.size(); i-- > 0;) {
                if (!active[i]->Completed) continue;
                std::shared_ptr<RunningItem> done = std::move(active[i]);
                active.erase(active.begin() + static_cast<std::ptrdiff_t>(i));
                if (mCancelled) continue;
                Report(*done, progress, completed);
                ++completed;
            }
            if (!active.empty()) co_await engine::NextFrame();
        }
    }

    std::deque<QueueItem> mQueue;
    int64_t mTotalRate = 0;
    bool mCancelled = false;
    bool mRunning = false;
};

}  // namespace zorvan
