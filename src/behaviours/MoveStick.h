#pragma once
// An on-screen joystick: a ring and a knob on a UI object. Dragging on the object moves the
// knob and reports, every frame while the drag is live, a unit direction and an angle in
// degrees; a tap without drag reports the touch position. The first two pointer events of a
// drag are ignored, which filters the jitter of a finger landing.
#include <cstdint>
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Vector.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"

namespace zorvan {

class MoveStick final : public engine::Component {
public:
    enum class StickCenterType : int32_t { OnCircle = 0, BackCenter = 1, Rotate = 2 };

    static constexpr float DirectionDeadZoneRate = 0.08f;
    static constexpr int NEED_FRAME = 3;

    MoveStick() = default;
    MoveStick(const MoveStick& other)
        : Component(other),
          noActionFade(other.noActionFade),
          stickRound(other.stickRound),
          center(other.center),
          stickCenterType(other.stickCenterType) {}

    std::function<void(float)> onDraging;
    std::function<void(engine::Vector2)> dragDirection;
    std::function<void(engine::Vector2)> onClick;
    std::function<void()> onEndDrag;
    std::function<void()> onBeginDrag;
    bool noActionFade = false;
    engine::Ref<engine::RectTransform> stickRound;
    engine::Ref<engine::RectTransform> center;
    StickCenterType stickCenterType = StickCenterType::OnCircle;

    float GetRadius() const { return radius; }
    // The pointer (first touch, else the mouse) in the ring's local space.
    engine::Vector3 CurClickPosition() const;
    void SetAlpha(bool a);
    // One pointer event of a drag.
    void FlashPosition();
    engine::Vector3 Direction() const { return direction; }
    bool Draging() const { return draging; }

    void Start() override;
    void Update() override;

private:
    engine::Vector3 PointerIn(engine::Node* space) const;
    void BeginDrag();
    void Drag();
    void EndDrag();
    void Click(engine::PointerEventData& data);
    // True when a click handler under the pointer, other than the joystick, took the click.
    bool PassClickThrough(engine::PointerEventData& data);
    void Report();

    float radius = 0;
    bool draging = false;
    bool worldCamera = false;
    bool usable = false;
    engine::Vector3 direction;
    engine::Ref<engine::Image> stickCenter;
    engine::Ref<engine::Image> stickRoundImg;
    int32_t _startFrame = 0;
    engine::Vector3 curPosition;
    uint8_t dragState = 0;
    static constexpr uint8_t fullState = 15;
    static constexpr uint8_t clickDragState = 1;
};

namespace MoveStickExtend_ {

inline constexpr engine::Vector2Int rightUp{1, 1};
inline constexpr engine::Vector2Int leftUp{-1, 1};
inline constexpr engine::Vector2Int leftDown{-1, -1};
inline constexpr engine::Vector2Int rightDown{1, -1};

// One of eight directions for an angle in degrees (0 right, 90 up), each sector 45 degrees
// wide and closed at its upper end. Angles outside [0, 360) and NaN count as right.
engine::Vector2Int AngleSpliter(float angle);

}  // namespace MoveStickExtend_

// Degrees from the x axis to p, signed by the turning direction; 0 for a (near) zero p.
float SignedAngleFromRight(engine::Vector2 p);

}  // namespace zorvan
