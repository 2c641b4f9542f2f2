/*
 * Checks input state as a running player sees it. The first tests set mouse, key and touch state
 * directly and step frames to see which parts expire, and another feeds in values that must be
 * refused. The rest play timed touch scripts through InputPlayer, with a TouchReader component
 * collecting what each Update sees.
 */
#include <gtest/gtest.h>

#include "engine/core/Node.h"
#include "engine/input/Input.h"
#include "engine/input/InputPlayer.h"
#include "tests/support/PlayerFixture.h"

using namespace zorvan::engine;

namespace {

class InputTest : public zorvan::test::PlayerFixture {
protected:
    void SetUp() override { StartPlayer(); }
};

// Touches last one frame, so they are read inside it.
class TouchReader : public Component {
public:
    void Update() override {
        for (int i = 0; i < Input::TouchCount(); ++i) seen.push_back(Input::GetTouch(i));
        // Counted even when there is no touch, so comparing it with the size of seen shows whether
        // a frame went by without one.
        ++frames;
    }
    std::vector<Touch> seen;
    int frames = 0;
};

}  // namespace

TEST_F(InputTest, MouseEdgesLastOneFrameAndHeldStays) {
    Input::SetMousePosition({10, 20});
    Input::SetMouseButton(0, true);
    // The edge is visible as soon as the button is set, before any Step, and is gone after the
    // next one.
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    Step();
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    Input::SetMouseButton(0, false);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    Step();
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    // The position is set as two coordinates and read back as three, with z at 0.
    EXPECT_EQ(Input::MousePosition(), (Vector3{10, 20, 0}));
    // Buttons outside 0..2 are never pressed, and setting them does nothing.
    Input::SetMouseButton(7, true);
    EXPECT_FALSE(Input::GetMouseButton(7));
    EXPECT_FALSE(Input::GetMouseButtonDown(-1));
}

TEST_F(InputTest, EscapeKeyAndTouchesLastOneFrame) {
    Input::SetKey(KeyCode::Escape, true);
    const Touch t{3, {5, 6}, {1, 0}, TouchPhase::Moved};
    Input::SetTouches({&t, 1});
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    Step();
    // No release was sent, so the key stays held while its down edge expires.
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_EQ(Input::TouchCount(), 0);
    EXPECT_THROW(Input::GetTouch(0), std::out_of_range);
}

TEST_F(InputTest, BadInputIsRefused) {
    const Touch nan{0, {NAN, 0}, {}, TouchPhase::Began};
    EXPECT_THROW(Input::SetTouches({&nan, 1}), std::invalid_argument);
    // The cast yields a value outside the enumerators, which the type system alone would let
    // through.
    const Touch badPhase{0, {}, {}, static_cast<TouchPhase>(9)};
    EXPECT_THROW(Input::SetTouches({&badPhase, 1}), std::invalid_argument);
    std::vector<Touch> many(Input::MaxTouches + 1);
    EXPECT_THROW(Input::SetTouches(many), std::invalid_argument);
    EXPECT_THROW(Input::SetMousePosition({0, INFINITY}), std::invalid_argument);
    // None of the refused calls left a touch behind.
    EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(InputTest, PlayerFeedsEachEventInAFrameOfItsOwn) {
    InputPlayer player;
    // Everything is due at once; still each phase gets its own frame, and a held finger with
    // nothing due reads Stationary.
    auto script = InputPlayer::Swipe(0, {100, 100}, {100, 400}, 0.05, 3);
    // Goes in just before the last entry, Ended, because a finger can only be held before it is
    // lifted.
    script.insert(script.end() - 1, TimedTouch{0.05, 0, {100, 400}, TouchPhase::Stationary});
    auto* reader = Node::Create("reader")->AddComponent<TouchReader>();
    player.Play(script);
    // The cap of 10 frames keeps the test from hanging if the player never finishes. Each frame of
    // 0.1 s is longer than the whole 0.05 s script.
    for (int i = 0; i < 10 && !player.Finished(); ++i) Step(1, 0.1);
    // A reference, not a copy, so the last check below also sees touches added by the extra Step.
    const auto& seen = reader->seen;
    // One Began, three Moved, one Stationary and one Ended.
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(reader->frames, 6);
    const TouchPhase phases[] = {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Moved, TouchPhase::Moved,
                                 TouchPhase::Stationary, TouchPhase::Ended};
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].phase, phases[i]) << i;
    EXPECT_EQ(seen[0].deltaPosition, Vector2{});
    EXPECT_NEAR(seen[1].deltaPosition.y, 100, 1e-3f);
    EXPECT_NEAR(seen[3].position.y, 400, 1e-3f);
    EXPECT_TRUE(player.Finished());
    Step();
    EXPECT_EQ(seen.size(), 6u);
}

TEST_F(InputTest, PlayerWaitsForEventTimes) {
    auto* reader = Node::Create("reader")->AddComponent<TouchReader>();
    InputPlayer player;
    player.Play(InputPlayer::Tap(0.5, {1, 2}));
    // Two frames of 0.2 s reach 0.4 s, short of the tap at 0.5 s. The third reaches 0.6 s and
    // delivers Began alone, since the lift needs a frame of its own.
    Step(2, 0.2);
    EXPECT_TRUE(reader->seen.empty());
    Step(1, 0.2);
    ASSERT_EQ(reader->seen.size(), 1u);
    EXPECT_EQ(reader->seen[0].phase, TouchPhase::Began);
}

TEST_F(InputTest, PlayerRefusesBrokenScripts) {
    InputPlayer player;
    // Each script breaks one rule: a finger must be pressed before it moves, lifted by the end and
    // not pressed twice, times must not run back, and times and positions must be finite.
    const std::vector<std::vector<TimedTouch>> bad = {
        {{0, 0, {}, TouchPhase::Moved}},                                    // moved before pressed
        {{0, 0, {}, TouchPhase::Began}},                                    // never lifted
        {{0, 0, {}, TouchPhase::Began}, {0, 0, {}, TouchPhase::Began}},     // pressed twice
        {{1, 0, {}, TouchPhase::Began}, {0.5, 0, {}, TouchPhase::Ended}},   // time runs back
        {{NAN, 0, {}, TouchPhase::Began}, {1, 0, {}, TouchPhase::Ended}},   // no time
        {{0, 0, {INFINITY, 0}, TouchPhase::Began}, {1, 0, {}, TouchPhase::Ended}},
    };
    for (const auto& script : bad) EXPECT_THROW(player.Play(script), std::invalid_argument);
    // A refused script leaves nothing waiting to be played.
    EXPECT_TRUE(player.Finished());
}
