// The runtime: ids and handles, re-entrant callbacks, by-target operations, pooling, the
// enabled state and the hidden object's life.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Player.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "src/tween/UIAnimationExtensions.h"
#include "src/tween/UISequence.h"
#include "tests/src/tween/TweenFixture.h"

using namespace zorvan;
using namespace zorvan::UIAnimationExtensions;
using engine::Vector3;

namespace {

// The runtime is a single shared object, so these tests read its counts directly through Manager.
// Exact counts such as ActiveCount depend on each test starting from an engine with no tweens left
// over.
class UIAnimationManagerTest : public test::TweenFixture {};

// Carries no behaviour; it only serves as an owner that sits on a node.
struct Owner : engine::Component {};

}  // namespace

TEST_F(UIAnimationManagerTest, HiddenObjectSurvivesSceneLoads) {
    // The first call creates the runtime, and later ones return the same object.
    UIAnimationManager* m = UIAnimationManager::Instance();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(UIAnimationManager::Instance(), m);
    engine::Node* node = m->GetNode();
    EXPECT_EQ(node->Name(), "[ZorvanTweenLite]");
    EXPECT_TRUE(engine::HasFlag(node->GetHideFlags(), engine::HideFlags::HideInHierarchy));
    // Living in the persistent scene is what lets the object outlast the scene load below.
    EXPECT_EQ(node->GetScene(), engine::SceneManager::PersistentScene());

    engine::SceneManager::AddScene(1, "next", [](engine::Scene&) {});
    engine::SceneManager::LoadScene(1);
    Step();
    EXPECT_EQ(UIAnimationManager::Instance(), m);
}

TEST_F(UIAnimationManagerTest, IdsWrapAndSkipZero) {
    // The tweens started here are never stepped or killed, so their ids stay taken for the whole
    // test.
    auto start = [] { return UIValueTo(0, 1, 1, [](float) {}); };
    EXPECT_EQ(start().id, 1);
    Manager().SetLastIdForTesting(2147483646);
    EXPECT_EQ(start().id, 2147483647);
    // The id after the largest int is the smallest one. It is written as a subtraction because
    // 2147483648 does not fit an int.
    EXPECT_EQ(start().id, -2147483647 - 1);
    Manager().SetLastIdForTesting(-2);
    EXPECT_EQ(start().id, -1);
    // After -1 the counter reaches 0, which means "no tween" and is skipped, then 1, which is
    // taken, so 2 is handed out.
    EXPECT_EQ(start().id, 1 + 1);  // 1 is still running, so it is skipped too
}

TEST_F(UIAnimationManagerTest, StaleHandlesDoNothingAfterTheRecordIsReused) {
    engine::Node* node = MakeNode();
    // The 0.1 s tween ends inside the 0.2 s frame, leaves x at 5 and returns its record to the
    // pool.
    UIAnimationHandle old = UILocalMoveX(node, 5, 0.1f);
    Tick(0.2f);
    EXPECT_FALSE(old.IsActive());
    const int pooled = Manager().PoolCount();
    UIAnimationHandle fresh = UILocalMoveX(node, 10, 1);
    EXPECT_EQ(Manager().PoolCount(), pooled - 1);  // the same record came back
    EXPECT_NE(fresh.id, old.id);
    // The old handle now refers to a recycled record. These calls compare ids and must not reach
    // the fresh tween, which would otherwise be delayed, paused or ended.
    old.SetEase(UIEase::InQuad).SetDelay(5).SetLoops(3).Pause();
    old.Kill();
    old.Complete();
    EXPECT_TRUE(fresh.IsActive());
    EXPECT_EQ(UIAnimationManager::GetEase(fresh.id), UIEase::Linear);
    Tick(0.5f);
    // Halfway from 5 to 10 in linear motion, so none of the stale settings took hold.
    EXPECT_FLOAT_EQ(node->LocalPosition().x, 7.5f);
    EXPECT_EQ(UIAnimationManager::GetEase(old.id), UIEase::Linear);
    EXPECT_FALSE(UIAnimationHandle().IsActive());
}

