/*
 * Runs the io loop on its own thread and ends or waits for it on request.
 */
#include "engine/net/IoThread.h"

#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/net/SocketThreads.h"

namespace zorvan::engine::detail {

void IoThread::Start(std::shared_ptr<void> owner) {
    std::lock_guard<std::mutex> guard(mutex);
    // The thread holds owner until the loop ends, so the owner outlives running handlers.
    thread = std::thread([this, owner = std::move(owner)]() mutable {
        // A handler that throws must not take the process down with it; the loop goes on.
        for (;;) {
            try {
                SocketThreads::Run(io);
                break;
            } catch (const std::exception& e) {
                Log::Error(std::string("socket handler failed: ") + e.what());
            }
        }
        owner.reset();
    });
}

void IoThread::Finish(bool stop) {
    std::thread waitFor;
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (stop) {
            work.reset();
            io.stop();
        }
        if (!thread.joinable()) return;
        // A thread cannot join itself.
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();
            return;
        }
        // Joining happens outside the lock; another caller meanwhile finds nothing joinable and
        // returns without waiting.
        waitFor = std::move(thread);
    }
    waitFor.join();
}

}  // namespace zorvan::engine::detail
