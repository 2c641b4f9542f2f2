/*
 * Keeps one process-wide spin time in an atomic and runs io_context loops that poll for that long
 * before they block.
 */
#include "engine/net/SocketThreads.h"

#include <atomic>
#include <stdexcept>

#include <asio/io_context.hpp>

namespace zorvan::engine {
namespace {

std::atomic<std::chrono::microseconds::rep> idleSpin{SocketThreads::DefaultIdleSpin.count()};

}  // namespace

void SocketThreads::SetIdleSpin(std::chrono::microseconds spin) {
    if (spin.count() < 0) throw std::invalid_argument("socket idle spin must not be negative");
    idleSpin.store(spin.count());
}

std::chrono::microseconds SocketThreads::IdleSpin() { return std::chrono::microseconds(idleSpin.load()); }

void SocketThreads::Run(asio::io_context& io) {
    const std::chrono::microseconds spin = IdleSpin();
    if (spin.count() == 0) {
        io.run();
        return;
    }
    using Clock = std::chrono::steady_clock;
    auto lastWork = Clock::now();
    while (!io.stopped()) {
        if (io.poll() > 0) {
            lastWork = Clock::now();
        } else if (Clock::now() - lastWork >= spin) {
            // Reached after a full spin without work: with 100 microseconds set and the last
            // handler done at 0, polling goes on until 100, then this blocks. The handler it runs
            // opens a new spin window.
            io.run_one();
            lastWork = Clock::now();
        }
    }
}

}  // namespace zorvan::engine
