// How one tween advances: kinds, delay, loops, ping-pong, boundaries and sanitised times.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "src/tween/UIAnimationExtensions.h"
#include "src/tween/UIAnimationFx.h"
#include "tests/src/tween/TweenFixture.h"

using namespace zorvan;
using namespace zorvan::UIAnimationExtensions;
using engine::Vector3;

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float FloatMax = std::numeric_limits<float>::max();

// GoogleTest builds a new fixture object for each test, so the log and counters start empty there.
// Within one test they are shared by every tween made through Value, so a test that runs several
// must reset them or expect running totals.
class UIAnimationTest : public test::TweenFixture {
protected:
    // A value tween from 0 to 10 that logs what it writes and counts its callbacks.
    UIAnimationHandle Value(float duration) {
        // The tween is created first because SetStart and SetUpdate look it up by id. The
        // callbacks capture this, so they must not outlive the fixture.
        UIAnimationHandle h = UIValueTo(0, 10, duration, log.Receiver());
        UIAnimationManager::SetStart(h.id, [this] { ++starts; });
        UIAnimationManager::SetUpdate(h.id, [this] { ++updates; });
        h.OnComplete([this] { ++completes; });
        return h;
    }

    test::ValueLog log;
    int starts = 0, updates = 0, completes = 0;
};

}  // namespace

TEST_F(UIAnimationTest, LinearMoveReachesItsEndAndCompletesOnce) {
    engine::Node* node = engine::Node::Create("root");
    UIAnimationHandle h = UIMoveTo(node, {10, 0, 0}, 1);
    h.OnComplete([this] { ++completes; });
    // Quarter-second steps are exact in binary, so the four of them add up to exactly 1 and the
    // last one lands on the end instead of near it.
    for (float expected : {2.5f, 5.f, 7.5f}) {
        Tick(0.25f);
        EXPECT_FLOAT_EQ(node->Position().x, expected);
        EXPECT_TRUE(h.IsActive());
    }
    Tick(0.25f);
    EXPECT_EQ(node->Position().x, 10.f);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(h.IsActive());
    // One more step after the end shows that a finished tween is no longer advanced and cannot
    // complete twice.
    Tick(0.25f);
    EXPECT_EQ(completes, 1);
}

TEST_F(UIAnimationTest, YoyoCountsBoundariesCrossedInOneStep) {
    UIAnimationHandle h = Value(1).SetLoops(3, UILoopType::Yoyo);
    Tick(2.5f);  // two boundaries: an even count, so still running forward
    ASSERT_EQ(log.values.size(), 1u);
    EXPECT_FLOAT_EQ(log.values.back(), 5.f);
    EXPECT_TRUE(h.IsActive());
    // Elapsed time is now 3, the end of the third loop. An odd yoyo count finishes on a forward
    // leg, so the resting value is 10 and not 0.
    Tick(0.5f);
    EXPECT_EQ(log.values.back(), 10.f);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(h.IsActive());
}

TEST_F(UIAnimationTest, EvenYoyoRestsAtTheStart) {
    // Three ways to the same end: steps that land on both boundaries, one step that overshoots the
    // whole tween, and 0.3 s steps that pass 2 s only on the seventh, at about 2.1. The last write
    // must be 0 in each, although the forward leg ends at 10.
    struct Case {
        std::vector<float> steps;
    } cases[] = {{{1.f, 1.f}}, {{5.f}}, {{0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f}}};
    for (const Case& c : cases) {
        log.values.clear();
        completes = 0;
        Value(1).SetLoops(2, UILoopType::Yoyo);
        for (float dt : c.steps) Tick(dt);
        EXPECT_EQ(log.values.back(), 0.f);
        EXPECT_EQ(completes, 1);
    }
    // Completing from outside writes the same resting value.
    log.values.clear();
    Value(1).SetLoops(2, UILoopType::Yoyo).Complete();
    EXPECT_EQ(log.values.back(), 0.f);
}

TEST_F(UIAnimationTest, StepOnALoopBoundaryWritesEndThenStart) {
    Value(1).SetLoops(3, UILoopType::Restart);
    // The step ends exactly where the first loop does. The value 10 closes that loop and 0 opens
    // the next, so a receiver sees both within one step.
    Tick(1.f);
    EXPECT_EQ(log.values, (std::vector<float>{10.f, 0.f}));
    EXPECT_EQ(updates, 1);  // the update callback runs between the two writes
    // Uses up the two remaining loops, so the first tween is finished and cannot write into the
    // log that the endless yoyo is about to fill.
    Tick(2.f);
    log.values.clear();
    Value(1).SetLoops(-1, UILoopType::Yoyo);
    Tick(1.f);
    EXPECT_EQ(log.values, (std::vector<float>{10.f, 10.f}));  // the next loop starts at the far end
}

