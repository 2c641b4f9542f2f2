/*
 * Steps two sprite animators through frames of known length and compares which sprite is shown,
 * which callbacks ran and what was logged. MirAnimation is driven on the fixed step, which its
 * fixture makes as long as a frame, so one Step advances it once. SrcAnimator runs on frame time
 * and needs a main camera, because it pauses while out of view. Both take sprites from the Frames
 * helper, and tests identify the current one by comparing pointers. Where log texts matter, a
 * LogCapture is created before the calls it should hear.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/content/TextAsset.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/render2d/Camera.h"
#include "src/behaviours/MirAnimation.h"
#include "src/behaviours/SrcAnimator.h"
#include "tests/src/behaviours/BehaviourScene.h"
#include "tests/support/PlayerFixture.h"
#include "tests/support/UiScene.h"

using namespace zorvan;
using namespace zorvan::engine;

namespace {

// Sprites of one texture, named as asked, 40x20 pixels each.
class Frames {
public:
    // Sprite i starts at x = 40 * i, so five names need a texture 200 pixels wide. The sprites are
    // created with the address of the texture member, so a Frames object has to stay where it was
    // built.
    explicit Frames(const std::vector<std::string>& names) : texture(40 * static_cast<int>(names.size()), 20) {
        for (size_t i = 0; i < names.size(); ++i) {
            sprites.push_back(Sprite::Create(&texture, {40.f * static_cast<float>(i), 0, 40, 20}, {0.5f, 0.5f}));
            sprites.back()->SetName(names[i]);
        }
    }
    // The pointers are borrowed: they are valid as long as this object keeps its sprites.
    std::vector<Sprite*> All() const {
        std::vector<Sprite*> out;
        for (const auto& s : sprites) out.push_back(s.get());
        return out;
    }
    Sprite* operator[](size_t i) const { return sprites[i].get(); }
    // Declared before the sprites and so destroyed after them, as they refer to it.
    Texture2D texture;
    std::vector<std::shared_ptr<Sprite>> sprites;
};

std::vector<std::string> Names(int n, const std::string& prefix) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

// The animation sits on "body", a child of "role": placement moves the child, while flipping
// mirrors the parent. `frames` collects the index passed to each OnFrame call.
class MirAnimationTest : public zorvan::test::PlayerFixture {
protected:
    void SetUp() override {
        StartPlayer();
        // Equal to the frame length used below, so each frame holds one fixed step.
        Time::SetFixedDeltaTime(0.02f);
        parent = Node::Create("role");
        parent->SetPosition({3, 4, 0});
        Node* body = Node::Create("body", parent);
        renderer = body->AddComponent<SpriteRenderer>();
        anim = body->AddComponent<MirAnimation>();
        anim->SetFrames("run", run.All());
        anim->SetFrames("idle", idle.All());
        anim->OnFrame([this](int f) { frames.push_back(f); });
        Step(1, 0.02);
    }
    // Fixed steps of 0.02 s, one per frame.
    void FixedSteps(int n) { Step(n, 0.02); }
    // Looks in `run` only, so an idle sprite or no sprite gives -1.
    int Shown() const {
        for (size_t i = 0; i < run.sprites.size(); ++i)
            if (renderer->GetSprite() == run[i]) return static_cast<int>(i);
        return -1;
    }
    Frames run{Names(5, "run_")};
    Frames idle{Names(3, "idle_")};
    Node* parent = nullptr;
    SpriteRenderer* renderer = nullptr;
    MirAnimation* anim = nullptr;
    std::vector<int> frames;
};

}  // namespace

TEST_F(MirAnimationTest, FramesChangeAtIntervalBoundariesOnTheFixedStep) {
    anim->Play(0.05f, "run");
    EXPECT_EQ(frames, (std::vector<int>{0}));  // shown at play time
    std::vector<int> shownPerStep;
    // The time past the interval is not carried over: 0.06 s is reached at steps 3, 6, 9 and 12.
    // Step 3 shows frame 0 again, step 6 frame 1, step 9 frame 2 and step 12 frame 3.
    for (int i = 0; i < 12; ++i) {
        FixedSteps(1);
        shownPerStep.push_back(Shown());
    }
    // 0.05 s with 0.02 s steps: a change every third step (0.06 s); frame 0 is shown again first.
    EXPECT_EQ(shownPerStep, (std::vector<int>{0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3}));
    // The first 0 comes from Play itself, the second from step 3.
    EXPECT_EQ(frames, (std::vector<int>{0, 0, 1, 2, 3}));
}

TEST_F(MirAnimationTest, CompletionCallbacksOnceOrEveryCycle) {
    int once = 0, every = 0;
    anim->OnComplete([&] { ++once; }, "run");
    // An interval of zero advances on every fixed step, so five steps make one cycle.
    anim->Play(0.f, "run");
    FixedSteps(15);  // three cycles of five
    EXPECT_EQ(once, 1);
    anim->OnStepComplete([&] { ++every; }, "run");
    FixedSteps(15);
    // Steps 16 to 30 are three more cycles; the one-shot from before was dropped after its first
    // call and stays at 1.
    EXPECT_EQ(every, 3);
    EXPECT_EQ(once, 1);
    // A step callback that replaces itself with a one-shot.
    anim->OnStepComplete([&] { anim->OnComplete([&] { once += 10; }, "run"); }, "run");
    FixedSteps(10);
    EXPECT_EQ(once, 11);
}

TEST_F(MirAnimationTest, SameKeyContinuesUnlessAskedAndForcedPlaysHold) {
    anim->Play(0.1f, "run");
    FixedSteps(12);  // two changes after the first advance
    int at = anim->curFrame;
    EXPECT_GT(at, 0);
    // Playing the current key again keeps its position by default; the false as fourth argument
    // further down turns that off.
    anim->Play(0.02f, "run");  // only the speed changes
    EXPECT_EQ(anim->curFrame, at);
    anim->Play(0.02f, "run", false, false);  // restart
    EXPECT_EQ(anim->curFrame, 0);

    anim->Play(0.02f, "idle", true);
    anim->Play(0.02f, "run");  // not forced: ignored
    EXPECT_EQ(anim->PlayingKey(), "idle");
    anim->Play(0.02f, "run", true);  // another forced play wins
    EXPECT_EQ(anim->PlayingKey(), "run");
    // Drops the forced state as well as the frame sets, so the unforced Play below is accepted.
    anim->Clear();
    EXPECT_FALSE(anim->Forced());
    EXPECT_FALSE(anim->HaveKey("run"));
    anim->Play(0.02f, "walk");  // no frames: nothing plays, the key is recorded
    EXPECT_EQ(anim->PlayingKey(), "walk");
    // Steps with a key that has no frames must pass without trouble.
    FixedSteps(3);
}

TEST_F(MirAnimationTest, DirectPlayClampsTheFrameAndSetModeStopsAdvancing) {
    // This overload shows one frame directly. An index outside 0 to 4 is clamped, and an unknown
    // key leaves the sprite as it was.
    anim->Play("run", 99);
    EXPECT_EQ(Shown(), 4);
    anim->Play("run", -3);
    EXPECT_EQ(Shown(), 0);
    EXPECT_TRUE(frames.empty());  // no callback
    anim->Play("missing", 2);
    EXPECT_EQ(Shown(), 0);

    anim->Play(0.f, "run");
    anim->SetMode(MirAnimation::PlayMode::Set);
    frames.clear();
    // At interval zero these five steps would report five frames if the mode still advanced.
    FixedSteps(5);
    EXPECT_TRUE(frames.empty());
    anim->SetSprite(run[3]);
    EXPECT_EQ(Shown(), 3);
    // SetSprite reports 0 to the callback, not the sprite's index 3.
    EXPECT_EQ(frames, (std::vector<int>{0}));
}

TEST_F(MirAnimationTest, PlacementTextsPositionTheSpriteAndBadLinesAreLogged) {
    LogCapture log;
    TextAsset good("run_1", {});
    // The first line is x and the second y; Windows line ends are accepted and further lines
    // ignored.
    std::string text = "12\r\n-8\r\nignored\r\n";
    TextAsset a("run_1", std::vector<uint8_t>(text.begin(), text.end()));
    std::string oneLine = "5";
    TextAsset b("run_2", std::vector<uint8_t>(oneLine.begin(), oneLine.end()));
    std::string bad = "3\nabc\n";
    TextAsset c("run_3", std::vector<uint8_t>(bad.begin(), bad.end()));
    // Blanks around a number and a leading plus sign are allowed.
    std::string spaced = " +1.5 \n2\n";
    TextAsset d("run_4", std::vector<uint8_t>(spaced.begin(), spaced.end()));
    const TextAsset* texts[] = {&a, &b, &c, nullptr, &d};
    auto map = anim->ReadPlacement(texts);
    // Five texts give two entries: the one-line text, the one with a bad number and the null
    // pointer add none.
    ASSERT_EQ(map.size(), 2u);
    // Values are scaled by 4 and y is turned over: 12 becomes 48 and -8 becomes 32. In the same
    // way 1.5 and 2 become 6 and -8 below.
    EXPECT_EQ(map["run_1"], (Vector2{48, 32}));
    EXPECT_EQ(map["run_4"], (Vector2{6, -8}));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "MirAnimation: placement \"run_3\" line 2 is not a number: \"abc\""));

    anim->SetPlacement(texts);
    anim->SetSprite(run[1]);
    // Half size (20, -10) plus the offset (48, 32), in units of 100 pixels.
    Vector3 p = anim->GetNode()->LocalPosition();
    EXPECT_NEAR(p.x, 0.68f, 1e-5f);
    EXPECT_NEAR(p.y, 0.22f, 1e-5f);
    anim->SetSprite(run[2]);  // no placement entry
    // A sprite without an entry goes back to the origin and does not keep the last offset.
    EXPECT_EQ(anim->GetNode()->LocalPosition(), Vector3{});
    // The cast selects the pointer overload. A null placement leaves the earlier map in force, as
    // the next check shows.
    anim->SetPlacement(static_cast<const MirAnimation::Placement*>(nullptr));  // ignored
    anim->SetSprite(run[1]);
    EXPECT_NEAR(anim->GetNode()->LocalPosition().x, 0.68f, 1e-5f);
}

TEST_F(MirAnimationTest, APlacedSpriteThatWasNeverRegisteredCountsAsSizeZero) {
    LogCapture log;
    Frames stray({"stray"});
    MirAnimation::Placement placement{{"stray", {50, -50}}};
    anim->SetPlacement(&placement);
    // `stray` never went through SetFrames, so no size is known and the offset counts alone: 50 /
    // 100 = 0.5. With half its size added it would be 0.7 and -0.6.
    anim->SetSprite(stray[0]);
    EXPECT_EQ(anim->GetNode()->LocalPosition(), (Vector3{0.5f, -0.5f, 0}));
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "sprite \"stray\" has a placement but was never registered"));
    log.Clear();
    anim->SetSprite(stray[0]);
    EXPECT_TRUE(log.Texts().empty());  // warned once
}

TEST_F(MirAnimationTest, FlippingMirrorsTheParentBetweenItsAnchors) {
    anim->SetHorizontalFlipPic(true);
    EXPECT_EQ(parent->LocalScale(), (Vector3{-1, 1, 1}));
    EXPECT_EQ(parent->LocalPosition(), (Vector3{3, 4, 0}));
    // Moved by hand so that a repeated call with the same value can be seen to write nothing; the
    // real change below puts the parent back at (3, 4).
    parent->SetLocalPosition({9, 9, 0});
    anim->SetHorizontalFlipPic(true);  // same value: nothing changes
    EXPECT_EQ(parent->LocalPosition(), (Vector3{9, 9, 0}));
    anim->SetHorizontalFlipPic(false);
    EXPECT_EQ(parent->LocalScale(), (Vector3{1, 1, 1}));
    EXPECT_EQ(parent->LocalPosition(), (Vector3{3, 4, 0}));
    anim->SetHorizontalFlipPic(true);
    anim->Clear();
    EXPECT_FALSE(anim->Flipped());
    EXPECT_EQ(parent->LocalScale(), (Vector3{1, 1, 1}));
}

TEST_F(MirAnimationTest, CloneSuffixesAreStrippedAndMissingFramesLogged) {
    LogCapture log;
    // The suffix is removed in the middle of a name and when it is repeated. SetFrames renames the
    // sprites themselves, not copies.
    Frames clones({"hit(Clone)_1", "hit_2(Clone)(Clone)"});
    std::vector<Sprite*> list = clones.All();
    list.push_back(nullptr);
    anim->SetFrames("hit", list);
    EXPECT_EQ(clones[0]->Name(), "hit_1");
    EXPECT_EQ(clones[1]->Name(), "hit_2");
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "MirAnimation: frame 2 of \"hit\" is missing"));
    anim->Play(0.f, "hit");
    // Step 1 shows frame 0 again, step 2 frame 1 and step 3 the null frame 2, which clears the
    // renderer; step 4 wraps round to frame 0.
    FixedSteps(3);  // the missing frame shows nothing
    EXPECT_EQ(renderer->GetSprite(), nullptr);
    FixedSteps(1);  // then playback goes on
    EXPECT_NE(renderer->GetSprite(), nullptr);
}

TEST(SpriteFlip, MirroredCopiesArePixelCopies) {
    Texture2D tex(3, 2, "src");
    // Red holds x and green holds y, so a pixel tells where it came from after a flip.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) tex.SetPixel32(x, y, {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7, 255});
    auto sp = Sprite::Create(&tex, {0, 0, 3, 2}, {0.25f, 0.5f});
    sp->SetName("hero");
    // The result brings its own texture along with the sprite; the pivot is copied unchanged, not
    // mirrored.
    OwnedSprite flipped = MirAnimation::HorizontalFlipPic(sp.get());
    ASSERT_TRUE(flipped.sprite);
    EXPECT_EQ(flipped.sprite->Texture(), flipped.texture.get());
    EXPECT_EQ(flipped.sprite->Pivot(), sp->Pivot());
    EXPECT_EQ(flipped.sprite->Name(), "hero");
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(flipped.texture->GetPixel32(x, y).r, 2 - x);
    EXPECT_EQ(tex.GetPixel32(0, 0).r, 0);  // the source is untouched
    auto vertical = MirAnimation::VerticalFlipPic(&tex);
    // With two rows, row 0 now holds what was row 1 and the other way round.
    EXPECT_EQ(vertical->GetPixel32(1, 0).g, 1);
    EXPECT_EQ(vertical->GetPixel32(1, 1).g, 0);
    EXPECT_GT(vertical->Revision(), 0u);

    LogCapture log;
    // The copies need the source's pixels, so an unreadable texture gives an empty result and an
    // error in the log.
    tex.SetReadable(false);
    EXPECT_FALSE(MirAnimation::HorizontalFlipPic(sp.get()).sprite);
    EXPECT_EQ(MirAnimation::VerticalFlipPic(&tex), nullptr);
    EXPECT_EQ(MirAnimation::VerticalFlipPic(nullptr), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "texture \"src\" is not readable"));
}

namespace {

// The camera looks along +z from z = -10, so objects at the origin are in view. The Frames method
// hides the class of that name, hence ::Frames for the member.
class SrcAnimatorTest : public zorvan::test::PlayerFixture {
protected:
    void SetUp() override {
        StartPlayer();
        zorvan::test::MakeMainCamera({0, 0, -10});
    }
    // A sprite renderer object in view of the main camera.
    SrcAnimator* MakeOnSprite(SpriteAtlas* atlas = nullptr) {
        Node* n = Node::Create("fx");
        // The node stays inactive while it is set up, so the atlas is in place before the animator
        // becomes active.
        n->SetActive(false);
        auto* a = n->AddComponent<SrcAnimator>();
        a->imgs = atlas;
        n->SetActive(true);
        return a;
    }
    // A frame a hair longer than the interval: float game time never lands just short of it.
    void Frames(int n, double interval) { Step(n, interval + 1e-4); }
    ::Frames ten{Names(10, "f")};
};

int IndexOf(const ::Frames& f, const Sprite* sp) {
    for (size_t i = 0; i < f.sprites.size(); ++i)
        if (f[i] == sp) return static_cast<int>(i);
    return -1;
}

}  // namespace

TEST_F(SrcAnimatorTest, TenFramesAtTheDefaultRateAndNoLoopEndsOnTheLast) {
    SrcAnimator* a = MakeOnSprite();
    a->SetClips(ten.All());
    // Without a rate SetClips uses ten frames a second, 0.1 s each.
    EXPECT_FLOAT_EQ(a->speedTime, 0.1f);
    a->Loop(false);
    Frames(1, 0.1);  // the renderer is first seen at the end of this frame
    std::vector<int> shown;
    // Ten frames show 0 to 9, and the remaining four stay on 9 because looping is off.
    for (int i = 0; i < 14; ++i) {
        Frames(1, 0.1);
        shown.push_back(IndexOf(ten, a->Shown()));
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9}));
    EXPECT_EQ(a->GetNode()->GetComponent<SpriteRenderer>()->GetSprite(), ten[9]);
}

TEST_F(SrcAnimatorTest, FrameEventsOneShotRepeatingAndWithoutFrames) {
    LogCapture log;
    SrcAnimator* a = MakeOnSprite();
    int half = 0;
    a->OnHalf([&] { ++half; });  // no frames yet: at once, with the warning
    EXPECT_EQ(half, 1);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "frame img length is 0,so this event is happened now"));
    ::Frames two(Names(2, "t"));
    a->SetClips(two.All());
    a->OnHalf([&] { ++half; });  // two frames: still at once
    EXPECT_EQ(half, 2);

    a->SetClips(ten.All(), 10);
    int done = 0, fifth = 0;
    a->OnComplete([&] { ++done; });
    // The false makes the event repeat; without it an event fires once, as `done` does although
    // frame 9 comes round twice.
    a->OnEvent(
        5, [&] { ++fifth; }, false);
    Frames(26, 0.1);  // frame 5 shows in frames 6, 16 and 26
    EXPECT_EQ(done, 1);
    EXPECT_EQ(fifth, 3);
    int replaced = 0;
    a->OnEvent(5, [&] { ++replaced; });  // the earlier event for 5 runs at once, then is replaced
    EXPECT_EQ(fifth, 4);
    a->SetClips(ten.All(), 10);  // clears the events
    // Long enough to reach frame 5, so `replaced` would count if SetClips had kept the event.
    Frames(12, 0.1);
    EXPECT_EQ(replaced, 0);
    EXPECT_EQ(done, 1);

    // An event without a callback can still be invoked: it returns true and logs an error.
    EventFrame empty = EventFrame::Get(nullptr);
    EXPECT_TRUE(empty.Invoke());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "empty"));
}

TEST_F(SrcAnimatorTest, AnAtlasPlaysInTheOrderOfTheNumbersInTheNames) {
    ::Frames named({"boom10", "boom2", "boom1(Clone)", "plain"});
    SpriteAtlas atlas("fx");
    for (auto& s : named.sprites) atlas.Add(s);
    SrcAnimator* a = MakeOnSprite(&atlas);
    EXPECT_EQ(named[2]->Name(), "boom1");
    EXPECT_EQ(a->ClipsCount(), 4);
    EXPECT_FLOAT_EQ(a->speedTime, 1.f / 8);  // 2 x count frames per second
    std::vector<std::string> order;
    Frames(1, 0.125);  // seen from the end of this frame
    for (int i = 0; i < 4; ++i) {
        Frames(1, 0.125);
        order.push_back(a->Shown()->Name());
    }
    // Sorted by number, not by text, which would put boom10 before boom2. The name without a
    // number comes first.
    EXPECT_EQ(order, (std::vector<std::string>{"plain", "boom1", "boom2", "boom10"}));
}

TEST_F(SrcAnimatorTest, PausesOutOfViewUnlessAnEventWaits) {
    SrcAnimator* a = MakeOnSprite();
    a->SetClips(ten.All(), 10);
    Step(3, 0.1);
    int at = a->CurFrame();
    a->GetNode()->SetPosition({100, 0, 0});  // out of the camera's view
    Step(5, 0.1);
    EXPECT_FALSE(a->Visible());
    // Being out of view is noticed at the end of a frame, so one more advance is allowed.
    EXPECT_LE(a->CurFrame(), at + 1);
    int fired = 0;
    // A waiting event keeps playback going out of view. Twelve frames cover a full round of ten,
    // so frame 9 comes up wherever playback stood.
    a->OnEvent(9, [&] { ++fired; });
    Step(12, 0.1);
    EXPECT_EQ(fired, 1);
    a->SetSpeed(-5);  // ignored
    // NaN compares false with everything, so a check for values below zero alone would let it
    // through.
    a->SetSpeed(std::nanf(""));
    EXPECT_FLOAT_EQ(a->speedTime, 0.1f);
    a->SetSpeed(20);
    EXPECT_FLOAT_EQ(a->speedTime, 0.05f);
}

TEST_F(SrcAnimatorTest, OnALayoutObjectItDrivesAnImageAndItsNativeSize) {
    Node* canvas = zorvan::test::MakeCanvas("Canvas")->GetNode();
    Node* n = zorvan::test::MakeRect("icon", canvas, 0, 0, 10, 10, false)->GetNode();
    auto* a = n->AddComponent<SrcAnimator>();
    // The node is a layout object, so the animator adds an Image here, where other nodes get a
    // SpriteRenderer.
    EXPECT_NE(n->GetComponent<Image>(), nullptr);
    EXPECT_EQ(n->GetComponent<SpriteRenderer>(), nullptr);
    // Set before SetClips, so the first sprite already resizes the rect from 10x10 to 40x20.
    a->needNativeSize = true;
    a->SetClips(ten.All());
    EXPECT_EQ(n->GetComponent<RectTransform>()->SizeDelta(), (Vector2{40, 20}));
    // The image itself shows each frame in turn.
    const Image* image = n->GetComponent<Image>();
    EXPECT_EQ(image->GetSprite(), ten[0]);
    std::vector<int> shown;
    // Looping is on by default: after frame 9 the last two steps show 0 and 1.
    for (int i = 0; i < 12; ++i) {
        Frames(1, 0.1);
        shown.push_back(IndexOf(ten, image->GetSprite()));
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}));
    a->setNativeSize(2);
    EXPECT_EQ(n->LocalScale(), (Vector3{2, 2, 2}));
    // A scale with NaN in it is refused as a whole, and the earlier 2 stays.
    a->setNativeSize(Vector3{std::nanf(""), 1, 1});
    EXPECT_EQ(n->LocalScale(), (Vector3{2, 2, 2}));
    a->SetClips(std::span<Sprite* const>{});  // empty: stops
    EXPECT_EQ(a->ClipsCount(), 0);
    // Frames with an empty clip list must pass without trouble.
    Step(3, 0.1);
}
