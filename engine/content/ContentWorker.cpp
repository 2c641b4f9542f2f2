#include "engine/content/ContentWorker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Log.h"

namespace zorvan::engine::detail::ContentWorker {
namespace {

// Two loads run at once and each verification is bound by reading, so a few threads suffice.
size_t ThreadCount() { return std::clamp<size_t>(std::thread::hardware_concurrency(), 2, 4); }

// Loads come in bursts, the next one a few dozen microseconds after the last: a thread that
// has just finished watches for it this long before it sleeps, so the next job does not wait
// for a sleeping thread to be woken (tens of microseconds on a virtual machine). As many
// threads watch as loads run at once.
constexpr auto SpinTime = std::chrono::microseconds(200);
constexpr size_t MaxSpinners = 2;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

class Pool {
public:
    ~Pool() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (auto& t : threads) t.join();
    }

    void Post(std::function<void()> job) {
        bool notify = false;
        {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
            queued.store(jobs.size(), std::memory_order_release);
            // A watching thread takes the job without being woken.
            notify = jobs.size() > spinners;
            // Threads start as work arrives: a process that never loads a bundle starts none.
            if (jobs.size() > idle + spinners && threads.size() < ThreadCount()) threads.emplace_back([this] { Run(); });
        }
        if (notify) wake.notify_one();
    }

private:
    void Run() {
        std::unique_lock lock(mutex);
        while (true) {
            if (jobs.empty() && !stopping && spinners < MaxSpinners) Spin(lock);
            ++idle;
            wake.wait(lock, [&] { return stopping || !jobs.empty(); });
            --idle;
            if (jobs.empty()) return;
            auto job = std::move(jobs.front());
            jobs.pop_front();
            queued.store(jobs.size(), std::memory_order_release);
            lock.unlock();
            try {
                job();
            } catch (const std::exception& e) {
                Log::Exception(e);
            }
            job = nullptr;  // what the job holds goes before the next wait
            lock.lock();
        }
    }

    // Watches the queue for a while without the lock; returns with it held.
    void Spin(std::unique_lock<std::mutex>& lock) {
        ++spinners;
        lock.unlock();
        const auto until = std::chrono::steady_clock::now() + SpinTime;
        while (queued.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < until) CpuRelax();
        lock.lock();
        --spinners;
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    std::atomic<size_t> queued{0};  // jobs.size(), for threads watching without the lock
    std::vector<std::thread> threads;
    size_t idle = 0;
    size_t spinners = 0;
    bool stopping = false;
};

Pool& Instance() {
    static Pool pool;
    return pool;
}

}  // namespace

void Post(std::function<void()> job) { Instance().Post(std::move(job)); }

}  // namespace zorvan::engine::detail::ContentWorker