TEST_F(UIAnimationTest, YoyoTurnaroundWritesOnceWithoutFlicker) {
    Value(1).SetLoops(-1, UILoopType::Yoyo);
    // Four steps reach 1.2, which is 0.2 into the return leg, so the value is 10 - 2 = 8. Seven
    // steps reach 2.1, 0.1 into the next forward leg, which gives 1.
    const float expected[] = {3, 6, 9, 8, 5, 2, 1, 4, 7, 10};
    for (float e : expected) {
        size_t before = log.values.size();
        Tick(0.3f);
        // A turn crossed in the middle of a step must not write the far end first. Going from 9 to
        // 8 takes a single write, with no 10 in between.
        ASSERT_EQ(log.values.size(), before + 1);
        EXPECT_NEAR(log.values.back(), e, 1e-4f);
    }
}

TEST_F(UIAnimationTest, ManyLoopsEndExactlyWithoutDrift) {
    UIAnimationHandle h = Value(0.1f).SetLoops(1000, UILoopType::Restart);
    int frames = 0;
    // The frame cap only keeps the test from hanging if the tween never ends.
    while (h.IsActive() && frames < 10000) {
        Tick(1.f / 60);
        ++frames;
    }
    EXPECT_EQ(log.values.back(), 10.f);
    EXPECT_EQ(completes, 1);
    // 1000 loops of 0.1 s take 100 s, or 6000 frames at 60 per second. One frame of slack covers
    // rounding in 0.1 and 1/60; time lost or gained at each loop boundary would add up to far
    // more.
    EXPECT_NEAR(frames, 6000, 1);
}

TEST_F(UIAnimationTest, LargeFinalFrameLandsOnTheEndValue) {
    // Half the duration has already run when the last step arrives, so these sizes are added to a
    // non-zero elapsed time. Even the largest float and infinity must give exactly 10, not NaN or
    // an extrapolated value.
    for (float last : {1.f, 100.f, 1e30f, FloatMax, Inf}) {
        log.values.clear();
        completes = 0;
        Value(1);
        Tick(0.5f);
        Tick(last);
        EXPECT_EQ(log.values.back(), 10.f) << last;
        EXPECT_EQ(completes, 1);
    }
}

TEST_F(UIAnimationTest, DelayRunsOutInsideAStep) {
    engine::Node* node = MakeNode();
    UIAnimationHandle h = UILocalMoveTo(node, {10, 0, 0}, 1).SetDelay(0.5f);
    UIAnimationManager::SetStart(h.id, [this] { ++starts; });
    Tick(0.3f);
    // 0.3 s is still inside the 0.5 s delay, so the start callback has not run and the node keeps
    // its position.
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(node->LocalPosition().x, 0.f);
    Tick(0.4f);  // 0.2 s past the delay
    EXPECT_EQ(starts, 1);
    EXPECT_NEAR(node->LocalPosition().x, 2.f, 1e-4f);
}

TEST_F(UIAnimationTest, LoopCountsZeroOneAndNegative) {
    // Zero loops plays like one: a single full-length step completes it.
    Value(1).SetLoops(0, UILoopType::Restart);
    Tick(1.f);
    EXPECT_EQ(completes, 1);
    UIAnimationHandle endless = Value(1).SetLoops(-5, UILoopType::Restart);
    // Each of the 1000 steps spans a whole loop. Any negative count means endless, so completes
    // stays at the 1 left by the first tween.
    Tick(1.f, 1000);
    EXPECT_TRUE(endless.IsActive());
    EXPECT_EQ(completes, 1);
}

