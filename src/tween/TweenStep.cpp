/*
 * Condenses a UIAnimation record into a TweenStep, a small entry with only the clock, flags and
 * start and delta values. For first turns away records whose state an entry does not carry, then
 * KindOf decides which property is stepped or answers Slow. In either case of refusal the caller
 * gets a default TweenStep. RememberLayout separately stores the anchor reference an anchored move
 * needs, together with the layout epoch it was read in.
 */
#include "src/tween/TweenStep.h"

#include <cmath>

namespace zorvan {
namespace {

using StepKind = TweenStepKind;

// Progress from exactly +0 to 1, as anchored moves are made.
bool UnitProgress(const UIAnimation& a) {
    // The signbit test is needed because -0 == 0 holds. An anchored entry stores only its vectors
    // and not FromFloat or ToFloat, so any other progress range would be lost.
    return a.FromFloat == 0.f && !std::signbit(a.FromFloat) && a.ToFloat == 1.f;
}

// The kind the entry can step, given which object the record's validity check watches: the
// entry tests only one object, so the written one must be that one.
StepKind KindOf(const UIAnimation& a) {
    const engine::ObjectId watched = a.ValidityTarget.Id();
    switch (a.Type) {
        case UIAnimationType::Move:
        case UIAnimationType::LocalMove:
        case UIAnimationType::Scale:
        case UIAnimationType::Rotate:
        case UIAnimationType::WorldRotate:
            if (a.Target.Id() != watched) return StepKind::Slow;
            // Works only while the type values count from 0 in the same order as the kinds from
            // StepKind::Move on; reordering either enum breaks the mapping.
            return static_cast<StepKind>(static_cast<int>(StepKind::Move) + static_cast<int>(a.Type));
        case UIAnimationType::Fade:
            if (a.CanvasGroupTarget.Id() == watched) return StepKind::GroupAlpha;
            // The graphic counts only when no group is set. Such a fade is stepped as a whole
            // colour, from FromColor to ToColor.
            if (a.CanvasGroupTarget.Id() == engine::ObjectId{} && a.GraphicTarget.Id() == watched)
                return StepKind::GraphicColor;
            return StepKind::Slow;
        case UIAnimationType::Color: return a.GraphicTarget.Id() == watched ? StepKind::GraphicColor : StepKind::Slow;
        case UIAnimationType::FillAmount: return a.ImageTarget.Id() == watched ? StepKind::FillAmount : StepKind::Slow;
        case UIAnimationType::Float:
            if (a.Sink == UIValueSink::AnchoredPosition)
                return a.RectTarget.Id() == watched && UnitProgress(a) && a.TimeScale == 1.f ? StepKind::AnchoredPosition
                                                                                               : StepKind::Slow;
            return a.FloatCallback ? StepKind::Receiver : StepKind::Slow;
        default: return StepKind::Slow;
    }
}

}  // namespace

void TweenStep::RememberLayout(const engine::RectTransform& rect) {
    engine::Vector2 reference;
    if (!rect.RememberedAnchorReference(reference)) {
        // 0 marks that no layout is held, the same value For gives a new anchored entry.
        LayoutEpoch = 0;
        return;
    }
    Anchored.reference[0] = reference.x, Anchored.reference[1] = reference.y;
    Anchored.node = rect.GetNode();
    LayoutEpoch = engine::RectTransform::LayoutEpoch();
}

TweenStep TweenStep::For(const UIAnimation& a) {
    TweenStep s;
    const auto ease = static_cast<int32_t>(a.Ease);
    // Killed, completing, not yet started or update-callback records are refused. Writing the
    // duration test as a negation refuses NaN as well as 0, and the ease must fit the uint8_t it
    // is stored in.
    if (a.Killed || a.CompleteRequested || a.Completing || !a.StartCallbackInvoked || a.UpdateCallback ||
        !(a.Duration > 0.f) || ease < 0 || ease > 255)
        return s;
    // A target check that is off only happens for receivers without an owner.
    if (!a.CheckValidityTarget && !(a.Type == UIAnimationType::Float && a.Sink == UIValueSink::Receiver)) return s;
    const StepKind kind = KindOf(a);
    if (kind == StepKind::Slow) return s;

    s.Elapsed = a.Elapsed;
    s.DelayRemaining = a.DelayRemaining;
    s.Duration = a.Duration;
    s.DurationInverse = a.DurationInverse;
    s.TimeScale = a.TimeScale;
    // KindOf has matched this id to the object being written, so one lookup serves both check and
    // write.
    s.Target = a.ValidityTarget.Id();
    s.Ease = static_cast<uint8_t>(ease);
    // Plain sums up two other fields, not paused and a time scale of 1, so it must be updated
    // whenever either changes.
    s.Flags = static_cast<uint8_t>((a.Reverse ? Reverse : 0) | (a.Paused ? Paused : 0) |
                                   (a.UseUnscaledTime ? Unscaled : 0) | (a.CheckValidityTarget ? CheckTarget : 0) |
                                   (!a.Paused && a.TimeScale == 1.f ? Plain : 0));
    float* v = s.Values;
    switch (kind) {
        case StepKind::GraphicColor: {
            const engine::Color delta = a.ToColor - a.FromColor;
            v[0] = a.FromColor.r, v[1] = a.FromColor.g, v[2] = a.FromColor.b, v[3] = a.FromColor.a;
            v[4] = delta.r, v[5] = delta.g, v[6] = delta.b, v[7] = delta.a;
            break;
        }
        case StepKind::GroupAlpha:
        case StepKind::FillAmount:
        case StepKind::Receiver:
            // Start and difference, not start and end: 0.2 to 0.8 is kept as 0.2 and 0.6, which
            // puts the halfway point at 0.5.
            v[0] = a.FromFloat, v[1] = a.ToFloat - a.FromFloat;
            break;
        case StepKind::AnchoredPosition: {
            const engine::Vector3 delta = a.ToVector - a.FromVector;
            AnchoredMove& m = s.Anchored;
            m.from[0] = a.FromVector.x, m.from[1] = a.FromVector.y, m.delta[0] = delta.x, m.delta[1] = delta.y;
            s.LayoutEpoch = 0;  // the first step looks the layout up
            break;
        }
        // Slow has already returned, so only the move, scale and rotation kinds arrive here, with
        // all three components.
        default: {
            const engine::Vector3 delta = a.ToVector - a.FromVector;
            v[0] = a.FromVector.x, v[1] = a.FromVector.y, v[2] = a.FromVector.z;
            v[3] = delta.x, v[4] = delta.y, v[5] = delta.z;
            break;
        }
    }
    // Set last, once the values that belong to the kind are filled in.
    s.Kind = kind;
    return s;
}

}  // namespace zorvan
