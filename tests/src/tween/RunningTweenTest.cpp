// Tweens past their first frame, which the runtime steps from its dense per-tween state: they
// must write exactly what the record's own step writes, and see every change made to them
// between frames or from callbacks inside a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "src/tween/UIAnimationExtensions.h"
#include "src/tween/lite/TweenExtensions.h"
#include "tests/src/tween/TweenFixture.h"

using namespace zorvan;
using namespace zorvan::UIAnimationExtensions;
using engine::Vector3;

namespace {

// Most cases here run twins: two equal sets of objects with the same tween, one of them given an
// update callback. The callback forces the record's own step, so that twin serves as the reference
// for the one stepped from dense state.
class RunningTweenTest : public test::TweenFixture {
public:
    // One UI node with every component the cases animate.
    struct Targets {
        engine::RectTransform* rect;
        engine::Image* image;
        engine::CanvasGroup* group;
        // Receives what a value tween delivers, so that kind can be compared through the same
        // snapshot as the others.
        float value = 0;
        engine::Node* Node() const { return rect->GetNode(); }
        // Flattens every animated property into one list, including those the current tween should
        // leave alone. A step that writes the wrong property therefore fails the comparison too.
        std::vector<float> Snapshot() const {
            const engine::Node* n = Node();
            const Vector3 p = n->Position(), lp = n->LocalPosition(), s = n->LocalScale(), r = n->LocalEulerAngles();
            const engine::Color c = image->GetColor();
            return {p.x, p.y, p.z, lp.x, lp.y, lp.z, s.x, s.y, s.z, r.x, r.y, r.z,
                    c.r, c.g, c.b, c.a, group->Alpha(), image->FillAmount(), value};
        }
    };
    // Both twins come from here with the same parent and defaults, so a difference between them
    // can only come from the stepping.
    Targets MakeTargets() {
        engine::Image* image = MakeUI<engine::Image>("item");
        engine::Node* n = image->GetNode();
        return {n->GetComponent<engine::RectTransform>(), image, n->AddComponent<engine::CanvasGroup>()};
    }
};

using Start = std::function<UIAnimationHandle(RunningTweenTest::Targets&)>;

// One way to start a tween on a set of targets. Ease, delay and loops are left to Timing, so that
// kinds and timings can be crossed freely.
struct Kind {
    const char* name;
    Start start;
};

// Each entry lasts 1 s before scaling, which the frame times of the test below rely on. The cast
// in the graphic fade selects the Graphic overload, which changes the colour's alpha where the
// group fade changes the group's.
const Kind Kinds[] = {
    {"move", [](auto& t) { return UIMoveTo(t.Node(), {30, -20, 5}, 1); }},
    {"local move", [](auto& t) { return UILocalMoveTo(t.Node(), {-40, 10, 0}, 1); }},
    {"scale", [](auto& t) { return UIScaleTo(t.Node(), 2.5f, 1); }},
    {"rotate", [](auto& t) { return UIRotateTo(t.Node(), {0, 0, 90}, 1); }},
    {"world rotate", [](auto& t) { return UIWorldRotateTo(t.Node(), {0, 0, -45}, 1); }},
    {"group fade", [](auto& t) { return UIFadeTo(t.group, 0.f, 1); }},
    {"graphic fade", [](auto& t) { return UIFadeTo(static_cast<engine::Graphic*>(t.image), 0.2f, 1); }},
    {"colour", [](auto& t) { return UIColorTo(t.image, {1, 0, 0.5f, 0.5f}, 1); }},
    {"fill", [](auto& t) { return UIFillTo(t.image, 0.f, 1); }},
    {"anchored move",
     [](auto& t) { return ZorvanTweenLite::TweenExtensions::TweenAnchorPos(t.rect, {300, -200}, 1).Handle(); }},
    {"value", [](auto& t) { return UIValueTo(2, -3, 1, [&t](float v) { t.value = v; }); }},
};

// The settings applied on top of a Kind. timeScale belongs to the single tween and multiplies its
// time, apart from the engine's global scale.
struct Timing {
    const char* name;
    UIEase ease;
    int loops;
    UILoopType loopType;
    float delay;
    float timeScale;
};

// The cases end at different points of the frame list, or not at all for -1 loops. The hurried
// yoyo needs 2 s of its own time at three times the speed, about 0.67 s of frame time.
const Timing Timings[] = {
    {"plain", UIEase::Linear, 1, UILoopType::Restart, 0, 1},
    {"eased, delayed", UIEase::OutQuad, 1, UILoopType::Restart, 0.3f, 1},
    {"yoyo three times", UIEase::BackOut, 3, UILoopType::Yoyo, 0, 1},
    {"endless restart, slowed", UIEase::InOutCubic, -1, UILoopType::Restart, 0.1f, 0.5f},
    {"yoyo twice, hurried", UIEase::OutBounce, 2, UILoopType::Yoyo, 0, 3},
};

}  // namespace

