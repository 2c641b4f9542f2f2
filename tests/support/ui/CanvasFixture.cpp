/*
 * Orders each test: player start, screen reset, new canvas; then the base teardown, with another
 * screen reset last.
 */
#include "tests/support/ui/CanvasFixture.h"

#include "engine/ui/Screen.h"

namespace zorvan::test {

void CanvasFixture::SetUp() {
    StartPlayer();
    engine::Screen::Reset();
    ui = std::make_unique<LabelCanvas>();
}

void CanvasFixture::TearDown() {
    PlayerFixture::TearDown();
    engine::Screen::Reset();
}

}  // namespace zorvan::test
