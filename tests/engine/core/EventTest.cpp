/*
 * Checks what happens when handlers add or remove handlers while an event is running, for both the
 * plain and the snapshot way of invoking. Removal goes by token, which handlers capture by
 * reference because it is assigned after they are built.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Event.h"

using zorvan::engine::Event;

// A first handler removes the second and adds a third while the event runs.
TEST(Event, ChangesDuringARunApplyFromTheNextOneOrSkipRemovedHandlers) {
    for (bool snapshot : {false, true}) {
        Event<int> e;
        std::vector<std::string> calls;
        Event<int>::Token second = 0;
        e.Add([&](int v) {
            calls.push_back("first " + std::to_string(v));
            e.Remove(second);
            e.Add([&](int w) { calls.push_back("added " + std::to_string(w)); });
        });
        second = e.Add([&](int v) { calls.push_back("second " + std::to_string(v)); });
        // Invoke looks at removals as it goes, so the second handler is skipped. InvokeSnapshot
        // keeps the list it began with, so the second still runs. The handler added meanwhile
        // waits in both cases.
        snapshot ? e.InvokeSnapshot(1) : e.Invoke(1);
        const std::vector<std::string> expected =
            snapshot ? std::vector<std::string>{"first 1", "second 1"} : std::vector<std::string>{"first 1"};
        EXPECT_EQ(calls, expected) << "snapshot " << snapshot;
        calls.clear();
        e.Clear();
        e.Invoke(2);
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(e.Count(), 0u);
    }
}

TEST(Event, ASnapshotSkipsHandlersRemovedBeforeItStarted) {
    Event<> e;
    int calls = 0;
    Event<>::Token victim = e.Add([&] { ++calls; });
    Event<>::Token remover = 0;
    // The outer run calls the victim once, then this handler. It removes itself as well, since
    // otherwise the nested run would call it again without end.
    remover = e.Add([&] {
        e.Remove(victim);
        e.Remove(remover);
        e.InvokeSnapshot();  // nested: the victim was removed before this run began
    });
    e.Invoke();
    EXPECT_EQ(calls, 1);
}
