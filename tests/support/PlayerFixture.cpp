/*
 * Builds a player on a shared manual clock and steps it by advancing the clock before each frame.
 */
#include "tests/support/PlayerFixture.h"

namespace zorvan::test {

PlayerFixture::PlayerFixture()
    : clock(std::make_shared<engine::ManualClock>()), player(std::make_unique<engine::Player>(clock)) {}

PlayerFixture::~PlayerFixture() { player.reset(); }

// Runs while the derived fixture is still whole; the destructor's reset then finds a null pointer.
void PlayerFixture::TearDown() { player.reset(); }

void PlayerFixture::StartPlayer() { player->Start(); }

void PlayerFixture::Step(int count, double dt) {
    StartPlayer();
    for (int i = 0; i < count; ++i) {
        clock->Advance(dt);
        player->Frame();
    }
}

}  // namespace zorvan::test