// A tween with an update callback is always stepped by its record: its twin without one must
// land on the same values, bit for bit, every frame.
TEST_F(RunningTweenTest, WritesWhatTheRecordsOwnStepWrites) {
    // The frames sum to 5.565 s and include one of zero length and two longer than a whole loop.
    // The plain 1 s tween ends inside the 0.7 s frame, from 0.949 to 1.649 s, and the triple yoyo
    // inside the 0.1 s frame, from 2.965 to 3.065 s.
    const float frames[] = {0.016f, 0.05f, 0.2f, 0.033f, 0.4f, 0.25f, 0.0f, 0.7f, 0.016f, 1.3f, 0.1f, 2.5f};
    for (const Kind& kind : Kinds) {
        for (const Timing& timing : Timings) {
            SCOPED_TRACE(std::string(kind.name) + ", " + timing.name);
            Targets dense = MakeTargets(), reference = MakeTargets();
            int updates = 0;
            for (Targets* t : {&dense, &reference}) {
                UIAnimationHandle h = kind.start(*t).SetEase(timing.ease).SetDelay(timing.delay).SetLoops(timing.loops, timing.loopType);
                UIAnimationManager::SetTimeScale(h.id, timing.timeScale);
                // This callback is the only difference between the twins.
                if (t == &reference) UIAnimationManager::SetUpdate(h.id, [&] { ++updates; });
            }
            for (float dt : frames) {
                Tick(dt);
                // Vector equality compares the floats exactly, without tolerance, so even a
                // different order of operations that rounds otherwise is caught.
                EXPECT_EQ(dense.Snapshot(), reference.Snapshot()) << "after a frame of " << dt;
            }
            // Shows that the reference's callback ran, so the comparison was not between two
            // densely stepped tweens.
            EXPECT_GT(updates, 0);
            UIAnimationManager::Kill(dense.Node());
            UIAnimationManager::Kill(reference.Node());
        }
    }
}

// A step one float below the end of a loop, forward and reversed, with durations whose
// inverse rounds: for the last one the progress already rounds to 1 there.
TEST_F(RunningTweenTest, StepsJustBeforeTheEndOfALoopWriteWhatTheRecordWrites) {
    using StartFor = std::function<UIAnimationHandle(Targets&, float)>;
    // The same idea as Kinds, but with the duration as a parameter, since the rounding under test
    // depends on it.
    const std::pair<const char*, StartFor> kinds[] = {
        {"local move", [](Targets& t, float d) { return UILocalMoveTo(t.Node(), {-40, 10, 0}, d); }},
        {"colour", [](Targets& t, float d) { return UIColorTo(t.image, {1, 0, 0.5f, 0.5f}, d); }},
        {"anchored move",
         [](Targets& t, float d) { return ZorvanTweenLite::TweenExtensions::TweenAnchorPos(t.rect, {300, -200}, d).Handle(); }},
        {"value", [](Targets& t, float d) { return UIValueTo(2, -3, d, [&t](float v) { t.value = v; }); }},
    };
    for (const auto& [name, start] : kinds) {
        for (float duration : {3.f, 0.1f, 0.0122037577f}) {
            SCOPED_TRACE(std::string(name) + ", " + std::to_string(duration) + " s");
            Targets dense = MakeTargets(), reference = MakeTargets();
            for (Targets* t : {&dense, &reference}) {
                // Two yoyo loops give one forward and one reversed leg, so both directions meet
                // the rounding near the end of a loop.
                UIAnimationHandle h = start(*t, duration).SetEase(UIEase::BackOut).SetLoops(2, UILoopType::Yoyo);
                if (t == &reference) UIAnimationManager::SetUpdate(h.id, [] {});
            }
            // The largest float below the duration, hence the latest moment at which the loop has
            // not ended yet.
            const float justBefore = std::nextafter(duration, 0.f);
            // The zero frame takes the tween past its first frame without moving it. The next one
            // stops just short of the end, the tiny remainder lands exactly on the duration, and
            // the last one stops just short of the end of the reversed leg.
            for (float dt : {0.f, justBefore, duration - justBefore, justBefore}) {
                Tick(dt);
                EXPECT_EQ(dense.Snapshot(), reference.Snapshot()) << "after a frame of " << dt;
            }
            UIAnimationManager::Kill(dense.Node());
            UIAnimationManager::Kill(reference.Node());
        }
    }
}

