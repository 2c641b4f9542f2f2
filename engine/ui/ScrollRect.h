#pragma once
// A scroll view: a content rectangle moving behind a viewport. The normalized position says
// where the content stands: 0 shows its left or bottom edge, 1 its right or top edge; values
// outside [0, 1] mean it is scrolled past an edge. Moving the content raises OnValueChanged
// in the same frame's late update. Without dragging input, a velocity given to it carries
// the content on and decays (inertia); the movement type keeps it inside its bounds.
// Dragging moves the content with the pointer (past an edge an elastic view gives way less
// and less); the velocity follows the drag, so letting go flings the content on.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Rect.h"
#include "engine/core/Vector.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/RectTransform.h"

namespace zorvan::engine {

class ScrollRect final : public Component,
                         public IInitializePotentialDragHandler,
                         public IBeginDragHandler,
                         public IDragHandler,
                         public IEndDragHandler {
public:
    enum class MovementType : int32_t { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    ScrollRect() = default;
    ScrollRect(const ScrollRect& other);

    RectTransform* Content() const { return content.Get(); }
    void SetContent(RectTransform* value) { content = value; }
    // Without a viewport the scroll view's own rectangle is the viewport.
    RectTransform* Viewport() const { return viewport.Get(); }
    void SetViewport(RectTransform* value) { viewport = value; }
    bool Horizontal() const { return horizontal; }
    void SetHorizontal(bool value) { horizontal = value; }
    bool Vertical() const { return vertical; }
    void SetVertical(bool value) { vertical = value; }
    MovementType GetMovementType() const { return movementType; }
    // Throws std::invalid_argument for a value outside the enumeration.
    void SetMovementType(MovementType value);
    bool Inertia() const { return inertia; }
    void SetInertia(bool value) { inertia = value; }
    float DecelerationRate() const { return decelerationRate; }
    // Fraction of the velocity kept per second; clamped to [0, 1].
    void SetDecelerationRate(float value);
    float Elasticity() const { return elasticity; }
    // Seconds an over-scrolled content takes to settle back; throws unless finite and >= 0.
    void SetElasticity(float value);
    Vector2 Velocity() const { return velocity; }
    // Throws std::invalid_argument unless finite.
    void SetVelocity(Vector2 value);

    Vector2 NormalizedPosition() const { return {HorizontalNormalizedPosition(), VerticalNormalizedPosition()}; }
    void SetNormalizedPosition(Vector2 value);
    float HorizontalNormalizedPosition() const { return GetNormalized(0); }
    void SetHorizontalNormalizedPosition(float value) { SetNormalized(value, 0); }
    float VerticalNormalizedPosition() const { return GetNormalized(1); }
    void SetVerticalNormalizedPosition(float value) { SetNormalized(value, 1); }

    Event<Vector2>& OnValueChanged() { return valueChanged; }
    void StopMovement() { velocity = {}; }
    bool Dragging() const { return dragging; }

    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;
    void OnDisable() override { dragging = false; }

    void LateUpdate() override;
    void OnEnable() override;
    void VisitFields(FieldVisitor& visitor) override;

private:
    struct Bounds {
        Vector2 min, max;
        Vector2 Size() const { return max - min; }
        bool operator==(const Bounds&) const = default;
    };
    RectTransform* ViewRect() const;
    // View and content bounds in the viewport's space; content smaller than the view is
    // widened to the view's size about its pivot, so it has nowhere to scroll.
    bool ComputeBounds(Bounds& view, Bounds& contentBounds) const;
    float GetNormalized(int axis) const;
    void SetNormalized(float value, int axis);
    // How far the content must move to sit inside the view along each axis.
    Vector2 OffsetToBounds(const Bounds& view, const Bounds& contentBounds) const;
    void RememberState();
    // Where the pointer is in the viewport's local space.
    bool PointerInView(const PointerEventData& eventData, Vector2& local) const;

    Ref<RectTransform> content;
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float elasticity = 0.1f;
    Vector2 velocity;
    Event<Vector2> valueChanged;

    Bounds prevView, prevContent;
    Vector2 prevPosition;
    ObjectId prevContentId;
    bool dragging = false;
    Vector2 pointerStart;
    Vector2 contentStart;
};

}  // namespace zorvan::engine
