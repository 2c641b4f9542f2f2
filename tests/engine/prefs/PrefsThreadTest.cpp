// Several threads reading, writing and saving one store at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/prefs/Prefs.h"
#include "tests/support/TempDir.h"

namespace zorvan::engine {
namespace {

// Each thread owns its key names, so a missing or wrong value means a lost write, not two threads
// overwriting each other.
TEST(PrefsThreads, ConcurrentWritesAndSavesLoseNothing) {
    zorvan::test::TempDir dir;
    constexpr int Threads = 4, Keys = 50;
    {
        Prefs prefs(dir / "prefs.db");
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t) {
            // The thread number is copied because the loop goes on changing it; the captured
            // references stay valid until the joins below.
            threads.emplace_back([&, t] {
                for (int i = 0; i < Keys; ++i) {
                    const std::string key = "t" + std::to_string(t) + "k" + std::to_string(i);
                    prefs.SetInt(key, i);
                    if (prefs.GetInt(key, -1) != i) ADD_FAILURE() << key;
                    // Saves come at i = 0, 10, 20, 30 and 40, so a thread's keys 41 to 49 depend
                    // on another thread's save or on the store closing.
                    if (i % 10 == 0) prefs.Save();
                }
            });
        }
        for (auto& thread : threads) thread.join();
    }
    Prefs reopened(dir / "prefs.db");
    for (int t = 0; t < Threads; ++t)
        for (int i = 0; i < Keys; ++i) EXPECT_EQ(reopened.GetInt("t" + std::to_string(t) + "k" + std::to_string(i), -1), i);
}

}  // namespace
}  // namespace zorvan::engine
