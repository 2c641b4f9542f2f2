/*
 * Moves a content rectangle behind a view rectangle by dragging, inertia and normalized positions.
 * ComputeBounds measures both in the view's local space, and OffsetToBounds says how far the
 * content must shift to cover the view again. While dragging is set, OnDrag places the content and
 * LateUpdate only tracks its velocity; afterwards LateUpdate moves it, with spring-back, coasting
 * or clamping. LateUpdate then compares the result with what RememberState last stored, to decide
 * whether valueChanged fires.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/Mathf.h"
#include "engine/core/Node.h"
#include "engine/core/Time.h"
#include "engine/ui/EnumField.h"
#include "engine/ui/RectTransformUtility.h"

namespace zorvan::engine {

// Only settings are copied: a drag in progress, the velocity, the remembered state and the
// listeners stay with the original.
ScrollRect::ScrollRect(const ScrollRect& other)
    : Component(other),
      content(other.content),
      viewport(other.viewport),
      horizontal(other.horizontal),
      vertical(other.vertical),
      movementType(other.movementType),
      inertia(other.inertia),
      decelerationRate(other.decelerationRate),
      elasticity(other.elasticity) {}

void ScrollRect::SetMovementType(MovementType value) {
    auto v = static_cast<int32_t>(value);
    if (v < 0 || v > 2) throw std::invalid_argument("ScrollRect: unknown movement type " + std::to_string(v));
    movementType = value;
}

void ScrollRect::SetDecelerationRate(float value) {
    if (std::isnan(value)) throw std::invalid_argument("ScrollRect: deceleration rate must be a number");
    decelerationRate = Mathf::Clamp01(value);
}

void ScrollRect::SetElasticity(float value) {
    if (!std::isfinite(value) || value < 0) throw std::invalid_argument("ScrollRect: elasticity must be finite and >= 0");
    elasticity = value;
}

void ScrollRect::SetVelocity(Vector2 value) {
    if (!std::isfinite(value.x) || !std::isfinite(value.y))
        throw std::invalid_argument("ScrollRect: velocity must be finite");
    velocity = value;
}

RectTransform* ScrollRect::ViewRect() const {
    if (RectTransform* v = viewport.Get()) return v;
    return GetComponent<RectTransform>();
}

// On false neither output has been written, so callers must not read them unless they held values
// before.
bool ScrollRect::ComputeBounds(Bounds& view, Bounds& contentBounds) const {
    RectTransform* viewRect = ViewRect();
    RectTransform* c = content.Get();
    if (!viewRect || !c || !viewRect->GetNode() || !c->GetNode()) return false;
    Rect r = viewRect->GetRect();
    view = {r.min(), r.max()};

    Node* viewNode = viewRect->GetNode();
    Matrix4x4 toView = viewNode->WorldToLocalMatrix() * c->GetNode()->LocalToWorldMatrix();
    Vector2 lo{Mathf::Infinity, Mathf::Infinity}, hi{-Mathf::Infinity, -Mathf::Infinity};
    // Taking the extremes of all four corners also covers content that is rotated or flipped
    // relative to the view.
    for (Vector3 corner : c->GetLocalCorners()) {
        Vector3 p = toView.MultiplyPoint3x4(corner);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    contentBounds = {lo, hi};
    const Vector2 pivot = c->Pivot();
    for (int axis = 0; axis < 2; ++axis) {
        // Content smaller than the view is padded to the view's size, split by its pivot. With a
        // view 100 high, content 60 high and pivot y 1, all 40 go below, so short content rests at
        // the top.
        float excess = view.Size()[axis] - contentBounds.Size()[axis];
        if (excess > 0) {
            contentBounds.min[axis] -= excess * pivot[axis];
            contentBounds.max[axis] += excess * (1.f - pivot[axis]);
        }
    }
    return true;
}

float ScrollRect::GetNormalized(int axis) const {
    Bounds view, cb;
    if (!ComputeBounds(view, cb)) return 0.f;
    float hidden = cb.Size()[axis] - view.Size()[axis];
    // With nothing hidden the division below would be by zero or nearly so; the answer is then
    // just 1 or 0, depending on whether the content starts below the view's lower edge.
    if (hidden <= 0 || Mathf::Approximately(cb.Size()[axis], view.Size()[axis]))
        return view.min[axis] > cb.min[axis] ? 1.f : 0.f;
    // Content 300 long in a view of 100 hides 200; starting 50 before the view's edge, it is at 50
    // / 200 = 0.25.
    return (view.min[axis] - cb.min[axis]) / hidden;
}

void ScrollRect::SetNormalized(float value, int axis) {
    if (!std::isfinite(value)) throw std::invalid_argument("ScrollRect: normalized position must be finite");
    Bounds view, cb;
    if (!ComputeBounds(view, cb)) return;
    float hidden = cb.Size()[axis] - view.Size()[axis];
    // The inverse of GetNormalized: 0.25 with 200 hidden puts the content's lower edge 50 before
    // the view's. Values outside [0, 1] are accepted and place it past an edge.
    float wantedMin = view.min[axis] - value * hidden;
    Node* node = content->GetNode();
    Vector3 local = node->LocalPosition();
    float target = local[axis] + wantedMin - cb.min[axis];
    // A shift this small is ignored, which also leaves the velocity on this axis running.
    if (std::fabs(local[axis] - target) > 0.01f) {
        local[axis] = target;
        node->SetLocalPosition(local);
        velocity[axis] = 0;
    }
}

void ScrollRect::SetNormalizedPosition(Vector2 value) {
    SetNormalized(value.x, 0);
    SetNormalized(value.y, 1);
}

// A view from 0 to 100 over content from -120 to 80 gives +20. One edge per axis is enough to
// test, because ComputeBounds has made the content at least as long as the view.
Vector2 ScrollRect::OffsetToBounds(const Bounds& view, const Bounds& cb) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    for (int axis = 0; axis < 2; ++axis) {
        if (!(axis == 0 ? horizontal : vertical)) continue;
        if (cb.min[axis] > view.min[axis]) offset[axis] = view.min[axis] - cb.min[axis];
        else if (cb.max[axis] < view.max[axis]) offset[axis] = view.max[axis] - cb.max[axis];
    }
    return offset;
}

namespace {

// How far an elastic view gives way when pulled `over` past its edge: less the further.
float RubberDelta(float over, float viewSize) {
    if (viewSize <= 0) return 0;
    // The result approaches viewSize but never reaches it: in a view of 100, a pull of 100 gives
    // about 35 and a pull of 1000 about 85.
    return (1 - 1 / (std::fabs(over) * 0.55f / viewSize + 1)) * viewSize * Mathf::Sign(over);
}

}  // namespace

bool ScrollRect::PointerInView(const PointerEventData& eventData, Vector2& local) const {
    RectTransform* viewRect = ViewRect();
    return viewRect && RectTransformUtility::ScreenPointToLocalPointInRectangle(*viewRect, eventData.position,
                                                                               eventData.PressEventCamera(), local);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData& eventData) {
    (void)eventData;
    // Stops a running fling before any drag begins; otherwise LateUpdate would go on coasting.
    velocity = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& eventData) {
    // PointerInView fills pointerStart as part of the test. When any condition fails, dragging
    // stays unset and OnDrag ignores the moves that follow.
    if (!IsActiveAndEnabled() || !content.Get() || !PointerInView(eventData, pointerStart)) return;
    contentStart = content->AnchoredPosition();
    dragging = true;
}

void ScrollRect::OnEndDrag(PointerEventData& eventData) {
    (void)eventData;
    dragging = false;
}

void ScrollRect::OnDrag(PointerEventData& eventData) {
    Vector2 local;
    if (!dragging || !IsActiveAndEnabled() || !content.Get() || !PointerInView(eventData, local)) return;
    Bounds view, cb;
    if (!ComputeBounds(view, cb)) return;
    const Vector2 current = content->AnchoredPosition();
    // Measured from the start of the drag, not from the last event, so the resistance applied at
    // an edge does not build up from move to move.
    Vector2 position = contentStart + (local - pointerStart);
    // Bounds as they would be at the new position, to see how far past an edge it goes.
    const Vector2 move = position - current;
    const Bounds moved{cb.min + move, cb.max + move};
    const Vector2 offset = OffsetToBounds(view, moved);
    for (int axis = 0; axis < 2; ++axis) {
        if (!(axis == 0 ? horizontal : vertical)) {
            position[axis] = current[axis];
            continue;
        }
        if (offset[axis] == 0) continue;
        // Pulled 100 past an edge of a 100 view, the offset is -100: adding it returns to the
        // edge, and subtracting RubberDelta's -35 leaves the content about 35 past.
        if (movementType == MovementType::Elastic)
            position[axis] = position[axis] + offset[axis] - RubberDelta(offset[axis], view.Size()[axis]);
        else if (movementType == MovementType::Clamped)
            position[axis] += offset[axis];
    }
    if (position != current) content->SetAnchoredPosition(position);
}

void ScrollRect::LateUpdate() {
    Bounds view, cb;
    if (!ComputeBounds(view, cb)) return;
    // Unscaled time keeps scrolling alive when the game's time is slowed or stopped.
    const float dt = Time::UnscaledDeltaTime();
    Node* node = content->GetNode();
    Vector2 offset = OffsetToBounds(view, cb);
    if (dragging) {
        // The velocity follows the drag, so that letting go flings the content on.
        if (inertia && dt > 0) {
            const Vector2 now = (content->AnchoredPosition() - prevPosition) / dt;
            // Blending smooths uneven pointer input: at a dt of 0.02, a fifth of the way to the
            // latest speed each frame.
            velocity = Vector2::Lerp(velocity, now, dt * 10);
        }
    } else if (dt > 0) {
        Vector3 local = node->LocalPosition();
        for (int axis = 0; axis < 2; ++axis) {
            if (!(axis == 0 ? horizontal : vertical)) velocity[axis] = 0;
            if (movementType == MovementType::Elastic && offset[axis] != 0) {
                // Settles back over about `elasticity` seconds.
                float keep = elasticity > 0 ? std::exp(-dt / elasticity) : 0.f;
                // The exponential makes the pace independent of frame rate: with elasticity 0.1,
                // about 37% of the offset remains after 0.1 seconds. Zero elasticity snaps back at
                // once.
                local[axis] += offset[axis] * (1.f - keep);
                velocity[axis] = 0;
            } else if (inertia && velocity[axis] != 0) {
                local[axis] += velocity[axis] * dt;
                // The rate is the share of speed left after one second: 0.1 turns 1000 into 100.
                // The cut-off below ends a tail that would otherwise never reach zero.
                velocity[axis] *= std::pow(decelerationRate, dt);
                if (std::fabs(velocity[axis]) < 1) velocity[axis] = 0;
            } else {
                velocity[axis] = 0;
            }
        }
        node->SetLocalPosition(local);
        if (movementType == MovementType::Clamped) {
            // The offset above predates this frame's step, so the bounds are measured again before
            // pulling back.
            ComputeBounds(view, cb);
            Vector2 back = OffsetToBounds(view, cb);
            if (back != Vector2{}) {
                Vector3 p = node->LocalPosition();
                node->SetLocalPosition({p.x + back.x, p.y + back.y, p.z});
            }
        }
        // The comparison below needs the bounds as they stand after the moves.
        ComputeBounds(view, cb);
    }
    // A newly assigned content is where it stands, not a move.
    const bool sameContent = content.Id() == prevContentId;
    if (!sameContent || view != prevView || cb != prevContent || content->AnchoredPosition() != prevPosition) {
        // Stored before the listeners run, so content moved by a listener counts as a new change
        // in the next LateUpdate.
        RememberState();
        if (sameContent) valueChanged.Invoke(NormalizedPosition());
    }
}

void ScrollRect::RememberState() {
    ComputeBounds(prevView, prevContent);
    prevContentId = content.Id();
    if (RectTransform* c = content.Get()) prevPosition = c->AnchoredPosition();
}

// Takes a fresh baseline, so moves made while disabled are neither reported nor turned into
// velocity.
void ScrollRect::OnEnable() { RememberState(); }

void ScrollRect::VisitFields(FieldVisitor& visitor) {
    visitor.Field("content", content);
    visitor.Field("viewport", viewport);
    visitor.Field("horizontal", horizontal);
    visitor.Field("vertical", vertical);
    detail::VisitEnum(visitor, "movementType", movementType, 2);
    visitor.Field("inertia", inertia);
    visitor.Field("decelerationRate", decelerationRate);
    visitor.Field("elasticity", elasticity);
}

}  // namespace zorvan::engine
