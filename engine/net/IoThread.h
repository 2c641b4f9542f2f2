#pragma once
// One asio io_context run by one thread of its own until Stop. Internal to engine/net.
#include <memory>
#include <mutex>
#include <thread>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

namespace zorvan::engine::detail {

class IoThread {
public:
    IoThread() = default;
    // The thread must have been joined or detached by Stop or Join (or never started).
    ~IoThread() = default;
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

    asio::io_context& Context() { return io; }

    // The thread holds `owner` until its loop ends, so an owner released while the thread
    // is detached lives until the thread is done with it.
    void Start(std::shared_ptr<void> owner);
    // Makes the loop end and waits for the thread; from the thread itself it detaches
    // instead (the thread ends as soon as the running handler returns). Idempotent and safe
    // from several threads at once: only the first caller waits.
    void Stop() { Finish(true); }
    // The same without ending the loop: for owners whose handlers stop it themselves.
    void Join() { Finish(false); }
    bool OnThread() const { return executor.running_in_this_thread(); }

private:
    void Finish(bool stop);

    std::mutex mutex;  // guards work and thread
    asio::io_context io{1};
    const asio::io_context::executor_type executor{io.get_executor()};
    asio::executor_work_guard<asio::io_context::executor_type> work{executor};
    std::thread thread;
};

}  // namespace zorvan::engine::detail
