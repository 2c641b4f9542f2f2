// The keyframe animator: timing of two and more keyframes, delays, loops, triggers, stops,
// and what it makes of bad track data.
#include <gtest/gtest.h>

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "src/tween/McpUiAnimator.h"
#include "tests/src/tween/TweenFixture.h"

using namespace zorvan;
using engine::Vector3;
using engine::Vector4;
using Keyframe = McpUiAnimator::Keyframe;
using Track = McpUiAnimator::Track;

namespace {

// Builds animators from hand-written tracks. Each MakeAnimator call replaces the node, so X()
// reads the node of the newest animator only.
class McpUiAnimatorTest : public test::TweenFixture {
protected:
    // An animator on a fresh UI node that does not play by itself.
    McpUiAnimator* MakeAnimator(std::vector<Track> tracks) {
        node = MakeNode("animated");
        node->AddComponent<engine::RectTransform>();
        auto* a = node->AddComponent<McpUiAnimator>();
        // Filled after the component is added, so adding it has nothing to animate and the tests
        // decide when Play runs.
        a->tracks = std::move(tracks);
        return a;
    }
    // Linear by default, so that the expected positions can be worked out by hand from the
    // keyframes.
    static Track Move(std::vector<Keyframe> keys, float duration = 0.35f, const char* ease = "linear") {
        Track t;
        t.property = "localPosition";
        t.duration = duration;
        t.ease = ease;
        t.keyframes = std::move(keys);
        return t;
    }
    float X() const { return node->LocalPosition().x; }

    engine::Node* node = nullptr;
};

// Properties with a single number, such as alpha, use x; the other components default to 0.
Keyframe K(float time, float x, float y = 0, float z = 0, float w = 0) { return {time, Vector4(x, y, z, w)}; }

}  // namespace

// With two keyframes the track duration counts and the keyframe times only set the order. The
// property name is matched without regard to case or surrounding spaces.
TEST_F(McpUiAnimatorTest, TwoKeyframesAreOneTweenOverTheTrackDuration) {
    Track alpha;
    alpha.property = " Alpha ";
    alpha.keyframes = {K(0.3f, 1), K(0, 0)};  // sorted by time on play
    McpUiAnimator* a = MakeAnimator({alpha});
    // The node has no CanvasGroup yet. Play adds one, because alpha needs something to act on.
    ASSERT_EQ(node->GetComponent<engine::CanvasGroup>(), nullptr);
    a->Play();
    auto* group = node->GetComponent<engine::CanvasGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Alpha(), 0);
    ASSERT_EQ(a->activeTweens.size(), 1u);
    Tick(0.175f);  // half of 0.35 s with ease-in-out
    EXPECT_NEAR(group->Alpha(), 0.5f, 1e-4f);
    // Reaching 1 here would mean that the tween had used the last keyframe's 0.3 s instead of the
    // track's 0.35 s.
    Tick(0.125f);  // 0.3 s: the keyframe time is not the end
    EXPECT_LT(group->Alpha(), 1);
    Tick(0.05f);
    EXPECT_FLOAT_EQ(group->Alpha(), 1);
}

TEST_F(McpUiAnimatorTest, MoreKeyframesMakeASequenceThatStartsAtTheFirstKeyframe) {
    // The last time is clamped to the 0.35 s duration: segments of 0.1, 0.1, 0.1 and 0.05 s.
    McpUiAnimator* a = MakeAnimator({Move({K(0, 0), K(0.1f, 10), K(0.2f, 30), K(0.3f, 60), K(0.5f, 100)})});
    a->Play();
    ASSERT_EQ(a->activeTweens.size(), 1u);
    EXPECT_FLOAT_EQ(X(), 0);  // not the next-to-last keyframe
    // Play writes the clamped time back into the track, so the stored data changes from 0.5 to
    // 0.35.
    EXPECT_FLOAT_EQ(a->tracks[0].keyframes.back().time, 0.35f);
    struct {
        float dt, x;
    } steps[] = {{0.05f, 5}, {0.1f, 20}, {0.1f, 45}, {0.075f, 80}, {0.025f, 100}, {0.1f, 100}};
    for (const auto& s : steps) {
        Tick(s.dt);
        EXPECT_NEAR(X(), s.x, 1e-3f);
    }
}

