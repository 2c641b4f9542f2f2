// The creation calls and effects: start values read from targets, clamped ends, blends.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render2d/SpriteRenderer.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollRect.h"
#include "src/tween/UIAnimationExtensions.h"
#include "src/tween/UIAnimationFx.h"
#include "tests/src/tween/TweenFixture.h"

using namespace zorvan;
using namespace zorvan::UIAnimationExtensions;
using engine::Color;
using engine::Vector3;

namespace {

class EffectsTest : public test::TweenFixture {};

// An empty component whose only use is to own a value tween and be destroyed before that tween
// ends.
struct Owner : engine::Component {};

}  // namespace

// A missing target, receiver or handle must yield id 0 instead of a running tween, both from the
// free functions and from the UIAnimationFx calls.
TEST_F(EffectsTest, MissingTargetsGiveTheInvalidHandle) {
    engine::Node* none = nullptr;
    EXPECT_EQ(UIMoveTo(none, {}, 1).id, 0);
    EXPECT_EQ(UILocalMoveX(none, 1, 1).id, 0);
    EXPECT_EQ(UIPunchScale(none, 1.f, 1).id, 0);
    EXPECT_EQ(UIShake(none, 1, 1).id, 0);
    EXPECT_EQ(UIFillTo(nullptr, 1, 1).id, 0);
    // The casts choose the overload: a bare nullptr would fit several target types.
    EXPECT_EQ(UIFadeTo(static_cast<engine::CanvasGroup*>(nullptr), 1, 1).id, 0);
    EXPECT_EQ(UIColorTo(static_cast<engine::Graphic*>(nullptr), Color::White(), 1).id, 0);
    EXPECT_EQ(UIColorTo(static_cast<engine::SpriteRenderer*>(nullptr), Color::White(), 1).id, 0);
    EXPECT_EQ(UIBlendableColorTo(static_cast<engine::SpriteRenderer*>(nullptr), Color::White(), 1).id, 0);
    EXPECT_EQ(UIBlendableColorTo(static_cast<engine::Graphic*>(nullptr), Color::White(), 1).id, 0);
    EXPECT_EQ(UIVerticalNormalizedPos(nullptr, 1, 1).id, 0);
    EXPECT_EQ(UIValueTo(0, 1, 1, nullptr).id, 0);
    EXPECT_EQ(UIAnimationFx::MoveX(none, 1, 1).id, 0);
    EXPECT_EQ(UIAnimationFx::SizeX(nullptr, 1, 1).id, 0);
    EXPECT_EQ(UIAnimationFx::Value(0, 1, 1, nullptr).id, 0);
    EXPECT_EQ(UIUpdate({}, [] {}).id, 0);
}

TEST_F(EffectsTest, FadesKeepColourAndClampAlpha) {
    auto* image = MakeUI<engine::Image>();
    image->SetColor({0.2f, 0.4f, 0.6f, 0.5f});
    // Complete jumps to the end value without a Tick. The requested alpha of 1.7 ends at 1, and
    // red, green and blue keep their values.
    UIFadeTo(image, 1.7f, 1).Complete();
    EXPECT_EQ(image->GetColor(), Color(0.2f, 0.4f, 0.6f, 1.f));

    auto* group = MakeUI<engine::CanvasGroup>();
    // The end is clamped before the tween runs. From 1 to 0 the halfway value is 0.5, whereas an
    // unclamped end of -3 would already be at -1 by then.
    UIAnimationFx::FadeCG(group, -3, 1, UIEase::Linear);
    Tick(0.5f);
    EXPECT_FLOAT_EQ(group->Alpha(), 0.5f);
    Tick(0.5f);
    EXPECT_EQ(group->Alpha(), 0.f);

    UIFillTo(image, 9, 1);
    Tick(1.f);
    EXPECT_EQ(image->FillAmount(), 1.f);
    // InQuad at half time has covered a quarter of the way, so the fill is 1 - 0.5 * 0.25 = 0.875.
    UIAnimationFx::Fill(image, 0.5f, 1, UIEase::InQuad);
    Tick(0.5f);
    EXPECT_FLOAT_EQ(image->FillAmount(), 0.875f);
}

// Samples a half-second punch every millisecond and counts how often the scale crosses its resting
// value. Eight half-waves of 62.5 ms each have seven crossings between them.
TEST_F(EffectsTest, PunchOscillatesAndSettles) {
    engine::Node* node = MakeNode();
    UIPunchScale(node, 0.2f, 0.5f);
    int signChanges = 0;
    float previous = 0, peak = 1;
    for (int i = 0; i < 500; ++i) {
        Tick(0.001f);
        float offset = node->LocalScale().x - 1;
        if (offset * previous < 0) ++signChanges;
        // Keeps the last offset that was not zero, so a sample landing exactly on the resting
        // value does not hide a crossing.
        if (offset != 0) previous = offset;
        // Only the first 30 ms count, which lie inside the first half-wave, so the peak must come
        // from the first swing.
        if (i < 30) peak = std::max(peak, node->LocalScale().x);
    }
    EXPECT_EQ(signChanges, 7);  // eight half-waves
    EXPECT_GT(peak, 1.1f);
    // Compared exactly: the punch must leave no remainder on the scale once its time is up.
    EXPECT_EQ(node->LocalScale(), Vector3(1, 1, 1));
}

