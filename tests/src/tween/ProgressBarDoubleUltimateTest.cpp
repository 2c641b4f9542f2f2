// The double bar: the front bar leads a rise, the back bar trails a fall, and the label
// refreshes at most once per interval of real time.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "engine/core/Instantiate.h"
#include "engine/core/Time.h"
#include "src/tween/ProgressBarDoubleUltimate.h"
#include "tests/src/tween/TweenFixture.h"

using namespace zorvan;

namespace {

// Gives each test one bar component wired to separate back, front and label objects. The helpers
// read what those objects show, so the assertions check the visible result and not the component's
// own bookkeeping.
class ProgressBarTest : public test::TweenFixture {
protected:
    void SetUp() override {
        // The base set-up comes first because MakeNode parents new nodes to the canvas it creates.
        TweenFixture::SetUp();
        bar = MakeNode("bar")->AddComponent<ProgressBarDoubleUltimate>();
        bar->bgBar = MakeUI<engine::Image>("bg");
        bar->frontBar = MakeUI<engine::Image>("front");
        bar->valText = MakeUI<engine::Text>("label");
    }
    void TearDown() override {
        // The time scale is static engine state, so a test that stops game time would otherwise
        // leave it stopped for the next one.
        engine::Time::SetTimeScale(1);
        TweenFixture::TearDown();
    }
    float Bg() const { return bar->bgBar->FillAmount(); }
    float Front() const { return bar->frontBar->FillAmount(); }
    std::string Label() const { return bar->valText->GetText(); }

    ProgressBarDoubleUltimate* bar = nullptr;
};

// 1 - (1 - t)^3
float CubicOut(float t) { return 1 - (1 - t) * (1 - t) * (1 - t); }

}  // namespace

TEST_F(ProgressBarTest, RiseLetsTheFrontFollowAndFallLetsTheBackTrail) {
    bar->Init(30, 100);
    EXPECT_EQ(bar->bgBar->GetType(), engine::Image::Type::Filled);
    EXPECT_FLOAT_EQ(Bg(), 0.3f);
    EXPECT_FLOAT_EQ(Front(), 0.3f);
    bar->SetValue(80);
    EXPECT_FLOAT_EQ(Bg(), 0.8f);
    EXPECT_FLOAT_EQ(Front(), 0.3f);
    Tick(0.15f);
    // Half of the 0.3 s animation has passed. CubicOut(0.5) is 1 - 0.125 = 0.875, so the front
    // stands at 0.3 + 0.5 * 0.875 = 0.7375.
    EXPECT_NEAR(Front(), 0.3f + 0.5f * CubicOut(0.5f), 1e-4f);
    Tick(0.15f);
    EXPECT_FLOAT_EQ(Front(), 0.8f);

    bar->SetValue(30);
    EXPECT_FLOAT_EQ(Front(), 0.3f);
    EXPECT_FLOAT_EQ(Bg(), 0.8f);
    Tick(0.15f);
    // The same curve downwards: 0.8 - 0.4375 = 0.3625, while the front bar already stands at the
    // new value.
    EXPECT_NEAR(Bg(), 0.8f - 0.5f * CubicOut(0.5f), 1e-4f);
    Tick(0.15f);
    EXPECT_FLOAT_EQ(Bg(), 0.3f);
}

TEST_F(ProgressBarTest, ADropDuringARiseTrailsFromWhatIsShown) {
    bar->Init(30, 100);
    bar->SetValue(80);
    Tick(0.15f);
    // The rise is interrupted here at about 0.7375, which is neither the old value nor the new
    // one.
    const float shown = Front();
    bar->bgBar->SetFillAmount(0.5f);  // behind the front bar
    bar->SetValue(20);
    EXPECT_FLOAT_EQ(Front(), 0.2f);
    EXPECT_FLOAT_EQ(Bg(), shown);  // caught up first, then trails down
    // The rise has to end at the drop; still running, it would pull the front bar back up towards
    // 0.8.
    EXPECT_FALSE(bar->FrontHandle().IsActive());
    Tick(0.3f);
    EXPECT_FLOAT_EQ(Bg(), 0.2f);
}

TEST_F(ProgressBarTest, OneBarAloneTweensToTheValue) {
    bar->bgBar = nullptr;
    bar->Init(0, 10);
    bar->SetValue(5);
    Tick(0.3f);
    EXPECT_FLOAT_EQ(Front(), 0.5f);
    bar->SetValue(2);  // a single bar tweens down too
    Tick(0.15f);
    // Halfway down, the bar must still be above its target, which tells a tween from a jump.
    EXPECT_GT(Front(), 0.2f);
    Tick(0.15f);
    EXPECT_FLOAT_EQ(Front(), 0.2f);
}

TEST_F(ProgressBarTest, RateTable) {
    constexpr int64_t Max = std::numeric_limits<int64_t>::max();
    constexpr int64_t Min = std::numeric_limits<int64_t>::min();
    // The rate is clamped to 0..1, and a maximum of zero or below gives 0 whatever the current
    // value. The rows with the 64-bit limits check that the division neither overflows nor loses
    // the ratio, as with Max / 2 over Max giving 0.5.
    const struct {
        int64_t current, max;
        float rate;
    } rows[] = {
        {5, 0, 0},     {5, -10, 0}, {-5, 100, 0},       {150, 100, 1},     {Max, Max, 1},
        {Min, 1, 0},   {Max, 1, 1}, {Max / 2, Max, 0.5f}, {1, 3, 1.f / 3},   {Min, Min, 0},
    };
    for (const auto& r : rows) EXPECT_FLOAT_EQ(ProgressBarDoubleUltimate::GetRate(r.current, r.max), r.rate) << r.current << "/" << r.max;

    bar->Init(1, 0);
    EXPECT_FLOAT_EQ(Front(), 0);
    bar->SetValue(Max);  // a maximum of 0 shows an empty bar whatever the value
    // 0.3 s also outlasts the label's refresh interval, so the label has caught up. It prints the
    // raw value, which is not clamped as the fill is.
    Tick(0.3f);
    EXPECT_FLOAT_EQ(Bg(), 0);
    EXPECT_EQ(Label(), "9223372036854775807");
}

