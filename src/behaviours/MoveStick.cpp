/*
 * Turns pointer events on a UI object into joystick output. Start finds the ring and knob, reads
 * the radius and hooks the events. Drag events feed FlashPosition, which stores the direction and
 * moves the knob, while Update reports the stored values even when the finger rests. EndDrag
 * clears them, and a bit in dragState tells the click that trails a drag from a real tap.
 */
#include "src/behaviours/MoveStick.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Mathf.h"
#include "engine/core/Node.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "src/utils/UtilsExtendEvents.h"
#include "src/utils/UtilsExtendPointer.h"

namespace zorvan {

using engine::Vector2;
using engine::Vector3;

// acos yields 0 to 180 degrees, so the sign comes from y: (0, 1) gives 90 and (0, -1) gives -90.
float SignedAngleFromRight(Vector2 p) {
    float length = p.Magnitude();
    // The negated comparison also catches a NaN length.
    if (!(length >= 1e-15f) || !std::isfinite(length)) return 0;
    // Rounding can push the ratio just past 1, where acos would return NaN.
    float cosine = std::clamp(p.x / length, -1.f, 1.f);
    float angle = std::acos(cosine) * 57.29578f;
    return p.y < 0 ? -angle : angle;  // the z of (1, 0) x p is p.y
}

namespace MoveStickExtend_ {

// The limits rise, so the first match decides: 22.5 is right, 22.6 is up right. Signed angles must
// be brought into 0 to 360 first, as Report does; -90 would come out as right.
engine::Vector2Int AngleSpliter(float angle) {
    if (angle <= 22.5f) return {1, 0};
    if (angle <= 67.5f) return rightUp;
    if (angle <= 112.5f) return {0, 1};
    if (angle <= 157.5f) return leftUp;
    if (angle <= 202.5f) return {-1, 0};
    if (angle <= 247.5f) return leftDown;
    if (angle <= 292.5f) return {0, -1};
    if (angle <= 337.5f) return rightDown;
    return {1, 0};  // beyond 337.5, and NaN
}

}  // namespace MoveStickExtend_

Vector3 MoveStick::PointerIn(engine::Node* space) const {
    const Vector2 local = UtilsExtend::CurClickPosition(space, worldCamera);
    if (!std::isfinite(local.x) || !std::isfinite(local.y)) return {};  // a collapsed transform
    return {local.x, local.y, 0};
}

Vector3 MoveStick::CurClickPosition() const {
    engine::RectTransform* ring = stickRound.Get();
    return ring ? PointerIn(ring->GetNode()) : Vector3{};
}

void MoveStick::SetAlpha(bool a) {
    // Without noActionFade the images are left alone and the stick stays visible.
    if (!noActionFade) return;
    if (engine::Image* img = stickCenter.Get()) img->SetEnabled(a);
    if (engine::Image* img = stickRoundImg.Get()) img->SetEnabled(a);
}

void MoveStick::Start() {
    engine::Node* root = GetNode()->Root();
    auto* canvas = root->GetComponent<engine::Canvas>();
    worldCamera = canvas && canvas->GetRenderMode() != engine::RenderMode::ScreenSpaceOverlay;
    engine::RectTransform* ring = stickRound.Get();
    // An assigned knob wins, then the ring's first child, then this object's first child.
    if (!center.Get() && ring && ring->GetNode()->ChildCount() > 0)
        center.Reset(ring->GetNode()->Child(0)->GetComponent<engine::RectTransform>());
    if (!center.Get() && GetNode()->ChildCount() > 0)
        center.Reset(GetNode()->Child(0)->GetComponent<engine::RectTransform>());
    if (!ring || !center.Get()) {
        engine::Log::Error("MoveStick on \"" + GetNode()->Name() + "\" has no " + (ring ? "knob" : "ring") +
                           "; the joystick stays idle");
        return;
    }
    usable = true;
    stickCenter.Reset(center.Get()->GetNode()->GetComponent<engine::Image>());
    stickRoundImg.Reset(ring->GetNode()->GetComponent<engine::Image>());
    // Read once: a ring 200 wide gives 100, and later resizing is not followed.
    radius = ring->SizeDelta().x * 0.5f;
    engine::Node* node = GetNode();
    UtilsExtend::OnEvent(node, static_cast<int>(engine::EventTriggerType::Drag),
                         [this](engine::PointerEventData&) { Drag(); });
    UtilsExtend::OnEvent(node, static_cast<int>(engine::EventTriggerType::BeginDrag),
                         [this](engine::PointerEventData&) { BeginDrag(); });
    UtilsExtend::OnEvent(node, static_cast<int>(engine::EventTriggerType::EndDrag),
                         [this](engine::PointerEventData&) { EndDrag(); });
    UtilsExtend::OnEvent(node, static_cast<int>(engine::EventTriggerType::PointerClick),
                         [this](engine::PointerEventData& data) { Click(data); });
    SetAlpha(false);
}

void MoveStick::BeginDrag() {
    draging = true;
    dragState = fullState;
    // The ring moves under the finger first, because later events measure the pointer from the
    // ring.
    if (noActionFade) stickRound.Get()->GetNode()->SetLocalPosition(PointerIn(GetNode()));
    FlashPosition();
}

void MoveStick::Drag() {
    draging = true;
    dragState = fullState;
    FlashPosition();
}

void MoveStick::FlashPosition() {
    if (!usable || !stickRound.Get() || !center.Get()) return;
    ++_startFrame;
    // BeginDrag counts as the first event, so onBeginDrag fires on the second Drag event.
    if (_startFrame < NEED_FRAME) return;
    if (_startFrame == NEED_FRAME) {
        if (onBeginDrag) onBeginDrag();
        SetAlpha(true);
    }
    Vector3 p = CurClickPosition();
    curPosition = p;
    float d = p.Magnitude();
    // With a radius of 100 the dead zone is 8 units; beyond it (30, 40) becomes (0.6, 0.8). The
    // Epsilon test prevents division by zero when the radius is 0.
    direction = (d <= radius * DirectionDeadZoneRate || d <= engine::Mathf::Epsilon) ? Vector3{} : p / d;
    engine::Node* knob = center.Get()->GetNode();
    switch (stickCenterType) {
        case StickCenterType::Rotate:
            knob->SetRotation(engine::Quaternion::Euler(0, 0, SignedAngleFromRight(Vector2(p))));
            break;
        case StickCenterType::BackCenter:
            // Follows the finger inside the ring and stops at the rim: with radius 100, (120, 160)
            // becomes (60, 80).
            knob->SetLocalPosition(d > radius ? direction * radius : p);
            break;
        case StickCenterType::OnCircle:
            // In the dead zone the direction is zero, which puts the knob in the centre.
            knob->SetLocalPosition(direction * radius);
            break;
    }
}

void MoveStick::Update() {
    // Opens with the third event, the one that fires onBeginDrag, so no report comes before it.
    if (draging && _startFrame > 2) Report();
}

void MoveStick::Report() {
    if (dragDirection) dragDirection({direction.x, direction.y});
    if (onDraging) {
        float angle = SignedAngleFromRight(Vector2(curPosition));
        // Turns the signed angle into a full circle: -90 becomes 270.
        if (angle < 0) angle += 360.f;
        onDraging(angle >= 360.f ? 0.f : angle);  // -1e-6 + 360 rounds to 360
    }
}

void MoveStick::EndDrag() {
    draging = false;
    direction = {};
    curPosition = {};
    if (engine::RectTransform* knob = center.Get()) knob->GetNode()->SetLocalPosition({});
    // Also runs after a drag too short to have reached onBeginDrag.
    if (onEndDrag) onEndDrag();
    SetAlpha(false);
    // The next drag has to pass the landing filter again.
    _startFrame = 0;
}

void MoveStick::Click(engine::PointerEventData& data) {
    // EndDrag leaves dragState alone, so the bit is still set when the trailing click arrives;
    // clearing it lets the next tap count.
    if ((dragState & clickDragState) != 0) {
        // The click the engine reports at the end of a drag.
        dragState = static_cast<uint8_t>(dragState & ~clickDragState);
        return;
    }
    // A click taken by something below is not reported as a tap, and without a touch there is no
    // touch position to report.
    if (PassClickThrough(data) || engine::Input::TouchCount() == 0) return;
    if (onClick) onClick(engine::Input::GetTouch(0).position);
}

bool MoveStick::PassClickThrough(engine::PointerEventData& data) {
    // The joystick's own trigger sits above whatever is hit below it; while the click travels
    // on it must not come back here, or the tap would pass itself through without end.
    auto* trigger = GetNode()->GetComponent<engine::EventTrigger>();
    // Remembered so that a trigger that was already disabled is not switched on afterwards.
    const bool wasEnabled = trigger && trigger->Enabled();
    if (wasEnabled) trigger->SetEnabled(false);
    const bool passed =
        UtilsExtend::PassEventTrough<engine::IPointerClickHandler>(data, engine::ExecuteEvents::PointerClickHandler);
    if (wasEnabled) trigger->SetEnabled(true);
    return passed;
}

}  // namespace zorvan