TEST_F(UIAnimationTest, ZeroDurationFinishesOneLoopPerStep) {
    // With no duration there is no time to divide into loops, so each step ends exactly one. A
    // step that is not the last writes the end and then the next loop's start, 10 and 0; the third
    // writes only 10.
    Value(0).SetLoops(3, UILoopType::Restart);
    Tick(0.1f);
    EXPECT_EQ(log.values, (std::vector<float>{10, 0}));
    Tick(0.1f);
    EXPECT_EQ(completes, 0);
    Tick(0.1f);
    EXPECT_EQ(log.values, (std::vector<float>{10, 0, 10, 0, 10}));
    EXPECT_EQ(completes, 1);
    log.values.clear();
    Value(0).SetLoops(2, UILoopType::Yoyo);
    // Even a step of zero length finishes a loop. The first writes 10 and then 10 again, because
    // the return leg starts at the far end; the second ends that leg at 0.
    Tick(0.f, 2);
    EXPECT_EQ(log.values, (std::vector<float>{10, 10, 0}));
}

TEST_F(UIAnimationTest, TimeScaleZeroFreezes) {
    UIAnimationHandle delayed = Value(1).SetDelay(0.1f);
    // The scale applies to the delay as well: 30 s of steps do not use up 0.1 s, so the tween
    // neither starts nor writes.
    UIAnimationManager::SetTimeScale(delayed.id, 0);
    Tick(10.f, 3);
    EXPECT_EQ(starts, 0);
    EXPECT_TRUE(log.values.empty());
    delayed.Kill();

    // Without a delay a frozen tween still starts on its first step and writes its unchanged value
    // on every step, hence three zeros.
    UIAnimationHandle frozen = Value(1);
    UIAnimationManager::SetTimeScale(frozen.id, 0);
    Tick(10.f, 3);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(log.values, (std::vector<float>{0, 0, 0}));

    // The scale can be changed in mid-flight: 0.125 s times 4 advances 0.5 s of the 1 s duration,
    // so the value is 5.
    UIAnimationManager::SetTimeScale(frozen.id, 4);
    Tick(0.125f);
    EXPECT_FLOAT_EQ(log.values.back(), 5.f);
}

// Durations, delays and time scales are sanitised on the way in: NaN and non-positive become
// 0, infinities the largest float.
TEST_F(UIAnimationTest, SanitisedTimes) {
    // Rows with an infinite duration or delay stay active because even 1e30 is tiny beside the
    // largest float. An infinite time scale ends at once, since 1e-30 times about 3.4e38 is far
    // above 1. A NaN or negative step adds no time, while an infinite one finishes the tween.
    struct Case {
        float duration, delay, timeScale;
        float step;
        bool endsInOneStep;
    } cases[] = {
        {NaN, 0, 1, 0.1f, true},    {-1, 0, 1, 0.1f, true},     {0, 0, 1, 0.f, true},
        {Inf, 0, 1, 1e30f, false},  {1, NaN, 1, 1.f, true},      {1, -2, 1, 1.f, true},
        {1, Inf, 1, 1e30f, false},  {1, 0, NaN, 1.f, false},     {1, 0, -3, 1.f, false},
        {1, 0, Inf, 1e-30f, true},  {1, 0, 1, NaN, false},       {1, 0, 1, -5.f, false},
        {1, 0, 1, Inf, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.duration << " " << c.delay << " " << c.timeScale << " " << c.step);
        UIAnimationHandle h = UIValueTo(0, 1, c.duration, [](float) {});
        // A bad duration is corrected and the tween still plays, unlike a non-finite target value,
        // which gets id 0.
        ASSERT_TRUE(h.IsActive());
        h.SetDelay(c.delay);
        UIAnimationManager::SetTimeScale(h.id, c.timeScale);
        Tick(c.step);
        EXPECT_EQ(!h.IsActive(), c.endsInOneStep);
        // Rows that should not end leave a live tween behind, so it is removed before the next
        // row.
        h.Kill();
    }
}

TEST_F(UIAnimationTest, NonFiniteValuesAreRefusedAndRecycled) {
    engine::Node* node = MakeNode();
    // Playing and killing one tween leaves an instance in the pool to rent. A refusal that kept
    // its rented instance would then show up as a lower PoolCount.
    UIMoveTo(node, {0, 0, 0}, 1).Kill();
    const int pooled = Manager().PoolCount();
    EXPECT_EQ(UIMoveTo(node, {NaN, 0, 0}, 1).id, 0);
    EXPECT_EQ(UIScaleTo(node, Inf, 1).id, 0);
    EXPECT_EQ(UIValueTo(0, NaN, 1, [](float) {}).id, 0);
    EXPECT_EQ(UIJump(node, {1, 1, 1}, NaN, 1).id, 0);
    auto path = std::make_shared<std::vector<Vector3>>(std::vector<Vector3>{{0, 0, 0}, {Inf, 0, 0}});
    EXPECT_EQ(UIPathTo(node, path, 1).id, 0);
    EXPECT_EQ(Manager().PoolCount(), pooled);
    EXPECT_EQ(Manager().ActiveCount(), 0);
}

