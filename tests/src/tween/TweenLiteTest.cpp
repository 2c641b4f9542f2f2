// The fluent facade: chaining, translation of its enums, sequences and the custom calls.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "src/tween/lite/TweenExtensions.h"
#include "tests/src/tween/TweenFixture.h"

using namespace zorvan;
using namespace zorvan::ZorvanTweenLite;
using namespace zorvan::ZorvanTweenLite::TweenExtensions;
using engine::Vector2;
using engine::Vector3;

namespace {

// Adds nothing to the fixture and only gives the facade's tests a suite name of their own.
class TweenLiteTest : public test::TweenFixture {};

}  // namespace

TEST_F(TweenLiteTest, SettersChainOnTheSameWrapper) {
    engine::Node* node = MakeNode();
    Tweener t = TweenLocalMove(node, {10, 0, 0}, 1);
    EXPECT_EQ(&t.SetEase(Ease::OutBack), &t);
    EXPECT_EQ(&t.SetDelay(0), &t);
    EXPECT_EQ(&t.SetUpdate(false), &t);
    EXPECT_EQ(&t.SetLoops(3, LoopType::Incremental), &t);
    EXPECT_EQ(&t.Complete(), &t);
    // GetEase answers Linear for an id that is not running, so the OutBack set above is no longer
    // visible.
    EXPECT_EQ(UIAnimationManager::GetEase(t.Handle().id), UIEase::Linear);  // completed: gone

    Tweener u = TweenLocalMove(node, {0, 0, 0}, 1);
    u.SetEase(Ease::OutBack);
    EXPECT_EQ(UIAnimationManager::GetEase(u.Handle().id), UIEase::BackOut);
    // A value outside the enum falls back to Linear instead of keeping the previous ease.
    u.SetEase(Ease(99));
    EXPECT_EQ(UIAnimationManager::GetEase(u.Handle().id), UIEase::Linear);

    // Incremental restarts like Restart: three forward legs.
    u.SetLoops(3, LoopType::Incremental);
    // The completed move left x at 10, so each leg runs from 10 to 0 and 1.5 s is the middle of
    // the second one. Adding an offset per loop would give -5 instead of 5.
    Tick(1.5f);
    EXPECT_FLOAT_EQ(node->LocalPosition().x, 5.f);

    // A default wrapper holds id 0. Each call in the chain must accept that and do nothing, as
    // must the wrappers returned for null targets below.
    Tweener invalid;
    invalid.SetEase(Ease::InQuad).SetDelay(1).SetLoops(2).SetUpdate().Complete();
    invalid.Kill(true);
    EXPECT_EQ(invalid.Handle().id, 0);
    EXPECT_EQ(TweenFade(nullptr, 1, 1).Handle().id, 0);
    EXPECT_EQ(TweenAnchorPos(nullptr, {}, 1).Handle().id, 0);
}

TEST_F(TweenLiteTest, KillWithAndWithoutCompletion) {
    auto* group = MakeUI<engine::CanvasGroup>();
    int completions = 0;
    Tweener a = TweenFade(group, 0.25f, 1);
    a.Handle().OnComplete([&] { ++completions; });
    // Kill with true jumps to the end value and reports completion, where the plain Kill below
    // leaves alpha as it was and reports nothing.
    a.Kill(true);
    EXPECT_EQ(group->Alpha(), 0.25f);
    EXPECT_EQ(completions, 1);

    Tweener b = TweenFade(group, 1, 1);
    b.Handle().OnComplete([&] { ++completions; });
    b.Kill();
    EXPECT_EQ(group->Alpha(), 0.25f);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(b.Handle().IsActive());
}

TEST_F(TweenLiteTest, LocalRotateGoesTheLongWay) {
    engine::Node* node = MakeNode();
    node->SetLocalEulerAngles({0, 0, 350});
    TweenLocalRotate(node, {0, 0, 10}, 1, RotateMode::Fast);
    Tick(0.5f);
    // The angle runs straight from 350 down to 10, so halfway is 180. The short way would pass
    // through 0.
    EXPECT_NEAR(node->LocalEulerAngles().z, 180, 1e-3f);
}