// Anchored moves keep their rectangle's anchor reference between frames: every layout change
// that moves the reference must reach them, as it reaches the record's own step.
TEST_F(RunningTweenTest, AnchoredMovesFollowLayoutChanges) {
    // The item hangs under the panel and the panel under outer. other is a second parent of a
    // different size, used for the reparenting case.
    struct Layout {
        engine::RectTransform *outer, *panel, *other, *item;
    };
    // Both layouts are built by the same steps, so that equal changes must give equal positions.
    auto makeLayout = [&] {
        auto rect = [&](const char* name, engine::Node* parent) {
            return MakeNode(name, parent)->AddComponent<engine::RectTransform>();
        };
        Layout l;
        l.outer = rect("outer", nullptr);
        l.outer->SetSizeDelta({800, 600});
        l.panel = rect("panel", l.outer->GetNode());
        l.panel->SetAnchorMin({0, 0});  // stretched: sized by the outer rectangle
        l.panel->SetAnchorMax({1, 1});
        l.other = rect("other", nullptr);
        l.other->SetSizeDelta({50, 70});
        l.item = rect("item", l.panel->GetNode());
        // Anchored to a corner of the panel and not its centre, the item's reference shifts
        // whenever the panel's size does. Because the panel stretches, resizing outer reaches the
        // item from two levels up.
        l.item->SetAnchorMin({0, 1});
        l.item->SetAnchorMax({0, 1});
        return l;
    };
    using Change = std::function<void(Layout&)>;
    // The changes pile up in this order on the same running tweens, so the order matters: the
    // rectangle can only go and come back on other after the item has been moved under it.
    const std::pair<const char*, Change> changes[] = {
        {"nothing", [](Layout&) {}},
        {"parent resized", [](Layout& l) { l.panel->SetSizeDelta({-100, 40}); }},
        {"outer resized", [](Layout& l) { l.outer->SetSizeDelta({1000, 200}); }},
        {"own pivot", [](Layout& l) { l.item->SetPivot({0, 0}); }},
        {"own anchors", [](Layout& l) {
             l.item->SetAnchorMin({1, 0});
             l.item->SetAnchorMax({1, 0});
         }},
        {"reparented", [](Layout& l) { l.item->GetNode()->SetParent(l.other->GetNode(), false); }},
        {"parent's rectangle gone", [](Layout& l) { engine::DestroyImmediate(l.other); }},
        {"parent's rectangle back", [](Layout& l) {
             // The earlier pointer is dead after the case before this one, so it is replaced by
             // the component newly added to the item's parent.
             l.other = l.item->GetNode()->Parent()->AddComponent<engine::RectTransform>();
             l.other->SetSizeDelta({10, 30});
         }},
        {"moved by hand", [](Layout& l) { l.item->SetAnchoredPosition({-7, 9}); }},
    };
    Layout dense = makeLayout(), reference = makeLayout();
    for (Layout* l : {&dense, &reference}) {
        // Nine changes with two 0.1 s frames each use 1.8 s, so a 2 s move is still running at the
        // last comparison.
        UIAnimationHandle h = ZorvanTweenLite::TweenExtensions::TweenAnchorPos(l->item, {300, -200}, 2).Handle();
        if (l == &reference) UIAnimationManager::SetUpdate(h.id, [] {});
    }
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        change(dense);
        change(reference);
        Tick(0.1f);
        EXPECT_EQ(dense.item->GetNode()->LocalPosition(), reference.item->GetNode()->LocalPosition());
        // The first frame must notice the change. The second shows that the refreshed reference
        // also holds when nothing has changed since.
        Tick(0.1f);
        EXPECT_EQ(dense.item->GetNode()->LocalPosition(), reference.item->GetNode()->LocalPosition());
    }
}