TEST_F(UIAnimationTest, JumpAndPathShapes) {
    engine::Node* node = engine::Node::Create("root");
    UILocalJump(node, {0, 0, 0}, 1, 1, 2);
    // The first number of each pair is a step, not a point in time. Two hops share one second, so
    // y peaks at 0.25 and 0.75 and touches the ground at 0.5.
    for (auto [t, y] : {std::pair{0.25f, 1.f}, {0.25f, 0.f}, {0.25f, 1.f}}) {
        Tick(t);
        EXPECT_NEAR(node->LocalPosition().y, y, 1e-5f);
    }
    // The jump has a quarter second left; killing it by target leaves the path tween as the only
    // writer of this node's position.
    UIAnimationManager::Kill(node);

    // Every segment takes the same share of time, whatever its length.
    auto path = std::make_shared<std::vector<Vector3>>(std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {1, 100, 0}});
    UIPathTo(node, path, 2);
    // Two segments share 2 s, so 1 s ends the short one at (1, 0, 0). Another 0.5 s is half of the
    // long one, giving y = 50.
    Tick(1.f);
    EXPECT_EQ(node->Position(), Vector3(1, 0, 0));
    Tick(0.5f);
    EXPECT_NEAR(node->Position().y, 50, 1e-4f);
    UIAnimationManager::Kill(node);

    // A single point has no segment to interpolate, so the node is put on it by the first step.
    // Empty and null paths are refused with id 0.
    auto single = std::make_shared<std::vector<Vector3>>(std::vector<Vector3>{{7, 8, 9}});
    UIPathTo(node, single, 2);
    Tick(0.1f);
    EXPECT_EQ(node->Position(), Vector3(7, 8, 9));
    EXPECT_EQ(UIPathTo(node, std::make_shared<std::vector<Vector3>>(), 1).id, 0);
    EXPECT_EQ(UIPathTo(node, nullptr, 1).id, 0);
}

TEST_F(UIAnimationTest, ShakeNoiseIsTheSeededHash) {
    // Fixed outputs pin the hash, so a given seed keeps producing the same shake. Both ends of the
    // 32-bit input range are included.
    EXPECT_FLOAT_EQ(UIAnimation::HashSigned(0), -1.f);
    EXPECT_NEAR(UIAnimation::HashSigned(1), 0.0747299834924926, 1e-6);
    EXPECT_NEAR(UIAnimation::HashSigned(2), -0.8505400330150147, 1e-6);
    EXPECT_NEAR(UIAnimation::HashSigned(12345), -0.63290510373742, 1e-6);
    EXPECT_NEAR(UIAnimation::HashSigned(0xffffffffu), -0.18352384469055205, 1e-6);

    engine::Node* node = MakeNode();
    node->SetLocalPosition({5, 5, 0});
    UIShake(node, 2, 1, 4, 7);
    Tick(0.3f);  // step index floor(4 * 0.3) = 1
    // The strength 2 fades linearly with the time left: 0.3 s into 1 s leaves 0.7 of it. At step
    // index 1 the seed 7 is offset by 3 for x and by 4 for y, so the axes move independently
    // around the starting 5.
    const float fade = 2 * 0.7f;
    EXPECT_NEAR(node->LocalPosition().x, 5 + UIAnimation::HashSigned(7 + 3) * fade, 1e-5f);
    EXPECT_NEAR(node->LocalPosition().y, 5 + UIAnimation::HashSigned(7 + 4) * fade, 1e-5f);
    // The final step puts the node back on its starting position exactly, with no leftover offset.
    Tick(0.7f);
    EXPECT_EQ(node->LocalPosition(), Vector3(5, 5, 0));
}

TEST_F(UIAnimationTest, MissingReceiverOrStepEndsSilently) {
    for (UIAnimationType type : {UIAnimationType::Float, UIAnimationType::CustomTimeline}) {
        // Renting directly skips the creation helpers, so a tween without its receiver or step
        // function can reach Play. Play accepts it, and the first step ends it without calling
        // start or complete.
        auto r = UIAnimationManager::Rent();
        r->Type = type;
        r->Duration = 1;
        r->CompleteCallback = [this] { ++completes; };
        r->StartCallback = [this] { ++starts; };
        UIAnimationHandle h = UIAnimationManager::Play(std::move(r));
        ASSERT_TRUE(h.IsActive());
        Tick(0.1f);
        EXPECT_FALSE(h.IsActive());
    }
    EXPECT_EQ(starts + completes, 0);
}