// A negative strength still gives a valid handle, but the node must not move or turn. The ten
// ticks cover half of the one-second duration, so the tweens are checked while they are still
// running.
TEST_F(EffectsTest, ShakeWithNegativeStrengthStaysPut) {
    engine::Node* node = MakeNode();
    node->SetLocalPosition({3, 4, 0});
    ASSERT_NE(UIShake(node, -3, 1).id, 0);
    UIShakeRotation(node, -3, 1);
    for (int i = 0; i < 10; ++i) {
        Tick(0.05f);
        EXPECT_EQ(node->LocalPosition(), Vector3(3, 4, 0));
        EXPECT_NEAR(node->LocalEulerAngles().z, 0, 1e-4f);
    }
}

// Each blend adds its own share to the current colour instead of writing a fixed one, so two
// blends of -0.5 together take red from 1 to 0, with 0.5 at half time.
TEST_F(EffectsTest, BlendableColoursAddUp) {
    auto* image = MakeUI<engine::Image>();
    UIBlendableColorTo(image, {-0.5f, 0, 0, 0}, 1);
    UIBlendableColorTo(image, {-0.5f, 0, 0, 0}, 1);
    Tick(0.5f);
    EXPECT_NEAR(image->GetColor().r, 0.5f, 1e-5f);
    // A tween that wrote absolute colours would put alpha back to 1 on the next tick; here the
    // outside change has to survive as 0.75.
    image->SetColor(image->GetColor() + Color(0, 0, 0, -0.25f));  // someone else changes it meanwhile
    Tick(0.5f);
    EXPECT_NEAR(image->GetColor().r, 0.f, 1e-5f);
    EXPECT_NEAR(image->GetColor().a, 0.75f, 1e-5f);
    EXPECT_EQ(UIBlendableColorTo(image, {NAN, 0, 0, 0}, 1).id, 0);
}

// Turning about z goes to the angles (0, 0, 90), so the tilt of 10 and 20 degrees is lost on the
// way and not kept.
TEST_F(EffectsTest, RotateZTurnsTheOtherAxesToZero) {
    engine::Node* node = MakeNode();
    node->SetLocalEulerAngles({10, 20, 0});
    UIAnimationFx::RotateZ(node, 90, 1);
    Tick(1.f);
    Vector3 e = node->LocalEulerAngles();
    EXPECT_NEAR(e.x, 0, 1e-3f);
    EXPECT_NEAR(e.y, 0, 1e-3f);
    EXPECT_NEAR(e.z, 90, 1e-3f);
}

TEST_F(EffectsTest, FxLoopsCompleteOnceAfterTheLastLeg) {
    engine::Node* node = MakeNode();
    int completions = 0;
    float xAtCompletion = 0;
    // Half a second of delay, then three legs of one second: up to 30 at 1.5 s, back to 0 at 2.5 s
    // and up again at 3.5 s. An odd number of yoyo legs ends on the target.
    UIAnimationFx::MoveX(node, 30, 1, UIEase::Linear, 0.5f, 3, UILoopType::Yoyo, [&] {
        ++completions;
        xAtCompletion = node->LocalPosition().x;
    });
    Tick(0.5f);
    EXPECT_EQ(node->LocalPosition().x, 0.f);
    Tick(1.f);
    EXPECT_EQ(node->LocalPosition().x, 30.f);
    Tick(1.f);
    EXPECT_EQ(node->LocalPosition().x, 0.f);
    EXPECT_EQ(completions, 0);
    Tick(1.f);
    EXPECT_EQ(completions, 1);
    // The callback reads the position itself, which shows that the final value is written before
    // completion is reported.
    EXPECT_EQ(xAtCompletion, 30.f);
}

// The owner dies at half time while its node lives on. The two later ticks would be enough to
// finish the tween, yet no further value is delivered and completion is not reported.
TEST_F(EffectsTest, ValueOwnedByADestroyedComponentStops) {
    engine::Node* holder = MakeNode();
    auto* owner = holder->AddComponent<Owner>();
    test::ValueLog log;
    int completions = 0;
    UIValueTo(0, 1, 1, log.Receiver(), owner).OnComplete([&] { ++completions; });
    Tick(0.5f);
    engine::DestroyImmediate(owner);
    Tick(0.5f, 2);
    EXPECT_EQ(log.values.size(), 1u);
    EXPECT_EQ(completions, 0);
}

