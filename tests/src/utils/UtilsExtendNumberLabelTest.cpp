/*
 * Tests labels that count from the number they show to a target. The start value is parsed from
 * the label's own text, a tween then rewrites that text, and the last tick must leave the exact
 * target. Time moves only when a test ticks the animation manager, so the values in between can be
 * worked out by hand. The integer and decimal forms treat unreadable text differently.
 */
#include "src/utils/UtilsExtendNumberLabel.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/Instantiate.h"
#include "engine/core/Node.h"
#include "engine/ui/RectTransform.h"
#include "src/tween/UIAnimationManager.h"
#include "tests/support/PlayerFixture.h"

namespace zorvan {
namespace {

namespace UE = UtilsExtend;

class NumberLabelTest : public test::PlayerFixture {
protected:
    void SetUp() override { StartPlayer(); }

    engine::Text* MakeLabel(const std::string& text) {
        engine::Node* node = engine::Node::Create("label");
        node->AddComponent<engine::RectTransform>();
        auto* label = node->AddComponent<engine::Text>();
        label->SetText(text);
        return label;
    }
    // Goes straight to the manager without running a frame, so the tween advances by exactly dt.
    static void Tick(float dt) { UIAnimationManager::Instance()->TickAll(dt, dt); }
};

TEST_F(NumberLabelTest, CountsFromTheLabelToAnExactEnd) {
    engine::Text* label = MakeLabel("1,000");
    UIAnimationHandle handle = UE::NumTo(label, int64_t{2000}, 1.f);
    EXPECT_TRUE(handle.IsActive());
    Tick(0.5f);
    // The comma in the start text is read as grouping: halfway from 1000 to 2000 is 1500, written
    // with its comma again.
    EXPECT_EQ(label->GetText(), "1,500");
    Tick(0.5f);
    EXPECT_EQ(label->GetText(), "2,000");
    EXPECT_FALSE(handle.IsActive());

    // Beyond float precision the steps are coarse but the last text is exact.
    UE::NumTo(label, int64_t{123456789012}, 0.2f);
    Tick(0.1f);
    // Only a change is checked here, because the halfway value depends on float rounding.
    EXPECT_NE(label->GetText(), "2,000");
    Tick(0.1f);
    EXPECT_EQ(label->GetText(), "123,456,789,012");

    engine::Text* unread = MakeLabel("lots");  // counts from 0
    UE::NumTo(unread, int64_t{-40}, 1.f);
    Tick(0.25f);
    EXPECT_EQ(unread->GetText(), "-10");
    // This overshoots the end by a quarter of a second, and the count must stop at -40.
    Tick(1.f);
    EXPECT_EQ(unread->GetText(), "-40");
}

TEST_F(NumberLabelTest, DecimalFormsStartOnlyWhenTheValueChanges) {
    engine::Text* label = MakeLabel("1.5");
    // Start and target are equal, so no tween is made and the handle's id is 0.
    EXPECT_EQ(UE::NumTo(label, 1.5f, 1.f).id, 0);
    EXPECT_EQ(label->GetText(), "1.5");
    UE::NumTo(label, 2.5f, 1.f);
    Tick(0.5f);
    // Halfway is 1.5 + 0.5 * 1 = 2, written without a trailing ".0".
    EXPECT_EQ(label->GetText(), "2");
    Tick(0.5f);
    EXPECT_EQ(label->GetText(), "2.5");

    engine::Text* precise = MakeLabel("1,000.25");
    UE::NumTo(precise, 0.1, 1.f);
    Tick(1.f);
    EXPECT_EQ(precise->GetText(), "0.1");

    engine::Text* words = MakeLabel("ten");
    // Unlike the integer form, which counts from 0, the decimal forms throw when the label holds
    // no number.
    EXPECT_THROW(UE::NumTo(words, 1.f, 1.f), std::invalid_argument);
    EXPECT_THROW(UE::NumTo(words, 1.0, 1.f), std::invalid_argument);
}

TEST_F(NumberLabelTest, MissingOrDestroyedLabelsEndQuietly) {
    EXPECT_EQ(UE::NumTo(nullptr, int64_t{5}, 1.f).id, 0);
    EXPECT_EQ(UE::NumTo(nullptr, 5.f, 1.f).id, 0);
    engine::Text* label = MakeLabel("0");
    UIAnimationHandle handle = UE::NumTo(label, int64_t{100}, 1.f);
    Tick(0.5f);
    // The label pointer is dead after this. The next tick must notice that and end the tween
    // without writing to it.
    engine::DestroyImmediate(label->GetNode());
    Tick(0.5f);
    EXPECT_FALSE(handle.IsActive());
}

}  // namespace
}  // namespace zorvan
