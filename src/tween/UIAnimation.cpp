/*
 * Advances a tween record by one frame and writes the resulting value to its target. Tick settles
 * kills, requested completion, a lost target, pause and delay in that order, then passes the
 * remaining time to the timeline, zero-duration, in-loop or loop-boundary step. The value steps
 * meet in WriteValue, which picks the property by Type. Callbacks may kill, pause, complete or
 * change the record while it steps, so its flags are read again before a step goes on, and the
 * cached stepObject is dropped around them.
 */
#include "src/tween/UIAnimation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "engine/core/Mathf.h"
#include "src/tween/TimeValues.h"
#include "src/tween/UIEaseCurves.h"

namespace zorvan {

using engine::Mathf::PI;
using engine::Vector3;

namespace {

// Also the elapsed time a timeline callback receives when its tween is completed early.
constexpr float Infinity = std::numeric_limits<float>::infinity();
constexpr int32_t IntMax = std::numeric_limits<int32_t>::max();

// The sum is made in 64 bits, so it cannot overflow before the cap: IntMax plus 1 stays IntMax.
// Only the upper end is capped, because callers add loop counts of 1 or more.
int32_t SaturatingAdd(int32_t a, int64_t b) {
    int64_t s = static_cast<int64_t>(a) + b;
    return s >= IntMax ? IntMax : static_cast<int32_t>(s);
}

Vector3 Lerp(Vector3 a, Vector3 b, float t) { return Vector3::LerpUnclamped(a, b, t); }
float Lerp(float a, float b, float t) { return a + (b - a) * t; }

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(engine::Color c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

// Keeps a callback alive while it runs, even if it replaces its own slot or the record is
// reset meanwhile; puts it back unless the slot was changed.
template <typename Fn>
struct Running {
    Fn& slot;
    const uint32_t& epoch;
    uint32_t before;
    Fn fn;
    // Moving from a std::function leaves it in an unspecified state, so the slot is emptied
    // explicitly; the destructor's test for an empty slot relies on that.
    Running(Fn& s, const uint32_t& e) : slot(s), epoch(e), before(e), fn(std::move(s)) { slot = nullptr; }
    ~Running() {
        // Both tests are needed: the epoch catches a setter that stored an empty callback and a
        // reset record, the slot test catches a direct assignment.
        if (epoch == before && !slot) slot = std::move(fn);
    }
};

}  // namespace

// Mixes the bits so that neighbouring inputs give unrelated results, then keeps 24 bits, which a
// float holds exactly. The largest value, 16777215, divided by 8388607.5 gives 2 and so maps to 1;
// zero maps to -1.
float UIAnimation::HashSigned(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    uint32_t v = (x & 0xFFFFFFU) ^ (x >> 16);
    return static_cast<float>(v) / 8388607.5f - 1.f;
}

void UIAnimation::ResetForRent() {
    // Carried across the rebuild and raised by one. Starting again at 0 could equal the number a
    // running callback's guard remembers, and the old callback would land in the new tween.
    const uint32_t epoch = callbackEpoch + 1;
    // Rebuilt in place: assigning a fresh record would build a temporary and move every
    // callback slot, which churn pays for every tween.
    std::destroy_at(this);
    std::construct_at(this);
    callbackEpoch = epoch;
}

void UIAnimation::RestartForLoop(bool reverse) {
    Elapsed = 0;
    CompletedLoops = 0;
    Paused = Killed = CompleteRequested = Completing = false;
    Reverse = reverse;
    DelayRemaining = Delay;
    // Keeps the start callback from firing again on each loop of the sequence, though the delay is
    // counted down anew.
    StartCallbackInvoked = true;
}

float UIAnimation::EstimatedTotalDuration() const {
    if (Loops < 0) return Infinity;
    double total = static_cast<double>(Loops == 0 ? 1 : Loops) * Duration + Delay;
    return total >= TimeValues::FloatMax ? TimeValues::FloatMax : static_cast<float>(total);
}

bool UIAnimation::HasFiniteParameters() const {
    if (!Finite(FromVector) || !Finite(ToVector) || !Finite(ExtraVector) || !Finite(FromColor) || !Finite(ToColor))
        return false;
    for (float f : {FromFloat, ToFloat, Duration, DurationInverse, Delay, DelayRemaining, ExtraFloat, TimeScale})
        if (!std::isfinite(f)) return false;
    if (PathPoints)
        for (const Vector3& p : *PathPoints)
            if (!Finite(p)) return false;
    return true;
}

// Picks the one object whose loss ends the tween, so that a step checks a single reference. It
// reads Type, the targets and Owner, so it has to run again after any of them changes.
void UIAnimation::ResolveValidityTarget() {
    CheckValidityTarget = true;
    switch (Type) {
        case UIAnimationType::Fade:
            // The group wins over the graphic, in the same order as WriteValue tries them.
            if (auto* group = CanvasGroupTarget.Get()) ValidityTarget.Reset(group);
            else ValidityTarget.Reset(GraphicTarget.Get());
            break;
        case UIAnimationType::FillAmount: ValidityTarget.Reset(ImageTarget.Get()); break;
        case UIAnimationType::Color: ValidityTarget.Reset(GraphicTarget.Get()); break;
        case UIAnimationType::Float:
        case UIAnimationType::Delay:
        case UIAnimationType::CustomTimeline:
            // An owner that was set is checked even if it is already gone.
            ValidityTarget = Owner;
            CheckValidityTarget = Owner.Id() != engine::ObjectId{};
            break;
        default:
            // A value outside the enum has no target to check, and WriteValue writes nothing for
            // it.
            if (static_cast<int32_t>(Type) > static_cast<int32_t>(UIAnimationType::CustomTimeline) ||
                static_cast<int32_t>(Type) < 0) {
                ValidityTarget = nullptr;
                CheckValidityTarget = false;
            } else {
                ValidityTarget.Reset(Target.Get());  // a target already gone stays invalid
            }
            break;
    }
}

bool UIAnimation::IsTargetValid() const {
    engine::Object* found;
    return FindTarget(found);
}

// A true result with a null object means there is nothing to check, so callers must test the
// result and not the pointer. A timeline or receiver tween without its callback counts as invalid.
bool UIAnimation::FindTarget(engine::Object*& found) const {
    found = nullptr;
    if (Type == UIAnimationType::CustomTimeline && !CustomTimelineCallback) return false;
    if (Type == UIAnimationType::Float && Sink == UIValueSink::Receiver && !FloatCallback) return false;
    if (!CheckValidityTarget) return true;
    found = ValidityTarget.Get();
    return found != nullptr;
}

void UIAnimation::SetStartCallback(std::function<void()> cb) {
    ++callbackEpoch;
    StartCallback = std::move(cb);
}

void UIAnimation::SetCompleteCallback(std::function<void()> cb) {
    ++callbackEpoch;
    CompleteCallback = std::move(cb);
}

void UIAnimation::SetUpdateCallback(std::function<void()> cb) {
    ++callbackEpoch;
    UpdateCallback = std::move(cb);
}

engine::Object* UIAnimation::LiveValidityTarget() const { return stepObject ? stepObject : ValidityTarget.Get(); }

// Equal ids mean that ref names the very object the check found, so the cast only returns to the
// type ref already has.
template <typename T>
T* UIAnimation::Live(const engine::Ref<T>& ref) const {
    // The object this step's validity check found, without a second lookup.
    if (stepObject && ref.Id() == ValidityTarget.Id()) return static_cast<T*>(stepObject);
    return ref.Get();
}

// The callback is moved out of its slot for the call, so replacing the slot cannot destroy the
// code that is running. A nested Run of the same slot finds it empty and does nothing.
void UIAnimation::RunSet(std::function<void()>& slot) {
    Running<std::function<void()>> running(slot, callbackEpoch);
    running.fn();
}

// Value receivers and timeline steps have no setter and a record is never recycled while it
// steps, so they are called in place: this is the per-frame path of most UI tweens.
bool UIAnimation::RunTimeline(float elapsed) {
    stepObject = nullptr;
    return CustomTimelineCallback && CustomTimelineCallback(elapsed);
}

void UIAnimation::RunStartCallback() {
    if (StartCallbackInvoked) return;
    // Set before the call, so a callback that steps back into this record does not start it twice.
    StartCallbackInvoked = true;
    Run(StartCallback);
}

// raw is the time progress of the loop, d the same after Reverse, and e is d after easing. Most
// kinds follow e; the jump arc and the path follow d; punch and shake follow raw, so they die down
// towards the end of a reversed loop too.
void UIAnimation::WriteValue(float raw, float d, float e) {
    switch (Type) {
        case UIAnimationType::Move:
            if (auto* n = Live(Target)) n->SetPosition(Lerp(FromVector, ToVector, e));
            return;
        case UIAnimationType::LocalMove:
            if (auto* n = Live(Target)) n->SetLocalPosition(Lerp(FromVector, ToVector, e));
            return;
        case UIAnimationType::Scale:
            if (auto* n = Live(Target)) n->SetLocalScale(Lerp(FromVector, ToVector, e));
            return;
        case UIAnimationType::Rotate:
            if (auto* n = Live(Target)) n->SetLocalEulerAngles(Lerp(FromVector, ToVector, e));
            return;
        case UIAnimationType::WorldRotate:
            if (auto* n = Live(Target)) n->SetEulerAngles(Lerp(FromVector, ToVector, e));
            return;
        case UIAnimationType::Fade:
            if (auto* g = Live(CanvasGroupTarget)) g->SetAlpha(Lerp(FromFloat, ToFloat, e));
            else if (auto* gr = Live(GraphicTarget)) gr->SetColor(Color::LerpUnclamped(FromColor, ToColor, e));
            stepObject = nullptr;  // a graphic's dirty notices run other code
            return;
        case UIAnimationType::FillAmount:
            if (auto* img = Live(ImageTarget)) img->SetFillAmount(Lerp(FromFloat, ToFloat, e));
            stepObject = nullptr;
            return;
        case UIAnimationType::Float:
            if (Sink == UIValueSink::AnchoredPosition) {
                if (auto* rt = Live(RectTarget)) {
                    const engine::Vector2 from(FromVector), to(ToVector);
                    rt->SetAnchoredPosition(from + (to - from) * Lerp(FromFloat, ToFloat, e));
                }
            } else if (FloatCallback) {
                FloatCallback(Lerp(FromFloat, ToFloat, e));
                stepObject = nullptr;  // the receiver may have destroyed it
            }
            return;
        case UIAnimationType::Color:
            if (auto* g = Live(GraphicTarget)) g->SetColor(Color::LerpUnclamped(FromColor, ToColor, e));
            stepObject = nullptr;
            return;
        case UIAnimationType::Jump:
        case UIAnimationType::LocalJump: {
            auto* n = Live(Target);
            if (!n) return;
            Vector3 p = Lerp(FromVector, ToVector, e);
            // Each jump is one hump of the sine: with a count of 2 the peaks lie at d 0.25 and
            // 0.75, and the node is back on the straight line at 0, 0.5 and 1. Counts below 1 are
            // taken as 1.
            p.y += std::fabs(std::sin(d * PI * std::max(ExtraVector.x, 1.f))) * ExtraFloat;
            if (Type == UIAnimationType::Jump) n->SetPosition(p);
            else n->SetLocalPosition(p);
            return;
        }
        // Swings around FromVector with a shrinking amplitude. A Vibrato of 20 makes 20 half
        // waves, and the scale is back at FromVector when raw reaches 1.
        case UIAnimationType::PunchScale:
            if (auto* n = Live(Target))
                n->SetLocalScale(FromVector +
                                 ExtraVector * ((1.f - raw) * std::sin(raw * PI * static_cast<float>(std::max(Vibrato, 1)))));
            return;
        case UIAnimationType::Shake:
        case UIAnimationType::ShakeRotation: {
            auto* n = Live(Target);
            if (!n) return;
            // The offset changes in steps, not every frame: Vibrato 20 at raw 0.52 gives 10.4, so
            // step 10. The same seed and step always give the same noise, while the fade shrinks
            // it to zero at raw 1.
            auto s = static_cast<uint32_t>(static_cast<int32_t>(std::floor(static_cast<float>(std::max(Vibrato, 1)) * raw)));
            float fade = ExtraFloat * (1.f - raw);
            if (Type == UIAnimationType::Shake) {
                // Each step takes its own pair of inputs, 1 and 2 for step 0, 3 and 4 for step 1,
                // so the axes do not move together.
                float hx = HashSigned(ShakeSeed + 2u * s + 1u), hy = HashSigned(ShakeSeed + 2u * s + 2u);
                n->SetLocalPosition(FromVector + Vector3{hx, hy, 0} * fade);
            } else {
                n->SetLocalEulerAngles(FromVector + Vector3{0, 0, HashSigned(ShakeSeed + s) * fade});
            }
            return;
        }
        case UIAnimationType::Path: {
            auto* n = Live(Target);
            if (!n || !PathPoints || PathPoints->empty()) return;
            const auto& pts = *PathPoints;
            if (pts.size() == 1) {
                n->SetPosition(pts[0]);
                return;
            }
            const auto count = static_cast<int64_t>(pts.size());
            // Spreads d evenly over the segments, whatever their length. With 4 points, d 0.5
            // gives p 1.5: segment 1, halfway. At d 1, p is 3 and the index is held at 2 with f 1,
            // which lands on the last point without reading past it.
            float p = static_cast<float>(count - 1) * d;
            int64_t i = std::min(static_cast<int64_t>(std::floor(p)), count - 2);
            i = std::max<int64_t>(i, 0);
            float f = engine::Mathf::Clamp(p - static_cast<float>(i), 0.f, 1.f);
            n->SetPosition(Lerp(pts[static_cast<size_t>(i)], pts[static_cast<size_t>(i + 1)], f));
            return;
        }
        case UIAnimationType::LocalMoveX:
        case UIAnimationType::LocalMoveY:
        case UIAnimationType::LocalMoveZ: {
            auto* n = Live(Target);
            if (!n) return;
            // Starts from the current position, so tweens on the other axes of the same node keep
            // their effect.
            Vector3 p = n->LocalPosition();
            // The three axis kinds must stay consecutive in the enum: their distance from
            // LocalMoveX is the vector index, 0 to 2.
            p[static_cast<int>(Type) - static_cast<int>(UIAnimationType::LocalMoveX)] = Lerp(FromFloat, ToFloat, e);
            n->SetLocalPosition(p);
            return;
        }
        case UIAnimationType::Delay:
        case UIAnimationType::CustomTimeline: return;
    }
}

void UIAnimation::ApplyProgress(float raw, bool invokeUpdate) {
    float d = Reverse ? 1.f - raw : raw;
    WriteValue(raw, d, UIEaseUtility::detail::EvaluateCurve(Ease, d));
    if (invokeUpdate) Run(UpdateCallback);
}

// Takes the direction from the caller, since Reverse may already have been turned for the next
// loop when the end of the last one is written.
void UIAnimation::WriteBoundary(float raw, float d) {
    WriteValue(raw, d, UIEaseUtility::detail::EvaluateCurve(Ease, d));
}

// A yoyo run with an even number of loops ends where it began: 2 loops give d 0, 3 give 1. An
// endless run has no last loop, so it goes to the end of its current direction.
void UIAnimation::ApplyFinalValue() {
    float d;
    if (Loops < 0) d = Reverse ? 0.f : 1.f;
    else d = (Loops % 2 == 1 || LoopType == UILoopType::Restart) ? 1.f : 0.f;
    WriteBoundary(1.f, d);
}

bool UIAnimation::ConsumeCompleteRequest() {
    if (!CompleteRequested) return false;
    CompleteRequested = false;
    if (IsTargetValid()) ApplyFinalValue();
    // The final write may run a receiver that kills the tween, and a killed tween gets no complete
    // callback.
    if (!Killed) Run(CompleteCallback);
    return true;
}

bool UIAnimation::Tick(float deltaTime) {
    if (Killed) return false;
    // Comes before the pause test, so a paused tween can be completed. Any delay left is skipped,
    // and a start callback that has not run yet still runs before the final value. With the target
    // gone only the complete callback runs.
    if (CompleteRequested) {
        DelayRemaining = 0;
        if (IsTargetValid()) {
            RunStartCallback();
            if (Killed) return false;
            if (Type == UIAnimationType::CustomTimeline) RunTimeline(Infinity);
            else ApplyFinalValue();
        }
        if (Killed) return false;
        Run(CompleteCallback);
        return false;
    }
    engine::Object* found;
    // A lost target ends the tween without its complete callback, even while paused.
    if (!FindTarget(found)) return false;
    if (Paused) return true;
    // Clears the cached object on every way out, so the raw pointer cannot outlive the step whose
    // check found it.
    struct StepScope {
        UIAnimation& a;
        ~StepScope() { a.stepObject = nullptr; }
    } scope{*this};
    stepObject = found;

    float dt = TimeValues::Normalize(deltaTime);
    if (TimeScale != 1.f) {
        dt *= TimeScale;
        if (std::isinf(dt)) dt = TimeValues::FloatMax;
    }
    if (DelayRemaining > 0.f) {
        DelayRemaining -= dt;
        if (DelayRemaining > 0.f) return true;
        // The part of the frame beyond the delay goes to the tween: 0.1 of delay left and a dt of
        // 0.25 leave 0.15.
        dt = -DelayRemaining;
        DelayRemaining = 0;
    }
    RunStartCallback();
    if (Killed) return false;
    // The start callback may have paused the tween; the rest of this frame's time is then dropped.
    if (Paused) return true;

    // Tested before Duration, because a timeline ends when its callback returns false and not by
    // its duration.
    if (Type == UIAnimationType::CustomTimeline) return CustomTimelineStep(dt);
    if (Duration <= 0.f) return ZeroDurationStep();

    Elapsed = TimeValues::SafeAdd(Elapsed, dt);
    if (Elapsed < Duration) {
        ApplyProgress(engine::Mathf::Clamp(Elapsed * DurationInverse, 0.f, 1.f), true);
        return FinishValueStep();
    }
    return LoopBoundaryStep();
}

bool UIAnimation::CustomTimelineStep(float dt) {
    Elapsed = TimeValues::SafeAdd(Elapsed, dt);
    bool keep = RunTimeline(Elapsed);
    if (Killed) return false;
    // A completion requested from inside the timeline callback is met here by one more call with
    // infinite time. The update callback can request one as well, hence the second test below.
    if (CompleteRequested) {
        CompleteRequested = false;
        keep = false;
        if (IsTargetValid()) RunTimeline(Infinity);
    }
    Run(UpdateCallback);
    if (Killed) return false;
    if (CompleteRequested) {
        CompleteRequested = false;
        if (IsTargetValid()) RunTimeline(Infinity);
    } else if (keep) {
        return true;
    }
    Run(CompleteCallback);
    return false;
}

// Every step counts as one whole loop whatever the frame time, so an endless tween passes through
// one loop per frame and does not spin inside a single step.
bool UIAnimation::ZeroDurationStep() {
    WriteBoundary(1.f, Reverse ? 0.f : 1.f);
    Run(UpdateCallback);
    if (Killed || ConsumeCompleteRequest()) return false;
    CompletedLoops = SaturatingAdd(CompletedLoops, 1);
    if (Loops >= 0 && CompletedLoops >= Loops) {
        Run(CompleteCallback);
        return false;
    }
    float d;
    if (LoopType == UILoopType::Yoyo) {
        // The next yoyo loop begins where this one ended, so the value is taken before Reverse
        // turns.
        d = Reverse ? 0.f : 1.f;
        Reverse = !Reverse;
    } else {
        Reverse = false;
        d = 0.f;
    }
    WriteBoundary(0.f, d);
    return !Killed;
}

// A long frame can cross several loops at once. With Duration 0.5 and Elapsed 1.75, n is 3 and
// 0.25 is left for the next loop.
bool UIAnimation::LoopBoundaryStep() {
    const double n = std::floor(static_cast<double>(Elapsed) / static_cast<double>(Duration));
    if (Loops >= 0) {
        // Held at 1 or more, so a Loops of 0 ends at its first boundary.
        const int32_t left = std::max(Loops - CompletedLoops, 1);
        if (n >= left) {
            float d;
            if (left == 1) d = Reverse ? 0.f : 1.f;
            else if (LoopType == UILoopType::Yoyo) d = (left % 2 == 1) == !Reverse ? 1.f : 0.f;
            else d = 1.f;
            WriteBoundary(1.f, d);
            CompletedLoops = Loops;
            Elapsed = Duration;
            Run(UpdateCallback);
            if (Killed) return false;
            // The tween is completing anyway, so a request made by the update callback is dropped
            // and the complete callback runs once.
            CompleteRequested = false;
            Run(CompleteCallback);
            return false;
        }
    }

    constexpr double Exact = 9007199254740992.0;  // 2^53: beyond it loop counts are not exact
    // Written as a negation so that NaN is caught too, before the cast to an integer below.
    if (!(n <= Exact)) {
        if (LoopType == UILoopType::Yoyo && std::isfinite(n) && std::fmod(n, 2.0) >= 1.0) Reverse = !Reverse;
        Elapsed = 0;
        CompletedLoops = IntMax;
        if (LoopType == UILoopType::Restart) Reverse = false;
        WriteBoundary(0.f, Reverse ? 1.f : 0.f);
        return !Killed;
    }

    const auto k = static_cast<int64_t>(n);
    // The direction of the last loop that finished, k - 1 turns from now, whereas Reverse below
    // becomes that of the loop now starting, k turns away. For a yoyo with k 2 going forward, the
    // finished loop ran in reverse and the new one runs forward.
    bool endedReverse;
    if (k - 1 <= 0) endedReverse = Reverse;
    else if (LoopType == UILoopType::Restart) endedReverse = false;
    else endedReverse = ((k - 1) % 2 == 0) ? Reverse : !Reverse;

    if (LoopType == UILoopType::Restart) Reverse = false;
    else if (k % 2 == 1) Reverse = !Reverse;
    CompletedLoops = SaturatingAdd(CompletedLoops, k);

    const double leftover = static_cast<double>(Elapsed) - static_cast<double>(Duration * static_cast<float>(k));
    if (leftover > 0) {
        // In the example above 0.25 remains, which is progress 0.5. The boundary values are
        // skipped, as the tween is already inside the next loop.
        Elapsed = std::min(static_cast<float>(leftover), Duration);
        ApplyProgress(engine::Mathf::Clamp(DurationInverse * Elapsed, 0.f, 1.f), true);
        return FinishValueStep();
    }
    // Landing exactly on a boundary shows the update callback the end value first; the start of
    // the next loop is written only if the tween goes on.
    WriteBoundary(1.f, endedReverse ? 0.f : 1.f);
    Run(UpdateCallback);
    if (Killed || ConsumeCompleteRequest()) return false;
    Elapsed = 0;
    WriteBoundary(0.f, Reverse ? 1.f : 0.f);
    // A completion requested during this last write waits for the next Tick, which handles it
    // before anything but a kill.
    return !Killed;
}

}  // namespace zorvan