TEST_F(McpUiAnimatorTest, DelaysAndLoops) {
    struct Row {
        const char* what;
        std::vector<Keyframe> keys;
        float delay;
        bool loop;
        const char* loopType;
        std::vector<std::pair<float, float>> ticks;  // seconds, x afterwards
    };
    // All rows run for the 0.35 s that Move sets, even where the last keyframe says 1. In the last
    // row one loop takes 0.1 + 0.35 = 0.45 s, so at 0.6 s the second loop is 0.05 s past its delay
    // and x is 5.
    const Row rows[] = {
        {"two keyframes wait their delay", {K(0, 0), K(1, 10)}, 0.2f, false, "Restart", {{0.1f, 0}, {0.1f, 0}, {0.175f, 5}, {1, 10}}},
        {"a looping pair waits its delay once", {K(0, 0), K(1, 10)}, 0.1f, true, "Restart", {{0.1f, 0}, {0.35f, 0}, {0.175f, 5}, {0.175f, 0}}},
        {"yoyo in lower case ping-pongs", {K(0, 0), K(1, 10)}, 0, true, "yoyo", {{0.35f, 10}, {0.175f, 5}, {0.175f, 0}}},
        // The delay belongs to the first segment, so every loop waits it, holding the end value.
        {"a looping sequence waits its delay every loop",
         {K(0, 0), K(0.1f, 10), K(0.35f, 20)}, 0.1f, true, "Restart", {{0.1f, 0}, {0.05f, 5}, {0.3f, 20}, {0.05f, 20}, {0.1f, 5}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Track t = Move(row.keys);
        t.delay = row.delay;
        t.loop = row.loop;
        t.loopType = row.loopType;
        McpUiAnimator* a = MakeAnimator({t});
        a->Play();
        for (const auto& [dt, x] : row.ticks) {
            Tick(dt);
            EXPECT_NEAR(X(), x, 1e-3f) << "after " << dt;
        }
        // Ends the row's tween, so that looping tracks do not go on running during the ticks of
        // later rows.
        a->Stop(false);
    }
}

// Play without a name starts the tracks marked to play automatically, and Play with a name starts
// those with that trigger, whatever its case. Each call first ends what was running, so an unknown
// name leaves nothing active.
TEST_F(McpUiAnimatorTest, TriggersChooseTracks) {
    Track autoTrack = Move({K(0, 1), K(1, 2)});
    Track shown;
    shown.property = "scale";
    shown.autoPlay = false;
    shown.trigger = "Show";
    shown.keyframes = {K(0, 2, 2, 0), K(1, 3, 3, 3)};
    McpUiAnimator* a = MakeAnimator({autoTrack, shown});
    a->Play();
    EXPECT_EQ(a->activeTweens.size(), 1u);
    EXPECT_EQ(node->LocalScale(), Vector3(1, 1, 1));
    a->Play("SHOW");
    EXPECT_EQ(a->activeTweens.size(), 1u);
    // The first keyframe is applied inside Play, before any tick.
    EXPECT_EQ(node->LocalScale(), Vector3(2, 2, 1));  // z = 0 reads as 1
    a->Play("hide");
    EXPECT_TRUE(a->activeTweens.empty());
}

TEST_F(McpUiAnimatorTest, StopProgressAndEnabling) {
    McpUiAnimator* a = MakeAnimator({Move({K(0, 0), K(0.2f, 10), K(0.35f, 40)}), Move({K(0, 0), K(1, 0)})});
    // The second track is skipped without disturbing the first, so two tracks yield one tween.
    a->tracks[1].property = "fillAmount";  // no image: no tween
    a->Play();
    EXPECT_EQ(a->activeTweens.size(), 1u);
    a->SetProgress(0.5f);
    // A progress that is not a number must be ignored and leave the running tween in place.
    a->SetProgress(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(a->activeTweens.size(), 1u);
    // Full progress puts the node on the last keyframe and ends the tweens.
    a->SetProgress(1);
    EXPECT_FLOAT_EQ(X(), 40);
    EXPECT_TRUE(a->activeTweens.empty());
    // Going back to 0 starts playback again: after 0.1 s x is halfway from 0 to the keyframe of 10
    // at 0.2 s.
    a->SetProgress(0);
    Tick(0.1f);
    EXPECT_NEAR(X(), 5, 1e-3f);

    // Disabling leaves the node where it is; enabling plays from the first keyframe again.
    node->SetActive(false);
    Tick(0.1f);
    EXPECT_NEAR(X(), 5, 1e-3f);
    EXPECT_TRUE(a->activeTweens.empty());
    node->SetActive(true);
    EXPECT_FLOAT_EQ(X(), 0);
    EXPECT_EQ(a->activeTweens.size(), 1u);
}

// Four of the five tracks cannot run: an unknown property, a colour with no graphic on the node, a
// single keyframe and no keyframes. The one with bad settings is repaired and plays.
TEST_F(McpUiAnimatorTest, UnusableTracksAnimateNothing) {
    Track unknown = Move({K(0, 5), K(1, 10)});
    unknown.property = "wobble";
    Track noColour = Move({K(0, 5), K(1, 10)});
    noColour.property = "color";
    Track one = Move({K(0, 7)});
    Track none = Move({});
    Track badEase = Move({K(0, 0), K(1, 10)}, 500, "no-such-ease");  // eases in and out instead
    badEase.delay = -3;
    McpUiAnimator* a = MakeAnimator({unknown, noColour, one, none, badEase});
    a->Play();
    EXPECT_EQ(a->activeTweens.size(), 1u);
    EXPECT_EQ(McpUiAnimator::ParseEase("no-such-ease"), ZorvanTweenLite::Ease::InOutQuad);
    EXPECT_EQ(McpUiAnimator::ParseEase(" BackOut "), ZorvanTweenLite::Ease::BackOut);
    EXPECT_EQ(McpUiAnimator::ParseEase(std::nullopt), ZorvanTweenLite::Ease::InOutQuad);
    // Play limits the duration of 500 to 120 and raises the negative delay to 0, storing both in
    // the track.
    EXPECT_FLOAT_EQ(a->tracks[4].duration, 120);
    EXPECT_FLOAT_EQ(a->tracks[4].delay, 0);
    // 60 s is half of the limited duration, and easing in and out is halfway there at half time,
    // so x is 5.
    Tick(60);
    EXPECT_NEAR(X(), 5, 1e-3f);
}

// Reads tracks from text: fields left out take defaults, as the empty second track shows, and
// malformed input is rejected with a message that names the problem.
TEST_F(McpUiAnimatorTest, TracksFromJson) {
    auto tracks = McpUiAnimator::ParseTracks(R"([
        {"property": "alpha", "loop": true, "loopType": "Yoyo", "keyframes": [{"time": 0, "value": [0]}, {"time": 1, "value": [1, 0, 0, 1]}]},
        {}])");
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].property, "alpha");
    EXPECT_TRUE(tracks[0].loop);
    EXPECT_FLOAT_EQ(tracks[0].keyframes[1].value.w, 1);
    EXPECT_EQ(tracks[1].property, "anchoredPosition");
    EXPECT_FLOAT_EQ(tracks[1].duration, 0.35f);

    // Each entry is wrong in one way and is paired with a piece of the expected message. The
    // number 1e40 is valid JSON but exceeds what a float can hold.
    const std::pair<const char*, const char*> bad[] = {
        {"[{\"duration\": ", "not readable JSON"},
        {"{}", "expected a list of tracks"},
        {"[3]", "a track must be an object"},
        {R"([{"duration": "long"}])", "duration: expected a number"},
        {R"([{"duration": 1e40}])", "is out of range for float"},
        {R"([{"loop": 1}])", "\"loop\" must be true or false"},
        {R"([{"ease": 5}])", "\"ease\" must be a text"},
        {R"([{"keyframes": {}}])", "\"keyframes\" must be a list"},
        {R"([{"keyframes": [{"value": [1, 2, 3, 4, 5]}]}])", "up to four numbers"},
        {R"([{"keyframes": [{"time": null}]}])", "time: expected a number"},
    };
    for (const auto& [json, fragment] : bad) {
        SCOPED_TRACE(json);
        // Caught by hand because the message is checked too. An exception of another type is not
        // caught here and fails the test.
        try {
            McpUiAnimator::ParseTracks(json);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
        }
    }
}
