/*
 * Raises a drag event 2000 times on the main thread while four threads keep adding and removing
 * their own listeners, to show that the lasting listener misses no call and no subscription is
 * left behind.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "src/behaviours/DragScreenEvent.h"

using zorvan::DragScreenEvent;

// Code on other threads subscribes while the main thread raises deltas.
TEST(DragScreenEventThreads, SubscribingFromOtherThreadsWhileRaising) {
    DragScreenEvent event;
    std::atomic<int> calls{0};
    auto keep = event.Add([&](zorvan::engine::Vector2) { calls.fetch_add(1, std::memory_order_relaxed); });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                auto token = event.Add([](zorvan::engine::Vector2) {});
                event.Remove(token);
            }
        });
    for (int i = 0; i < 2000; ++i) event.Invoke({1, 0});
    for (auto& t : threads) t.join();
    // Exact, because the lasting listener alone counts and no other thread raises the event.
    EXPECT_EQ(calls.load(), 2000);
    event.Remove(keep);
    EXPECT_FALSE(event.HasSubscribers());
}