TEST_F(RunningTweenTest, ChangesBetweenFramesApplyAtTheNextStep) {
    engine::Node* node = MakeNode();
    int completions = 0;
    UIAnimationHandle h = UILocalMoveTo(node, {10, 0, 0}, 1).OnComplete([&] { ++completions; });
    // Two frames of 0.25 s put the linear move at half of 10. They also take it past its first
    // frame, so the changes below meet a tween that already runs from dense state.
    Tick(0.25f, 2);
    EXPECT_FLOAT_EQ(node->LocalPosition().x, 5.f);

    // A new ease keeps the elapsed time. At 0.75 it gives 10 * 0.5625 = 5.625, even though the
    // position so far came from the linear curve.
    h.SetEase(UIEase::InQuad);
    Tick(0.25f);
    EXPECT_FLOAT_EQ(node->LocalPosition().x, 10.f * 0.75f * 0.75f);

    // 0.1 s at half speed adds 0.05, so progress is 0.8 and x is 6.4.
    UIAnimationManager::SetTimeScale(h.id, 0.5f);
    Tick(0.1f);
    EXPECT_FLOAT_EQ(node->LocalPosition().x, 10.f * 0.8f * 0.8f);

    h.Pause();
    // A full second on both clocks would finish the move if the pause were missed.
    Manager().TickAll(1, 1);
    EXPECT_FLOAT_EQ(node->LocalPosition().x, 10.f * 0.8f * 0.8f);
    h.Play();

    UIAnimationManager::SetUpdateMode(h.id, true);
    // 0.2 s of unscaled time at half speed adds 0.1, giving progress 0.9 and x = 8.1. The 5 s of
    // scaled time would have ended the tween had it still been used.
    Manager().TickAll(5, 0.2f);  // unscaled time, halved by the time scale
    EXPECT_FLOAT_EQ(node->LocalPosition().x, 10.f * 0.9f * 0.9f);

    UIAnimationManager::SetTimeScale(h.id, 1);
    h.SetDelay(0.5f);  // waits again before going on
    Tick(0.3f);
    EXPECT_FLOAT_EQ(node->LocalPosition().x, 10.f * 0.9f * 0.9f);
    // Together the two frames bring 0.6 s, of which 0.5 go to the delay. The remaining 0.1 takes
    // progress from 0.9 to 1 and completes the move.
    Tick(0.3f);  // 0.1 s beyond the delay
    EXPECT_FLOAT_EQ(node->LocalPosition().x, 10.f);
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(completions, 1);
}

