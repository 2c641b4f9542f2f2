#include "src/utils/UtilsExtendTimeTasks.h"

#include <gtest/gtest.h>

#include "engine/core/Instantiate.h"
#include "engine/core/Node.h"
#include "tests/support/PlayerFixture.h"

namespace zorvan {
namespace {

class TimeTasks : public test::PlayerFixture {};

TEST_F(TimeTasks, WaitForSecondsCompletesOnceAfterItsTime) {
    StartPlayer();
    engine::Node* form = engine::Node::Create("form");
    int done = 0;
    UtilsExtend::WaitForSeconds(form, 1.f).OnComplete([&] { ++done; });
    Step(5, 0.1);
    EXPECT_EQ(done, 0);
    Step(7, 0.1);
    EXPECT_EQ(done, 1);
    Step(20, 0.1);
    EXPECT_EQ(done, 1);
}

TEST_F(TimeTasks, WaitForSecondsEndsWithoutCompletingWhenItsOwnerGoes) {
    StartPlayer();
    engine::Node* form = engine::Node::Create("form");
    int done = 0;
    UtilsExtend::WaitForSeconds(form, 1.f).OnComplete([&] { ++done; });
    Step(2, 0.1);
    engine::Destroy(form);
    Step(20, 0.1);
    EXPECT_EQ(done, 0);
}

}  // namespace
}  // namespace zorvan
