// Sequences: the timeline of appended tweens, delays, loops and ping-pong, completion, kills.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "engine/core/Log.h"

#include "src/tween/UIAnimationExtensions.h"
#include "src/tween/UISequence.h"
#include "tests/src/tween/TweenFixture.h"

using namespace zorvan;
using namespace zorvan::UIAnimationExtensions;

namespace {

// Each test gets three fresh nodes, so a tween on one node leaves alone the positions that other
// assertions read. The base SetUp runs before any MakeNode call. All moves go from 0 to 10 over
// one second by default, so a position divided by ten is the eased progress of that item.
class UISequenceTest : public test::TweenFixture {
protected:
    void SetUp() override {
        TweenFixture::SetUp();
        for (engine::Node*& n : nodes) n = MakeNode();
    }
    // Moves node i's local x from 0 to 10.
    UIAnimationHandle MoveX(int i, float duration = 1) { return UILocalMoveX(nodes[i], 10, duration); }
    float X(int i) const { return nodes[i]->LocalPosition().x; }

    engine::Node* nodes[3] = {};
};

}  // namespace

// An item starts where the cursor stood when it was appended, and the cursor then moves to that
// item's end. Three one-second moves therefore start at 0, 1 and 2 and leave the cursor at 3.
// After 2.5 seconds the third move is half a second in, which gives 5 of 10. The last half second
// reaches the cursor, and the manager then lets the sequence go.
TEST_F(UISequenceTest, AppendedTweensRunOneAfterAnother) {
    auto seq = UISequence::Create();
    seq->Append(MoveX(0)).Append(MoveX(1)).Append(MoveX(2));
    ASSERT_EQ(seq->ItemCount(), 3);
    EXPECT_EQ(seq->GetItem(1).StartTime, 1.f);
    EXPECT_EQ(seq->GetItem(2).StartTime, 2.f);
    EXPECT_EQ(seq->Cursor(), 3.f);
    EXPECT_EQ(Manager().ActiveCount(), 0);  // the sequence steps them now
    seq->Play();
    Tick(2.5f);
    EXPECT_EQ(X(0), 10.f);
    EXPECT_EQ(X(1), 10.f);
    EXPECT_FLOAT_EQ(X(2), 5.f);
    EXPECT_TRUE(seq->IsPlaying());
    Tick(0.5f);
    EXPECT_TRUE(seq->IsCompleted());
    EXPECT_EQ(Manager().SequenceCount(), 0);
}

TEST_F(UISequenceTest, OwnDelayOpensAGapAndEndlessTweensBlockTheRest) {
    auto seq = UISequence::Create();
    seq->Append(MoveX(0).SetDelay(0.5f));
    // The tween's own delay counts towards its length in the sequence: 0.5 of waiting plus 1 of
    // moving puts the next item at 1.5.
    EXPECT_EQ(seq->Cursor(), 1.5f);
    seq->Append(MoveX(1)).Play();
    Tick(0.4f);
    EXPECT_EQ(X(0), 0.f);
    // One second has now passed in total, and 1.0 minus the 0.5 delay is half of the move, hence
    // 5.
    Tick(0.6f);
    EXPECT_FLOAT_EQ(X(0), 5.f);

    auto endless = UISequence::Create();
    endless->Append(MoveX(2).SetLoops(-1)).Append(UIScaleTo(nodes[1], 5.f, 1));
    // A loop count of -1 has no end, so the cursor becomes infinite and the scale tween after it
    // gets a start time that no step can reach. Its node keeps scale 1 however long the sequence
    // plays.
    EXPECT_EQ(endless->Cursor(), std::numeric_limits<float>::infinity());
    endless->Play();
    Tick(100.f, 10);
    EXPECT_TRUE(endless->IsPlaying());
    EXPECT_EQ(nodes[1]->LocalScale().x, 1.f);
}

