#pragma once
// Monotonic real-time sources. The frame loop reads one; tests drive a manual one by hand.
#include <atomic>
#include <chrono>

namespace zorvan::engine {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since the clock started; monotonic; safe to read from any thread.
    virtual double Seconds() const = 0;
};

class SystemClock final : public Clock {
public:
    SystemClock() : start(std::chrono::steady_clock::now()) {}
    double Seconds() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    std::chrono::steady_clock::time_point start;
};

class ManualClock final : public Clock {
public:
    double Seconds() const override { return now.load(std::memory_order_acquire); }
    // Negative steps are ignored: real time never runs backwards.
    void Advance(double seconds) {
        if (!(seconds > 0)) return;
        double cur = now.load(std::memory_order_relaxed);
        while (!now.compare_exchange_weak(cur, cur + seconds, std::memory_order_acq_rel)) {
        }
    }

private:
    std::atomic<double> now{0.0};
};

}  // namespace zorvan::engine