TEST_F(ProgressBarTest, LabelFormats) {
    // With no interval, the SetValue at the end of this test reaches the label without a Tick.
    bar->textRefreshInterval = 0;
    // Percentages carry one decimal. The other modes print the numbers unclamped, so -4 keeps its
    // sign and 9000000000, too large for 32 bits, comes out whole.
    const struct {
        ProgressTextMode mode;
        int64_t current, max;
        const char* text;
    } rows[] = {
        {ProgressTextMode::Percent, 1, 3, "33.3%"},
        {ProgressTextMode::Percent, 3, 3, "100.0%"},
        {ProgressTextMode::Percent, 0, 0, "0.0%"},
        {ProgressTextMode::CurrentMax, 35, 120, "35/120"},
        {ProgressTextMode::CurrentMax, -4, 9000000000, "-4/9000000000"},
        {ProgressTextMode::Current, 1234567, 10, "1234567"},
    };
    for (const auto& r : rows) {
        bar->textMode = r.mode;
        bar->Init(r.current, r.max);
        EXPECT_EQ(Label(), r.text);
    }
    // The formatter receives the rate, not the value: 1/4 is exactly 0.25 in binary, so the cast
    // to int gives 25.
    bar->Init(1, 4, [](float rate) { return "rate " + std::to_string(static_cast<int>(rate * 100)); });
    EXPECT_EQ(Label(), "rate 25");
    // The last row left the mode at Current, hence a plain "2".
    bar->SetValue(2);  // no formatter given this time: back to the mode
    EXPECT_EQ(Label(), "2");
}

TEST_F(ProgressBarTest, ABurstRefreshesTheLabelOnceAfterTheInterval) {
    bar->Init(0, 100);
    EXPECT_EQ(Label(), "0");
    // Ten changes 5 ms apart take 0.05 s. Only the first starts the wait. If each change restarted
    // it, the last one at 0.045 s would push the refresh to 0.145 s and the label would still read
    // "0" at the final check.
    for (int i = 1; i <= 10; ++i) {
        bar->SetValue(i);
        Tick(0.005f);
    }
    EXPECT_EQ(Label(), "0");
    Tick(0.04f);  // 0.09 s after the first change
    EXPECT_EQ(Label(), "0");
    Tick(0.011f);  // past 0.1 s, float sums included
    // The refresh reads the value when it fires, so it shows 10 and not the 1 that started the
    // wait.
    EXPECT_EQ(Label(), "10");
    EXPECT_FALSE(bar->TextRefreshHandle().IsActive());
}

TEST_F(ProgressBarTest, TheLabelRefreshRunsOnRealTime) {
    bar->Init(0, 100);
    engine::Time::SetTimeScale(0);
    bar->SetValue(40);
    // TickAll takes scaled time first and unscaled time second. Two steps bring 0.12 s of real
    // time, past the interval, and no game time.
    Manager().TickAll(0, 0.06f);
    Manager().TickAll(0, 0.06f);
    EXPECT_EQ(Label(), "40");
    EXPECT_FLOAT_EQ(Front(), 0);  // the bars themselves follow game time
}

TEST_F(ProgressBarTest, NewMaximumInitialisesAndDisablingStopsEverything) {
    bar->Init(10, 100);
    // 5/50 and 10/100 both fill 0.1, so the fill cannot show that the bar was initialised anew.
    // The maximum, the idle handles and the label "5" at the end do.
    bar->SetValueAuto(5, 50);
    EXPECT_EQ(bar->MaxValue(), 50);
    EXPECT_FLOAT_EQ(Front(), 0.1f);
    EXPECT_FALSE(bar->FrontHandle().IsActive());
    EXPECT_FALSE(bar->BgHandle().IsActive());
    // The maximum is unchanged this time, so the call animates towards 0.5 like SetValue.
    bar->SetValueAuto(25, 50);
    EXPECT_TRUE(bar->FrontHandle().IsActive());
    EXPECT_TRUE(bar->TextRefreshHandle().IsActive());
    bar->GetNode()->SetActive(false);
    // Disabling also resets the stored ids to 0, beyond ending the tweens, so no stale handle is
    // kept.
    EXPECT_EQ(bar->FrontHandle().id, 0);
    EXPECT_EQ(bar->TextRefreshHandle().id, 0);
    Tick(1);
    EXPECT_FLOAT_EQ(Front(), 0.1f);
    EXPECT_EQ(Label(), "5");

    bar->SetDuration(-1);
    EXPECT_EQ(bar->animationDuration, 0);
    bar->SetDuration(0.5f);
    EXPECT_EQ(bar->animationDuration, 0.5f);
}

TEST_F(ProgressBarTest, ADestroyedBarDropsItsPendingRefresh) {
    bar->Init(0, 100);
    bar->SetValue(50);
    // The label sits on its own node and outlives the bar, but its pointer has to be taken while
    // the bar can still be read.
    engine::Text* label = bar->valText;
    engine::Destroy(bar);
    Step();
    Tick(0.2f);
    EXPECT_EQ(label->GetText(), "0");
}