// Receivers run inside the step: what they do to tweens stepped before or after them, and to
// their own tween, must act as it would from any other callback.
TEST_F(RunningTweenTest, ReceiversChangeTweensDuringTheStep) {
    engine::Node* killedNode = MakeNode("killed");
    engine::Node* completedNode = MakeNode("completed");
    int completions = 0;
    // Started first, so stepped after the receiver.
    UIAnimationHandle killed = UILocalMoveTo(killedNode, {10, 0, 0}, 1).OnComplete([&] { ++completions; });
    UIAnimationHandle completed = UILocalMoveTo(completedNode, {0, 8, 0}, 1).OnComplete([&] { ++completions; });
    // Work for the receiver to do at its next value. While it is empty the receiver only logs.
    std::function<void()> act;
    test::ValueLog log;
    UIAnimationHandle receiver = UIValueTo(0, 1, 1, [&](float v) {
        log.values.push_back(v);
        // The exchange empties act before running it. Completing the receiver from inside delivers
        // another value to this same lambda, which would run the action again if it were still
        // set.
        if (act) std::exchange(act, nullptr)();
    });
    Tick(0.25f, 2);

    UIAnimationHandle started;
    // The walk goes from the last started tween to the first, so both targets still have their
    // step ahead of them in this frame. The kill must prevent that step, while the completion is
    // carried out by it.
    act = [&] {
        killed.Kill();
        completed.Complete();
        started = UIScaleTo(killedNode, 3.f, 1);
    };
    Tick(0.25f);
    EXPECT_FLOAT_EQ(killedNode->LocalPosition().x, 5.f);  // not stepped after the kill
    EXPECT_FALSE(killed.IsActive());
    // The end value arrives within the same Tick, although this frame alone would only have
    // brought y to 6.
    EXPECT_FLOAT_EQ(completedNode->LocalPosition().y, 8.f);
    EXPECT_FALSE(completed.IsActive());
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(started.IsActive());
    EXPECT_EQ(killedNode->LocalScale(), Vector3::One());  // pending until the next frame

    int ownCompletions = 0;
    receiver.OnComplete([&] { ++ownCompletions; });
    // The tween completes itself while its own value is being delivered. The log below shows 0.85
    // from the ordinary step followed by 1 from the completion, with one completion call.
    act = [&] { receiver.Complete(); };
    Tick(0.1f);
    EXPECT_EQ(log.values, (std::vector<float>{0.25f, 0.5f, 0.75f, 0.85f, 1.f}));
    EXPECT_EQ(ownCompletions, 1);
    EXPECT_FALSE(receiver.IsActive());

    test::ValueLog quitter;
    // The lambda reads self by reference. That works because no value is delivered during the
    // start, so self is assigned before the first Tick calls it.
    UIAnimationHandle self = UIValueTo(0, 1, 1, [&](float v) {
        quitter.values.push_back(v);
        if (quitter.values.size() == 2) UIAnimationManager::Kill(self.id);
    });
    self.OnComplete([&] { ++ownCompletions; });
    Tick(0.25f, 3);
    // The kill during the second value leaves nothing for the third frame, and the unchanged
    // completion count shows that a kill does not complete.
    EXPECT_EQ(quitter.values, (std::vector<float>{0.25f, 0.5f}));
    EXPECT_FALSE(self.IsActive());
    EXPECT_EQ(ownCompletions, 1);
}

TEST_F(RunningTweenTest, EndsWhenItsTargetGoesMidRun) {
    engine::Node* node = MakeNode();
    auto* group = MakeUI<engine::CanvasGroup>();
    int completions = 0;
    UIAnimationHandle move = UILocalMoveTo(node, {10, 0, 0}, 1).OnComplete([&] { ++completions; });
    UIAnimationHandle fade = UIFadeTo(group, 0.f, 1).OnComplete([&] { ++completions; });
    Tick(0.25f, 2);
    // Both tweens are past their first frame here, so the dense state holds targets that no longer
    // exist and the next step has to notice.
    engine::DestroyImmediate(node);
    engine::DestroyImmediate(group);
    // A new object may take the place of a destroyed one. The tweens must not mistake it for their
    // target.
    MakeNode("reuses a freed slot");
    Tick(0.25f);
    EXPECT_FALSE(move.IsActive());
    EXPECT_FALSE(fade.IsActive());
    // Losing the target ends a tween like a kill, without its completion callback.
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(Manager().ActiveCount(), 0);
}

TEST_F(RunningTweenTest, AThrowingReceiverIsDroppedAndTheOthersStillStep) {
    engine::LogCapture capture;
    // One healthy tween is started before the throwing one and one after, so the walk has
    // neighbours on both sides of the failure.
    test::ValueLog below, above;
    UIValueTo(0, 1, 1, below.Receiver());
    int calls = 0;
    UIAnimationHandle bad = UIValueTo(0, 1, 1, [&](float) {
        // Throwing on the second call puts the exception in a frame stepped from dense state and
        // not in the first one.
        if (++calls == 2) throw std::runtime_error("broke on its second frame");
    });
    UIValueTo(0, 1, 1, above.Receiver());
    Tick(0.25f, 3);
    EXPECT_FALSE(bad.IsActive());
    // The third frame does not call the receiver again, so the tween was removed and not merely
    // skipped once.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(below.values, (std::vector<float>{0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(above.values, below.values);
    EXPECT_TRUE(capture.Contains(engine::LogLevel::Exception, "broke on its second frame"));
    EXPECT_EQ(Manager().ActiveCount(), 2);
}