TEST_F(UIAnimationManagerTest, StartFromACallbackWaitsForTheNextFrame) {
    test::ValueLog inner;
    UIAnimationHandle started;
    UIAnimationHandle outer = UIValueTo(0, 1, 1, [](float) {});
    UIAnimationManager::SetUpdate(outer.id, [&] {
        // The callback runs every frame, so this guard limits it to one start.
        if (started.id) return;
        started = UIValueTo(0, 10, 1, inner.Receiver());
        // The new tween can be controlled at once, even though the running step leaves it out.
        EXPECT_TRUE(started.IsActive());
        EXPECT_TRUE(Manager().IsUpdating());
    });
    Tick(0.5f);
    EXPECT_TRUE(inner.values.empty());
    EXPECT_TRUE(started.IsActive());
    Tick(0.5f);
    // Only the second frame counts for it. Had the first one been included, the value would be 10.
    EXPECT_EQ(inner.values, (std::vector<float>{5.f}));
}

TEST_F(UIAnimationManagerTest, KillFromCallbacksBeforeAndAfterTheVictimsStep) {
    // The step walks from the last started tween to the first.
    test::ValueLog early, late;
    int completions = 0;
    UIAnimationHandle first = UIValueTo(0, 1, 1, early.Receiver());
    UIAnimationHandle second = UIValueTo(0, 1, 1, late.Receiver());
    first.OnComplete([&] { ++completions; });
    second.OnComplete([&] { ++completions; });
    // second is stepped before first, so this kill arrives while first still has its step ahead.
    UIAnimationManager::SetUpdate(second.id, [&] { first.Kill(); });
    Tick(0.5f);
    EXPECT_TRUE(early.values.empty());  // killed before its step: never stepped
    EXPECT_FALSE(first.IsActive());

    // Now second sits in slot 0 and a new tween in slot 1, which is stepped first.
    test::ValueLog third;
    UIAnimationHandle last = UIValueTo(0, 1, 1, third.Receiver());
    last.OnComplete([&] { ++completions; });
    // Here the order is turned round: last has already delivered its value when second's callback
    // kills it. The kill cannot undo that value, but it still removes the tween without completing
    // it.
    UIAnimationManager::SetUpdate(second.id, [&] { last.Kill(); });
    Tick(0.1f);
    EXPECT_EQ(third.values.size(), 1u);  // stepped earlier this frame, removed in the sweep
    EXPECT_FALSE(last.IsActive());
    EXPECT_EQ(Manager().ActiveCount(), 1);
    EXPECT_EQ(completions, 0);
}

TEST_F(UIAnimationManagerTest, CompleteOutsideAndInsideTheStep) {
    engine::Node* node = MakeNode();
    int completions = 0;
    UIAnimationHandle h = UILocalMoveX(node, 10, 1);
    h.OnComplete([&] {
        ++completions;
        // The handle is captured by reference, so it refers to the very tween that is completing.
        // Without protection against re-entry this would call itself again.
        h.Complete();  // its own completion again: nothing
    });
    h.Complete();
    EXPECT_EQ(node->LocalPosition().x, 10.f);
    EXPECT_EQ(completions, 1);
    // The id is no longer active, so a repeated completion has nothing to report.
    h.Complete();
    EXPECT_EQ(completions, 1);

    // Requested inside a step, it is honoured at the record's next step.
    UIAnimationHandle a = UILocalMoveY(node, 4, 1);
    UIAnimationHandle b = UIValueTo(0, 1, 1, [](float) {});
    UIAnimationManager::SetUpdate(b.id, [&] { a.Complete(); });
    Tick(0.25f);
    // b was started later and is stepped first, so a's next step falls in this same Tick. It lands
    // on 4, where 0.25 s alone would have given 1.
    EXPECT_EQ(node->LocalPosition().y, 4.f);
    EXPECT_FALSE(a.IsActive());
}

TEST_F(UIAnimationManagerTest, CompletionOfAPausedTweenAskedAfterItsStepIsHonoured) {
    // The walk goes from the last started tween to the first: the paused one is stepped before
    // the one whose completion asks for it, and then nothing else runs.
    engine::Node* node = MakeNode();
    int completions = 0;
    UIAnimationHandle asker = UIValueTo(0, 1, 0.1f, [](float) {});
    UIAnimationHandle paused = UILocalMoveX(node, 10, 1);
    paused.OnComplete([&] { ++completions; });
    paused.Pause();
    asker.OnComplete([&] { paused.Complete(); });
    // One frame of 0.2 s ends the asker. Its completion callback then requests the end of a tween
    // whose turn in this frame is already over.
    Step(1, 0.2);
    EXPECT_FALSE(asker.IsActive());
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(Manager().Enabled());  // the request still needs the paused tween's step
    // With no tween running, only the pending request kept the step enabled. This frame carries it
    // out, after which the runtime may switch itself off.
    Step(1, 0.2);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(node->LocalPosition().x, 10.f);
    EXPECT_FALSE(paused.IsActive());
    EXPECT_FALSE(Manager().Enabled());
}

