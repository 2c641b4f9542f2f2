#include "src/tween/TweenStep.h"

namespace zorvan {
namespace {

using StepKind = TweenStepKind;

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
            return static_cast<StepKind>(static_cast<int>(StepKind::Move) + static_cast<int>(a.Type));
        case UIAnimationType::Fade:
            if (a.CanvasGroupTarget.Id() == watched) return StepKind::GroupAlpha;
            if (a.CanvasGroupTarget.Id() == engine::ObjectId{} && a.GraphicTarget.Id() == watched)
                return StepKind::GraphicColor;
            return StepKind::Slow;
        case UIAnimationType::Color: return a.GraphicTarget.Id() == watched ? StepKind::GraphicColor : StepKind::Slow;
        case UIAnimationType::FillAmount: return a.ImageTarget.Id() == watched ? StepKind::FillAmount : StepKind::Slow;
        case UIAnimationType::Float:
            if (a.Sink == UIValueSink::AnchoredPosition)
                return a.RectTarget.Id() == watched ? StepKind::AnchoredPosition : StepKind::Slow;
            return a.FloatCallback ? StepKind::Receiver : StepKind::Slow;
        default: return StepKind::Slow;
    }
}

}  // namespace

TweenStep TweenStep::For(const UIAnimation& a) {
    TweenStep s;
    const auto ease = static_cast<int32_t>(a.Ease);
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
    s.Target = a.ValidityTarget.Id();
    s.Ease = static_cast<uint8_t>(ease);
    s.Flags = static_cast<uint8_t>((a.Reverse ? Reverse : 0) | (a.Paused ? Paused : 0) |
                                   (a.UseUnscaledTime ? Unscaled : 0) | (a.CheckValidityTarget ? CheckTarget : 0) |
                                   (!a.Paused && a.TimeScale == 1.f ? Plain : 0));
    float* v = s.Values;
    switch (kind) {
        case StepKind::GraphicColor:
            v[0] = a.FromColor.r, v[1] = a.FromColor.g, v[2] = a.FromColor.b, v[3] = a.FromColor.a;
            v[4] = a.ToColor.r, v[5] = a.ToColor.g, v[6] = a.ToColor.b, v[7] = a.ToColor.a;
            break;
        case StepKind::GroupAlpha:
        case StepKind::FillAmount:
        case StepKind::Receiver:
            v[0] = a.FromFloat, v[1] = a.ToFloat;
            break;
        case StepKind::AnchoredPosition:
            v[0] = a.FromVector.x, v[1] = a.FromVector.y, v[2] = a.ToVector.x, v[3] = a.ToVector.y;
            v[4] = a.FromFloat, v[5] = a.ToFloat;
            break;
        default:
            v[0] = a.FromVector.x, v[1] = a.FromVector.y, v[2] = a.FromVector.z;
            v[3] = a.ToVector.x, v[4] = a.ToVector.y, v[5] = a.ToVector.z;
            break;
    }
    s.Kind = kind;
    return s;
}

}  // namespace zorvan
