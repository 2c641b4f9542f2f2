#pragma once
// A started player with a screen-space canvas to put labels on; the screen size is reset
// before and after each test.
#include <memory>

#include "tests/support/PlayerFixture.h"
#include "tests/support/ui/LabelCanvas.h"

namespace zorvan::test {

class CanvasFixture : public PlayerFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<LabelCanvas> ui;
};

}  // namespace zorvan::test