TEST_F(UIAnimationManagerTest, DestroyingTheRuntimeFromACallbackInsideTheStep) {
    // Every way game code runs inside the step; the step must not touch the torn-down runtime
    // or free a record that is still running (the sanitizers see it if it does).
    enum class From { UpdateCallback, ValueWrite, CompleteCallback, SequenceItem };
    // Four callers times two ways of destroying give eight passes. Each pass fetches the runtime
    // anew, because the previous one was destroyed.
    for (From from : {From::UpdateCallback, From::ValueWrite, From::CompleteCallback, From::SequenceItem})
        for (bool wholeObject : {true, false}) {
            SCOPED_TRACE(testing::Message() << "case " << static_cast<int>(from) << " object " << wholeObject);
            UIAnimationManager* m = UIAnimationManager::Instance();
            // Keeps the callbacks harmless during the first frame and shows afterwards whether the
            // destruction really ran.
            bool armed = false;
            auto destroy = [&armed, m, wholeObject] {
                if (!armed) return;
                // Disarmed before destroying, so a callback reached again during the teardown does
                // not destroy twice.
                armed = false;
                // Destroying the node takes the component with it, while the other branch removes
                // the component alone and leaves its node in place.
                if (wholeObject) engine::DestroyImmediate(m->GetNode());
                else engine::DestroyImmediate(m);
            };
            test::ValueLog below;
            UIAnimationHandle other = UIValueTo(0, 1, 1, below.Receiver());  // stepped after the destroyer
            UIAnimationHandle destroyer;
            std::shared_ptr<UISequence> sequence;
            switch (from) {
                case From::UpdateCallback:
                    destroyer = UIValueTo(0, 1, 1, [](float) {});
                    UIAnimationManager::SetUpdate(destroyer.id, destroy);
                    break;
                case From::ValueWrite: destroyer = UIValueTo(0, 1, 1, [&](float) { destroy(); }); break;
                // The first frame brings 0.2 of the 0.3 s, so the completion callback runs in the
                // second frame, when the destruction is armed.
                case From::CompleteCallback: destroyer = UIValueTo(0, 1, 0.3f, [](float) {}).OnComplete(destroy); break;
                case From::SequenceItem: {
                    // The sequence steps this item, so the callback is reached one level deeper,
                    // from inside the sequence's own update.
                    UIAnimationHandle item = UIValueTo(0, 1, 1, [](float) {});
                    UIAnimationManager::SetUpdate(item.id, destroy);
                    sequence = UISequence::Create();
                    sequence->Append(item).Play();
                    break;
                }
            }
            Tick(0.2f);  // a first frame, so value writes take the runtime's quick path
            armed = true;
            Tick(0.2f);
            EXPECT_FALSE(armed);
            EXPECT_FALSE(other.IsActive());
            EXPECT_FALSE(destroyer.IsActive());
            if (sequence) {
                // The teardown also has to empty a sequence that the test still holds through its
                // shared pointer.
                EXPECT_EQ(sequence->ItemCount(), 0);
            }

            // A fresh runtime takes over.
            test::ValueLog after;
            // Starting a tween creates the runtime again. Its first frame is 0.5 s, which gives 5
            // and shows that no state of the old step carried over.
            UIAnimationHandle fresh = UIValueTo(0, 10, 1, after.Receiver());
            Tick(0.5f);
            EXPECT_EQ(after.values, (std::vector<float>{5.f}));
            // Leaves no tween behind for the next pass, whose runtime is this new one.
            fresh.Kill();
        }
}