TEST_F(TweenLiteTest, AnchorPositionFollowsItsNode) {
    auto* rt = MakeNode()->AddComponent<engine::RectTransform>();
    rt->SetAnchoredPosition({10, 10});
    int completions = 0;
    Tweener t = TweenAnchorPos(rt, {30, -10}, 1);
    t.Handle().OnComplete([&] { ++completions; });
    Tick(0.25f);
    // A quarter of the way from (10, 10) to (30, -10).
    EXPECT_EQ(rt->AnchoredPosition(), Vector2(15, 5));
    engine::DestroyImmediate(rt->GetNode());
    Tick(0.25f);
    EXPECT_FALSE(t.Handle().IsActive());
    EXPECT_EQ(completions, 0);
    // A duration of NaN becomes 0 and an infinite one the largest finite float, so neither reaches
    // the arithmetic of a step.
    EXPECT_EQ(NormalizeCustomDuration(NAN), 0.f);
    EXPECT_EQ(NormalizeCustomDuration(INFINITY), 3.4028235e38f);
}

TEST_F(TweenLiteTest, ToReadsTheStartOnce) {
    Vector2 value{1, 1};
    int reads = 0;
    // The setter writes the variable the getter reads. Reading it again each frame would start
    // from an already moved value, so the start is taken once: halfway gives (1 + 2, 1 - 2) = (3,
    // -1).
    Tweener t = ZorvanTween::To([&] { ++reads; return value; }, [&](Vector2 v) { value = v; }, {5, -3}, 2);
    Tick(1.f);
    EXPECT_EQ(value, Vector2(3, -1));
    Tick(1.f);
    EXPECT_EQ(value, Vector2(5, -3));
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(ZorvanTween::To(nullptr, [](Vector2) {}, {}, 1).Handle().id, 0);
    EXPECT_EQ(ZorvanTween::Wrap(t.Handle()).Handle(), t.Handle());
}

TEST_F(TweenLiteTest, SequenceChainPlaysAndPingPongs) {
    engine::Node* node = MakeNode();
    auto* group = MakeUI<engine::CanvasGroup>();
    Tweener move = TweenLocalMove(node, {10, 0, 0}, 1);
    Sequence seq = TweenLite::Sequence();
    // The move takes the first second and the fade the next. No Play call follows; the chain
    // starts by itself when stepped.
    EXPECT_EQ(&seq.Append(move).Append(TweenFade(group, 0, 1)), &seq);
    seq.SetLoops(-1, LoopType::Yoyo);
    move.SetDelay(5);  // appended already: no effect
    Tick(1.f);
    EXPECT_EQ(node->LocalPosition().x, 10.f);
    Tick(1.f);
    EXPECT_EQ(group->Alpha(), 0.f);
    // The returning round keeps the order of the items and reverses each one: the move goes back
    // during the third second, and the fade follows in the fourth.
    Tick(0.5f);
    EXPECT_FLOAT_EQ(node->LocalPosition().x, 5.f);
    Tick(1.f);
    EXPECT_EQ(node->LocalPosition().x, 0.f);
    EXPECT_FLOAT_EQ(group->Alpha(), 0.5f);
    EXPECT_TRUE(seq.Inner()->IsPlaying());
    // A sequence has no tween id of its own; it is reached through Inner.
    EXPECT_EQ(seq.Handle().id, 0);

    // Through the base class the sequence's own workers run.
    Tween& base = seq;
    // Killing with completion settles on the forward end, x = 10 and alpha 0, although the chain
    // was in the middle of its way back.
    base.Kill(true);
    EXPECT_TRUE(seq.Inner()->IsCompleted());
    EXPECT_EQ(node->LocalPosition().x, 10.f);
    EXPECT_EQ(group->Alpha(), 0.f);

    Sequence empty = TweenLite::Sequence();
    // An empty sequence completes on its first frame instead of waiting for items.
    Step();
    EXPECT_TRUE(empty.Inner()->IsCompleted());
}

TEST_F(TweenLiteTest, ColourAndFillCalls) {
    auto* image = MakeUI<engine::Image>();
    TweenColor(image, {0, 0, 0, 0}, 1);
    // The target is clamped to the fill range, so -1 ends at 0.
    TweenFillAmount(image, -1, 1);
    // SetUpdate(true) selects unscaled time. Tick feeds the same amount to both clocks, so this
    // still finishes with the others.
    TweenScale(image->GetNode(), {2, 3, 4}, 1).SetUpdate(true);
    Tick(1.f);
    EXPECT_EQ(image->GetColor(), engine::Color(0, 0, 0, 0));
    EXPECT_EQ(image->FillAmount(), 0.f);
    EXPECT_EQ(image->GetNode()->LocalScale(), Vector3(2, 3, 4));
}