TEST_F(UISequenceTest, DelayShiftsTheTimelineEveryLoop) {
    auto seq = UISequence::Create();
    // Only the first call changes anything: it shifts the item already appended from 0 to 1. Zero,
    // a negative number and NaN leave the timeline as it was.
    seq->Append(MoveX(0)).SetDelay(1).SetDelay(0).SetDelay(-3).SetDelay(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(seq->GetItem(0).StartTime, 1.f);
    EXPECT_EQ(seq->Cursor(), 2.f);
    // One loop now lasts two seconds, one of waiting and one of moving. At 1.5 the first move is
    // halfway, and at 3.5 in total the second loop is 1.5 in, so it is halfway again.
    seq->SetLoops(2).Play();
    Tick(1.5f);
    EXPECT_FLOAT_EQ(X(0), 5.f);
    Tick(0.5f);  // the second loop begins and waits its second again
    EXPECT_EQ(X(0), 10.f);
    Tick(0.5f);
    EXPECT_EQ(X(0), 10.f);  // not started yet: nothing written
    Tick(1.f);
    EXPECT_FLOAT_EQ(X(0), 5.f);
}

TEST_F(UISequenceTest, YoyoLoopsPlayItemsBackwardsAtTheirStartTimes) {
    auto seq = UISequence::Create();
    // A loop takes two seconds. Reversal changes the direction of each item but not its place on
    // the timeline: in the second loop node 0 goes from 10 to 0 during its first second and node 1
    // does so during its second. At 3.5 in total node 0 is therefore back at 0 and node 1 is at 5.
    seq->Append(MoveX(0)).Append(MoveX(1)).SetLoops(3, UILoopType::Yoyo).Play();
    Tick(2.f);
    EXPECT_EQ(X(0), 10.f);
    EXPECT_EQ(X(1), 10.f);
    Tick(0.5f);  // second loop, reversed: item 0 first, from its end back
    EXPECT_FLOAT_EQ(X(0), 5.f);
    EXPECT_EQ(X(1), 10.f);
    Tick(1.f);
    EXPECT_EQ(X(0), 0.f);
    EXPECT_FLOAT_EQ(X(1), 5.f);
    Tick(1.f);  // third loop forwards again
    EXPECT_FLOAT_EQ(X(0), 5.f);
    // This brings the total to 6.5, past the six seconds of three loops. The last loop runs
    // forwards, so both nodes rest at 10.
    Tick(2.f);
    EXPECT_TRUE(seq->IsCompleted());
    EXPECT_EQ(X(0), 10.f);
    EXPECT_EQ(X(1), 10.f);
}

TEST_F(UISequenceTest, FinishingAndCompleting) {
    auto empty = UISequence::Create();
    empty->Play();
    // With no items the length is zero, so even a step of zero time completes the sequence.
    Tick(0.f);
    EXPECT_TRUE(empty->IsCompleted());

    // Two loops of one second in one long step: both done, the overshoot dropped.
    auto twice = UISequence::Create();
    twice->Append(MoveX(0)).SetLoops(2).Play();
    Tick(2.5f);
    EXPECT_TRUE(twice->IsCompleted());
    // The loop that ends the sequence is not added to the count, so two loops played leave 1.
    EXPECT_EQ(twice->CompletedLoops(), 1);

    // Completing during a reversed loop writes every item's forward end value.
    int callbacks = 0;
    auto seq = UISequence::Create();
    seq->Append(MoveX(1).OnComplete([&] { ++callbacks; })).Append(MoveX(2)).SetLoops(2, UILoopType::Yoyo).Play();
    // The first loop ends at 2 and has raised the callback once. Half a second into the reversed
    // loop, node 1 is halfway back.
    Tick(2.5f);
    EXPECT_EQ(callbacks, 1);
    EXPECT_FLOAT_EQ(X(1), 5.f);
    seq->Complete();
    EXPECT_EQ(X(1), 10.f);
    EXPECT_EQ(X(2), 10.f);
    EXPECT_EQ(callbacks, 2);
    EXPECT_TRUE(seq->IsCompleted());
    EXPECT_EQ(seq->ItemCount(), 0);
    // Completion has already emptied the item list, so a further Complete or Kill finds nothing to
    // act on and the callback count stays at 2.
    seq->Complete();
    seq->Kill();
    EXPECT_EQ(callbacks, 2);
}

TEST_F(UISequenceTest, AppendingFromACallbackDuringTheStep) {
    UIAnimationHandle earlier = MoveX(0);
    auto seq = UISequence::Create();
    UIAnimationHandle trigger = UIValueTo(0, 1, 1, [](float) {});
    UIAnimationManager::SetUpdate(trigger.id, [&] {
        // The trigger's update callback can run on every step, so this check makes the append
        // happen once. It also gives up when the earlier tween has ended, because the test needs
        // that tween still running.
        if (seq->ItemCount() > 0 || !earlier.IsActive()) return;
        seq->Append(earlier);  // running since an earlier frame: ignored
        seq->Append(MoveX(1)).Play();
    });
    Tick(0.5f);
    EXPECT_EQ(seq->ItemCount(), 1);
    EXPECT_TRUE(earlier.IsActive());
    Tick(0.5f);
    // A full second has passed, yet the move is only at 5: a sequence that starts playing during a
    // step gets its first time from the next one.
    EXPECT_FLOAT_EQ(X(1), 5.f);
    EXPECT_EQ(Manager().SequenceCount(), 1);
}

TEST_F(UISequenceTest, KilledItemsOrSequence) {
    auto seq = UISequence::Create();
    seq->Append(MoveX(0)).Append(MoveX(1)).Play();
    Tick(0.5f);
    engine::DestroyImmediate(nodes[0]);
    // The first item's node is gone, so this step kills the whole sequence instead of skipping to
    // the next item. Node 1 never starts to move.
    Tick(0.1f);
    EXPECT_TRUE(seq->IsKilled());
    EXPECT_EQ(X(1), 0.f);

    // Killed from one of its own callbacks: the step stops there, records go back to the pool.
    const int pooled = Manager().PoolCount();
    auto self = UISequence::Create();
    int completions = 0;
    UIAnimationHandle h = MoveX(1).OnComplete([&] { ++completions; });
    // The kill comes from inside the step of the first item, half a second before that item would
    // end. This is why the completion callback must not run and the second item must not start.
    UIAnimationManager::SetUpdate(h.id, [&] { self->Kill(); });
    self->Append(h).Append(MoveX(2)).Play();
    Tick(0.5f);
    EXPECT_TRUE(self->IsKilled());
    EXPECT_EQ(self->ItemCount(), 0);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(Manager().PoolCount(), pooled);
    Tick(0.5f);
    EXPECT_EQ(Manager().SequenceCount(), 0);
    // A killed sequence takes no more items: the append is ignored and the count stays at 0.
    self->Append(MoveX(2)).Play();
    EXPECT_EQ(self->ItemCount(), 0);
}

TEST_F(UISequenceTest, SequenceEaseAppliesToItemsBeforeAndAfter) {
    auto seq = UISequence::Create();
    // The ease reaches the item appended before the call as well as the one appended after it.
    // InQuad squares the progress, so at half time the move is at 0.25 of 10, which is 2.5.
    seq->Append(MoveX(0)).SetEase(UIEase::InQuad).Append(MoveX(1)).Play();
    EXPECT_EQ(seq->GetItem(0).Animation->Ease, UIEase::InQuad);
    EXPECT_EQ(seq->GetItem(1).Animation->Ease, UIEase::InQuad);
    Tick(0.5f);
    EXPECT_FLOAT_EQ(X(0), 2.5f);
}

TEST_F(UISequenceTest, ThrowingItemKillsItsSequenceOnly) {
    engine::LogCapture capture;
    auto broken = UISequence::Create();
    broken->Append(UIValueTo(0, 1, 1, [](float) { throw std::runtime_error("item broke"); })).Play();
    auto healthy = UISequence::Create();
    healthy->Append(MoveX(0)).Play();
    // Both sequences are stepped by the same tick. The exception is caught and logged on the way,
    // so the healthy one still advances to 5 and is the only one left in the manager.
    Tick(0.5f);
    EXPECT_TRUE(broken->IsKilled());
    EXPECT_TRUE(capture.Contains(engine::LogLevel::Exception, "item broke"));
    EXPECT_FLOAT_EQ(X(0), 5.f);
    EXPECT_EQ(Manager().SequenceCount(), 1);

    // The same failure while completing kills it and stops the remaining items.
    auto completing = UISequence::Create();
    completing->Append(UIValueTo(0, 1, 1, [](float) { throw std::runtime_error("final broke"); })).Append(MoveX(1));
    // Complete writes the end values item by item. The first item throws, so the move behind it is
    // never written and node 1 stays at 0. The exception does not reach the caller.
    completing->Complete();
    EXPECT_TRUE(completing->IsKilled());
    EXPECT_EQ(X(1), 0.f);
}
