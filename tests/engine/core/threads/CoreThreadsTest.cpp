/*
 * Uses the log and the clock from several threads at once. The first test counts captured lines
 * after concurrent writes, and the second reads the time while another thread keeps replacing its
 * source.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

using namespace zorvan::engine;

TEST(CoreThreads, LogLinesFromManyThreadsArriveWholeAndCaptured) {
    Log::SetStderrLevel(LogLevel::Exception);
    LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) Log::Warning("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    // All writers must finish before the capture is counted: 4 threads with 200 lines each give
    // 800.
    for (auto& th : threads) th.join();
    Log::SetStderrLevel(LogLevel::Info);
    EXPECT_EQ(capture.Texts(LogLevel::Warning).size(), 800u);
    EXPECT_TRUE(capture.Contains("thread 3 line 199"));
}

TEST(CoreThreads, RealtimeReadsWhileTheClockIsSwapped) {
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        double last = 0;
        while (!stop.load()) {
            const double now = Time::RealtimeSinceStartup();
            // A failed ASSERT returns only from this lambda, so the main thread still finishes its
            // loop and joins.
            ASSERT_GE(now, 0);
            last = now;
        }
        (void)last;
    });
    for (int i = 0; i < 200; ++i) {
        auto clock = std::make_shared<ManualClock>();
        clock->Advance(i);
        Time::Install(clock);
    }
    stop = true;
    reader.join();
    Time::Install(nullptr);
}