TEST_F(UIAnimationTest, DestroyedTargetEndsWithoutCompletion) {
    engine::Node* node = MakeNode();
    UIAnimationHandle h = UIScaleTo(node, 2.f, 1);
    h.OnComplete([this] { ++completes; });
    Tick(0.5f);
    engine::DestroyImmediate(node);
    // The loss of the target is noticed on the next step, which drops the tween without completing
    // it.
    Tick(0.1f);
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(completes, 0);

    // Completing a tween whose target is gone still runs its callback but writes nothing.
    engine::Node* other = MakeNode();
    UIAnimationHandle c = UIScaleTo(other, 2.f, 1);
    c.OnComplete([this] { ++completes; });
    engine::DestroyImmediate(other);
    c.Complete();
    EXPECT_EQ(completes, 1);
}

TEST_F(UIAnimationTest, CustomTimelineEndsWhenItsStepSaysSo) {
    std::vector<float> seen;
    // The return value decides whether to go on: 0.5 and 1.0 are below 1.3 and continue, 1.5 is
    // not and completes the tween. Elapsed time keeps growing past the 0.5 s duration, and a null
    // target is allowed.
    UIAnimationHandle h = UIAnimationManager::CustomTimeline(nullptr, [&](float elapsed) {
        seen.push_back(elapsed);
        return elapsed < 1.3f;
    }, true, 0.5f);
    h.OnComplete([this] { ++completes; });
    Tick(0.5f, 2);
    EXPECT_TRUE(h.IsActive());  // its duration does not end it
    Tick(0.5f);
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 1.f, 1.5f}));
    EXPECT_EQ(completes, 1);

    // Completed from outside, the step function sees +inf once.
    seen.clear();
    UIAnimationHandle c = UIAnimationManager::CustomTimeline(nullptr, [&](float e) {
        seen.push_back(e);
        return true;
    });
    Tick(0.25f);
    c.Complete();
    EXPECT_EQ(seen, (std::vector<float>{0.25f, Inf}));
    EXPECT_EQ(UIAnimationManager::CustomTimeline(nullptr, nullptr).id, 0);
}

TEST_F(UIAnimationTest, CallbackMayReplaceOrClearItself) {
    int first = 0, second = 0;
    UIAnimationHandle h = UIValueTo(0, 1, 10, [](float) {});
    // The callback being replaced is the one still running, so it has to stay alive until it
    // returns. The first of three steps reaches the old one and the other two reach the new one,
    // giving 1 and 2.
    UIAnimationManager::SetUpdate(h.id, [&] {
        ++first;
        UIAnimationManager::SetUpdate(h.id, [&] { ++second; });
    });
    Tick(0.1f, 3);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    // Clearing from inside works the same way: this runs once, raising first to 2, and the later
    // steps find no callback.
    UIAnimationManager::SetUpdate(h.id, [&] {
        ++first;
        UIAnimationManager::SetUpdate(h.id, nullptr);
    });
    Tick(0.1f, 3);
    EXPECT_EQ(first, 2);
}

TEST_F(UIAnimationTest, EstimatedTotalDuration) {
    UIAnimation a;
    a.Duration = 2;
    a.Delay = 0.5f;
    // The delay is counted once and not per loop: 0.5 + 2 here, and 0.5 + 3 * 2 = 6.5 with three
    // loops. Zero loops counts as one.
    EXPECT_EQ(a.EstimatedTotalDuration(), 2.5f);
    a.Loops = 0;
    EXPECT_EQ(a.EstimatedTotalDuration(), 2.5f);
    a.Loops = 3;
    EXPECT_EQ(a.EstimatedTotalDuration(), 6.5f);
    a.Loops = -1;
    EXPECT_EQ(a.EstimatedTotalDuration(), Inf);
    a.Loops = 2147483647;
    a.Duration = FloatMax;
    // A huge but finite total is capped at the largest float, which keeps infinity as the mark of
    // an endless tween.
    EXPECT_EQ(a.EstimatedTotalDuration(), FloatMax);
}
