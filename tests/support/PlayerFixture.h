#pragma once
// A Player on a manual clock: tests step frames of a chosen length, deterministically.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Clock.h"
#include "engine/core/Player.h"

namespace zorvan::test {

class PlayerFixture : public ::testing::Test {
protected:
    PlayerFixture();
    ~PlayerFixture() override;
    // The player goes before the members of derived fixtures that its components may use.
    void TearDown() override;

    // Starts the player (start-up hooks, scene 0) if not yet started.
    void StartPlayer();
    // Advances the clock by dt, then runs one frame; repeated count times.
    void Step(int count = 1, double dt = 1.0 / 60);
    // Frames of dt until the predicate holds or maxFrames pass; true when it held.
    template <typename F>
    bool StepUntil(F&& predicate, int maxFrames = 10000, double dt = 1.0 / 60) {
        for (int i = 0; i < maxFrames; ++i) {
            if (predicate()) return true;
            Step(1, dt);
        }
        return predicate();
    }

    std::shared_ptr<engine::ManualClock> clock;
    std::unique_ptr<engine::Player> player;
};

}  // namespace zorvan::test
