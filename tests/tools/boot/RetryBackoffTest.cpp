/*
 * Feeds a single backoff object a fixed run of steps, so each expected wait depends on the steps
 * before it.
 */
#include <gtest/gtest.h>

#include "tools/boot/RetryBackoff.h"

namespace zorvan::tools {
namespace {

TEST(RetryBackoff, DoublesWhileErrorsRepeatUpToHalfAMinuteAndStartsOverAfterProgress) {
    struct Step {
        bool progress;
        double wait;
    };
    // After 16, doubling would give 32, but 30 is expected; progress brings the wait back to 1,
    // even twice running.
    const Step steps[] = {{false, 1},  {false, 2}, {false, 4}, {false, 8}, {false, 16}, {false, 30},
                          {false, 30}, {true, 1},  {false, 2}, {true, 1},  {true, 1}};
    RetryBackoff backoff;
    for (size_t i = 0; i < std::size(steps); ++i)
        EXPECT_EQ(backoff.Next(steps[i].progress), steps[i].wait) << "dialog " << i;
}

}  // namespace
}  // namespace zorvan::tools