TEST_F(UIAnimationManagerTest, PausingEverythingSwitchesTheStepOff) {
    UIAnimationHandle a = UIValueTo(0, 1, 1, [](float) {});
    UIAnimationHandle b = UIValueTo(0, 1, 1, [](float) {});
    EXPECT_TRUE(Manager().Enabled());
    a.Pause();
    // The second Pause must not lower the running count again, or it would fall below zero and the
    // step would not switch on and off at the right moments.
    b.Pause().Pause();
    EXPECT_EQ(Manager().RunningCount(), 0);
    EXPECT_FALSE(Manager().Enabled());
    EXPECT_TRUE(a.IsActive());
    a.Play();
    EXPECT_TRUE(Manager().Enabled());
    EXPECT_EQ(Manager().RunningCount(), 1);
    // Three frames of 0.5 s outlast the 1 s tween. The paused one stays active but does not keep
    // the step enabled.
    Step(3, 0.5);  // frames drive it now
    EXPECT_FALSE(a.IsActive());
    EXPECT_TRUE(b.IsActive());
    EXPECT_FALSE(Manager().Enabled());
}

TEST_F(UIAnimationManagerTest, ByTargetOperations) {
    engine::Node* parent = MakeNode("parent");
    engine::Node* child = MakeNode("child", parent);
    engine::Node* grandchild = MakeNode("grandchild", child);
    engine::Node* elsewhere = MakeNode("elsewhere");
    auto* owner = child->AddComponent<Owner>();

    UIAnimationHandle onParent = UIScaleTo(parent, 2.f, 1);
    UIAnimationHandle onChild = UIScaleTo(child, 2.f, 1);
    UIAnimationHandle onGrandchild = UIScaleTo(grandchild, 2.f, 1);
    // Its target is outside the child's branch, so only the owner set on the next line can link it
    // to child.
    UIAnimationHandle ownedByChild = UIScaleTo(elsewhere, 2.f, 1);
    UIAnimationManager::SetOwner(ownedByChild.id, owner);
    auto seq = UISequence::Create();
    seq->Append(UIScaleTo(child, 3.f, 1)).Play();

    // A node ends tweens whose owner component sits on it, though they animate another node.
    UIAnimationManager::Kill(child);
    EXPECT_FALSE(onChild.IsActive());
    EXPECT_FALSE(ownedByChild.IsActive());
    EXPECT_TRUE(onGrandchild.IsActive());
    EXPECT_TRUE(seq->IsKilled());

    UIAnimationHandle again = UIScaleTo(child, 2.f, 1);
    // This variant includes the descendants and leaves the parent's tween alone.
    UIAnimationManager::KillHierarchy(child);
    EXPECT_FALSE(again.IsActive());
    EXPECT_FALSE(onGrandchild.IsActive());
    EXPECT_TRUE(onParent.IsActive());

    // A component matches the tweens it animates or owns.
    auto* group = MakeUI<engine::CanvasGroup>("group");
    auto* image = MakeUI<engine::Image>("image");
    UIAnimationHandle fade = UIFadeTo(group, 0, 1);
    UIAnimationHandle fill = UIFillTo(image, 0.2f, 1);
    // This tween has no target object, only image as its owner.
    UIAnimationHandle owned = UIValueTo(0, 1, 1, [](float) {}, image);
    int completions = 0;
    fill.OnComplete([&] { ++completions; });
    // Completes the fill that animates the image and the value tween it owns. The fade belongs to
    // another object and keeps running.
    UIAnimationManager::Complete(image);
    EXPECT_FLOAT_EQ(image->FillAmount(), 0.2f);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(owned.IsActive());
    EXPECT_TRUE(fade.IsActive());
    // Passed as a plain Object, the node must still be recognised, so that the fade on its
    // component is found.
    UIAnimationManager::Kill(static_cast<engine::Object*>(group->GetNode()));
    EXPECT_FALSE(fade.IsActive());
    EXPECT_EQ(group->Alpha(), 1.f);

    // The casts pick the overload. A null target must match nothing, in particular not the tweens
    // that have no target or owner.
    UIAnimationManager::Kill(static_cast<engine::Node*>(nullptr));
    UIAnimationManager::KillHierarchy(nullptr);
    EXPECT_TRUE(onParent.IsActive());
}

