#include "engine/content/ContentWorker.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Log.h"

namespace zorvan::engine::detail::ContentWorker {
namespace {

// Two loads run at once and each verification is bound by hashing, so a few threads suffice.
size_t ThreadCount() { return std::clamp<size_t>(std::thread::hardware_concurrency(), 2, 4); }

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
        {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
            // Threads start as work arrives: a process that never loads a bundle starts none.
            if (jobs.size() > idle && threads.size() < ThreadCount()) threads.emplace_back([this] { Run(); });
        }
        wake.notify_one();
    }

private:
    void Run() {
        std::unique_lock lock(mutex);
        while (true) {
            ++idle;
            wake.wait(lock, [&] { return stopping || !jobs.empty(); });
            --idle;
            if (jobs.empty()) return;
            auto job = std::move(jobs.front());
            jobs.pop_front();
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

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    std::vector<std::thread> threads;
    size_t idle = 0;
    bool stopping = false;
};

Pool& Instance() {
    static Pool pool;
    return pool;
}

}  // namespace

void Post(std::function<void()> job) { Instance().Post(std::move(job)); }

}  // namespace zorvan::engine::detail::ContentWorker