TEST_F(EffectsTest, RectAndScrollEffects) {
    auto* rt = MakeNode()->AddComponent<engine::RectTransform>();
    rt->SetSizeDelta({40, 20});
    UIAnimationFx::SizeX(rt, 100, 1);
    Tick(0.5f);
    // Only the width is animated, from 40 by half of the 60 still to go; the height stays at 20.
    EXPECT_EQ(rt->SizeDelta(), engine::Vector2(70, 20));
    Tick(0.5f);
    EXPECT_EQ(rt->SizeDelta(), engine::Vector2(100, 20));

    engine::Node* viewNode = MakeNode("view");
    viewNode->AddComponent<engine::RectTransform>()->SetSizeDelta({100, 100});
    auto* scroll = viewNode->AddComponent<engine::ScrollRect>();
    auto* content = MakeNode("content", viewNode)->AddComponent<engine::RectTransform>();
    // The content is 400 taller than the view. With anchors and pivot at the top edge, its
    // anchored y equals the distance scrolled, so a normalised position of 0.5 corresponds to 200.
    content->SetSizeDelta({100, 500});
    content->SetPivot({0.5f, 1});
    content->SetAnchorMin({0.5f, 1});
    content->SetAnchorMax({0.5f, 1});
    scroll->SetContent(content);
    UIVerticalNormalizedPos(scroll, 0, 1);
    Tick(0.5f);
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 0.5f, 1e-5f);
    EXPECT_NEAR(content->AnchoredPosition().y, 200, 1e-3f);
    // Destroyed halfway through the scroll. The next tick must drop the tween, and with the size
    // tween already finished nothing stays active.
    engine::DestroyImmediate(viewNode);
    Tick(0.5f);
    EXPECT_EQ(Manager().ActiveCount(), 0);
}

TEST_F(EffectsTest, WorldAndLocalMovesAndRotations) {
    engine::Node* node = MakeNode();
    UIAnimationFx::MoveTo(node, {1, 2, 3}, 1);
    // The single number applies to all three axes.
    UIAnimationFx::Scale(node, 3, 1);
    UILocalMoveZ(canvas, 5, 1);
    // Given in world space and therefore checked through EulerAngles, while the other results are
    // read from local values.
    UIWorldRotateTo(node, {0, 0, 45}, 1);
    Tick(1.f);
    EXPECT_EQ(node->LocalPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(node->LocalScale(), Vector3(3, 3, 3));
    EXPECT_EQ(canvas->LocalPosition().z, 5.f);
    EXPECT_NEAR(node->EulerAngles().z, 45, 1e-3f);
}

TEST_F(EffectsTest, SpriteRendererColourTweens) {
    auto* renderer = MakeNode("sprite")->AddComponent<engine::SpriteRenderer>();
    renderer->SetColor({1, 1, 1, 0.5f});
    int completions = 0;
    UIColorTo(renderer, {0, 0.5f, 1, 1}, 1).OnComplete([&] { ++completions; });
    Tick(0.5f);
    // Every channel is halfway between start and end, alpha included: it goes from 0.5 to 1 and so
    // reads 0.75.
    EXPECT_EQ(renderer->GetColor(), Color(0.5f, 0.75f, 1, 0.75f));
    Tick(0.5f);
    EXPECT_EQ(renderer->GetColor(), Color(0, 0.5f, 1, 1));
    EXPECT_EQ(completions, 1);

    // Blends on a renderer add up like those on a graphic.
    renderer->SetColor(Color::White());
    UIBlendableColorTo(renderer, {-0.5f, 0, 0, 0}, 1);
    UIBlendableColorTo(renderer, {-0.5f, 0, 0, 0}, 1);
    Tick(1.f);
    EXPECT_NEAR(renderer->GetColor().r, 0.f, 1e-5f);
    // One channel that is not a number is enough for the whole colour to be refused.
    EXPECT_EQ(UIColorTo(renderer, {NAN, 0, 0, 1}, 1).id, 0);
}

TEST_F(EffectsTest, DestroyedSpriteRendererEndsItsTweenSilently) {
    auto* renderer = MakeNode("sprite")->AddComponent<engine::SpriteRenderer>();
    int completions = 0;
    UIAnimationHandle h = UIColorTo(renderer, {0, 0, 0, 0}, 1).OnComplete([&] { ++completions; });
    UIAnimationHandle blend = UIBlendableColorTo(renderer, {-1, 0, 0, 0}, 1);
    Tick(0.25f);
    // Only the component is destroyed, not its node, so the tweens have to watch the renderer
    // itself.
    engine::DestroyImmediate(renderer);
    Tick(0.25f);
    EXPECT_FALSE(h.IsActive());
    EXPECT_FALSE(blend.IsActive());
    EXPECT_EQ(completions, 0);

    // Kill by component reaches the renderer's tweens through their owner.
    auto* other = MakeNode("sprite")->AddComponent<engine::SpriteRenderer>();
    UIAnimationHandle k = UIColorTo(other, {0, 0, 0, 0}, 1);
    // Takes effect at once: the handle is inactive without another Tick.
    UIKill(other);
    EXPECT_FALSE(k.IsActive());
}