TEST_F(UIAnimationManagerTest, DelayCallOwnerAndUnscaledTime) {
    engine::Node* holder = MakeNode();
    auto* owner = holder->AddComponent<Owner>();
    int calls = 0;
    UIAnimationManager::DelayCall(1, [&] { ++calls; }, owner);
    UIAnimationManager::DelayCall(1, [&] { ++calls; });
    // A negative delay and an empty callback are both accepted.
    UIAnimationManager::DelayCall(-1, nullptr);
    Step(1, 0.5);
    // Destroyed at 0.5 s, halfway through the delay. The owned call goes with its owner, so only
    // the other one is counted.
    engine::DestroyImmediate(holder);
    Step(2, 0.5);
    EXPECT_EQ(calls, 1);

    float seen = 0;
    UIAnimationHandle timeline = UIAnimationManager::CustomTimeline(nullptr, [&](float e) {
        seen = e;
        // Returning true keeps the timeline running after each step.
        return true;
    });
    test::ValueLog scaled;
    UIValueTo(0, 1, 1, scaled.Receiver());
    engine::Time::SetTimeScale(0);
    // Four frames of 0.25 s give the timeline 1 s of unscaled time. The scaled tween is stepped as
    // well but gets no time, so its last value stays 0.
    Step(4, 0.25);
    EXPECT_FLOAT_EQ(seen, 1.f);
    EXPECT_TRUE(timeline.IsActive());
    ASSERT_FALSE(scaled.values.empty());
    EXPECT_EQ(scaled.values.back(), 0.f);
    engine::Time::SetTimeScale(1);
}

TEST_F(UIAnimationManagerTest, PrewarmAndTrim) {
    UIAnimationManager::Prewarm(200);
    // Filling the pool creates records without starting them, so the step stays disabled.
    EXPECT_EQ(Manager().PoolCount(), 200);
    EXPECT_FALSE(Manager().Enabled());
    // Negative amounts count as nothing to do and do not shrink the pool.
    UIAnimationManager::Prewarm(-5, -1);
    EXPECT_EQ(Manager().PoolCount(), 200);
    // The argument is the number of records to keep, and leaving it out keeps none.
    UIAnimationManager::TrimPool(10);
    EXPECT_EQ(Manager().PoolCount(), 10);
    UIAnimationManager::TrimPool();
    EXPECT_EQ(Manager().PoolCount(), 0);
}

TEST_F(UIAnimationManagerTest, ThrowingCallbackIsLoggedAndDropped) {
    engine::LogCapture capture;
    test::ValueLog healthy;
    // Both healthy tweens write to one log and surround the throwing one in the walk. Two values
    // after one frame show that neither was skipped.
    UIValueTo(0, 1, 1, healthy.Receiver());
    UIAnimationHandle bad = UIValueTo(0, 1, 1, [](float) { throw std::runtime_error("receiver broke"); });
    UIValueTo(0, 1, 1, healthy.Receiver());
    Tick(0.5f);
    EXPECT_FALSE(bad.IsActive());
    EXPECT_EQ(healthy.values.size(), 2u);
    EXPECT_TRUE(capture.Contains(engine::LogLevel::Exception, "receiver broke"));
    EXPECT_EQ(Manager().ActiveCount(), 2);
}

TEST_F(UIAnimationManagerTest, NothingIsCreatedAfterTheQuitNotice) {
    engine::Node* node = MakeNode();
    UIAnimationHandle h = UIScaleTo(node, 2.f, 1);
    engine::Player::Quit();
    // A frame has to pass so that the quit notice reaches the runtime before its object is
    // destroyed.
    Step();
    engine::DestroyImmediate(UIAnimationManager::Instance()->GetNode());
    // Before the notice this call would have built a new runtime. During shutdown it returns null,
    // and a start gives a handle with id 0.
    EXPECT_EQ(UIAnimationManager::Instance(), nullptr);
    EXPECT_EQ(UIScaleTo(node, 3.f, 1).id, 0);
    EXPECT_EQ(UIAnimationManager::Rent(), nullptr);
    EXPECT_FALSE(h.IsActive());
    // These calls all come with no runtime present. They have to return quietly, and the final
    // check shows that none of them brought one back.
    h.Kill();
    h.Complete();
    UIAnimationManager::Kill(node);
    UIAnimationManager::Prewarm(10);
    UISequence::Create()->Append(h).Play().Complete();
    EXPECT_EQ(UIAnimationManager::Instance(), nullptr);
}
