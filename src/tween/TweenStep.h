#pragma once
// The per-frame state of one running tween, kept by the runtime in a dense array beside its
// record so the step reads one cache line per tween plus its target. Only the common case is
// stepped from here: a started, undelayed-or-counting-down tween inside its current loop with
// no update callback. Everything else (the first frame, a delay running out, loop boundaries,
// completion, kills, a gone target) falls back to the record's own step.
//
// While an entry is live it owns Elapsed and DelayRemaining; the record owns the rest. Every
// change to a record goes through the runtime, which hands the clock back to the record first
// (the entry turns Slow) and loads the entry again after the record's next step.
#include <cmath>
#include <cstdint>

#include "engine/core/Object.h"
#include "src/tween/TimeValues.h"
#include "src/tween/UIAnimation.h"

namespace zorvan {

enum class TweenStepKind : uint8_t {
    Slow = 0,  // the record steps itself
    Move,
    LocalMove,
    Scale,
    Rotate,
    WorldRotate,
    GroupAlpha,
    GraphicColor,
    FillAmount,
    AnchoredPosition,
    Receiver,  // a Float tween's receiver, which sits in the record
};

struct alignas(64) TweenStep {
    // Plain: neither paused nor time-scaled, the usual case, tested at once.
    enum Flag : uint8_t { Reverse = 1, Paused = 2, Unscaled = 4, CheckTarget = 8, Plain = 16 };

    // An anchored move keeps its rectangle's anchor reference and node while the layout is
    // unchanged (LayoutEpoch is the rectangles' one then, 0 before the first step), so its
    // step writes the node without reading the rectangle. Only at a time scale of 1: the
    // epoch sits where the time scale would.
    struct AnchoredMove {
        float from[2], delta[2], reference[2];
        engine::Node* node;
    };

    // From and to minus from, packed by kind: vectors 0-2 and 3-5, colours 0-3 and 4-7,
    // scalars 0 and 1. First, for the node pointer's alignment.
    union {
        float Values[8] = {};
        AnchoredMove Anchored;
    };
    engine::ObjectId Target;
    float Elapsed = 0;
    float DelayRemaining = 0;
    float Duration = 0;
    float DurationInverse = 0;
    union {
        float TimeScale = 1;
        uint32_t LayoutEpoch;
    };
    uint8_t Ease = 0;
    TweenStepKind Kind = TweenStepKind::Slow;
    uint8_t Flags = 0;

    // The entry for a record: Slow unless the record is in the common case above.
    static TweenStep For(const UIAnimation& animation);
    bool Has(Flag f) const { return (Flags & f) != 0; }
    // Keeps the rectangle's anchor reference and node if it remembers them itself.
    void RememberLayout(const engine::RectTransform& rect);
    // Hands the clock back to the record.
    void Release(UIAnimation& animation) {
        if (Kind == TweenStepKind::Slow) return;
        animation.Elapsed = Elapsed;
        animation.DelayRemaining = DelayRemaining;
        Kind = TweenStepKind::Slow;
    }
    // Writes the eased value to the live target: from plus the stored difference times the
    // progress, the record's lerp with its subtraction done once. Only a receiver reads its
    // record, which record() fetches.
    template <typename RecordOf>
    [[gnu::always_inline]] void Write(engine::Object* target, RecordOf&& record, float eased) {
        const float* v = Values;
        auto vector = [v, eased] {
            return engine::Vector3{v[0], v[1], v[2]} + engine::Vector3{v[3], v[4], v[5]} * eased;
        };
        auto scalar = [v, eased] { return v[0] + v[1] * eased; };
        switch (Kind) {
            case TweenStepKind::Move: static_cast<engine::Node*>(target)->SetPosition(vector()); return;
            case TweenStepKind::LocalMove: static_cast<engine::Node*>(target)->SetLocalPosition(vector()); return;
            case TweenStepKind::Scale: static_cast<engine::Node*>(target)->SetLocalScale(vector()); return;
            case TweenStepKind::Rotate: static_cast<engine::Node*>(target)->SetLocalEulerAngles(vector()); return;
            case TweenStepKind::WorldRotate: static_cast<engine::Node*>(target)->SetEulerAngles(vector()); return;
            case TweenStepKind::GroupAlpha: static_cast<engine::CanvasGroup*>(target)->SetAlpha(scalar()); return;
            case TweenStepKind::GraphicColor: {
                const engine::Color from{v[0], v[1], v[2], v[3]}, delta{v[4], v[5], v[6], v[7]};
                static_cast<engine::Graphic*>(target)->SetColor(from + delta * eased);
                return;
            }
            case TweenStepKind::FillAmount: static_cast<engine::Image*>(target)->SetFillAmount(scalar()); return;
            case TweenStepKind::AnchoredPosition: {
                // The record's progress runs from 0 to 1: 0 + 1 * eased, which is 0 + eased.
                const AnchoredMove& m = Anchored;
                const engine::Vector2 value = engine::Vector2{m.from[0], m.from[1]} +
                                              engine::Vector2{m.delta[0], m.delta[1]} * (0.f + eased);
                if (LayoutEpoch == engine::RectTransform::LayoutEpoch() && std::isfinite(value.x) &&
                    std::isfinite(value.y)) [[likely]] {
                    m.node->SetLocalPosition({m.reference[0] + value.x, m.reference[1] + value.y, m.node->LocalPosition().z});
                    return;
                }
                auto* rect = static_cast<engine::RectTransform*>(target);
                rect->SetAnchoredPosition(value);
                RememberLayout(*rect);
                return;
            }
            case TweenStepKind::Receiver: record().FloatCallback(scalar()); return;
            case TweenStepKind::Slow: return;
        }
    }
};
static_assert(sizeof(TweenStep) == 64);

}  // namespace zorvan
