#pragma once
// The layout rectangle of a UI node. The node keeps the transform; this component adds
// anchors (fractions of the parent rectangle), a pivot and a size delta. The anchored
// position is the pivot's offset from the anchor reference point, read from and written to
// the node's local position, so moving the node moves the rectangle and the other way round.
// When a rectangle changes size, children keep their anchored positions (stretched ones also
// resize) and every component of each resized node hears OnRectTransformDimensionsChange.
#include <array>
#include <cmath>
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Node.h"
#include "engine/core/Rect.h"
#include "engine/core/Vector.h"

namespace zorvan::engine {

class RectTransform final : public Component {
public:
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };

    RectTransform() = default;
    RectTransform(const RectTransform& other);
    ~RectTransform() override;

    Vector2 AnchorMin() const { return anchorMin; }
    void SetAnchorMin(Vector2 value);
    Vector2 AnchorMax() const { return anchorMax; }
    void SetAnchorMax(Vector2 value);
    Vector2 Pivot() const { return pivot; }
    void SetPivot(Vector2 value);
    Vector2 SizeDelta() const { return sizeDelta; }
    void SetSizeDelta(Vector2 value);
    Vector2 AnchoredPosition() const;
    // Inline: tweens write anchored positions every frame.
    void SetAnchoredPosition(Vector2 value) {
        if (!std::isfinite(value.x) || !std::isfinite(value.y)) [[unlikely]]
            ThrowNotFinite("anchored position");
        Node* node = GetNode();
        if (!node) return;
        const Vector2 p = AnchorReference() + value;
        node->SetLocalPosition({p.x, p.y, node->LocalPosition().z});
    }
    // The anchor reference point, and whether this rectangle remembers it: then it holds until
    // LayoutEpoch() changes, so a caller writing anchored positions every frame may keep it and
    // the node instead of asking here each time. False, and no reference, without a node.
    bool RememberedAnchorReference(Vector2& reference) const;
    // Changes whenever any rectangle forgets a remembered anchor reference; never 0.
    static uint32_t LayoutEpoch() { return layoutEpoch; }
    Vector3 AnchoredPosition3D() const;
    void SetAnchoredPosition3D(Vector3 value);
    // Lower-left corner relative to the lower-left anchor, and upper-right against upper-right.
    Vector2 OffsetMin() const { return AnchoredPosition() - Vector2::Scale(sizeDelta, pivot); }
    void SetOffsetMin(Vector2 value);
    Vector2 OffsetMax() const { return AnchoredPosition() + Vector2::Scale(sizeDelta, Vector2::One() - pivot); }
    void SetOffsetMax(Vector2 value);

    // In the node's local space: the pivot is the origin.
    Rect GetRect() const;
    // Lower-left, upper-left, upper-right, lower-right.
    std::array<Vector3, 4> GetLocalCorners() const;
    std::array<Vector3, 4> GetWorldCorners() const;

    // Sets the size along one axis, keeping the anchors.
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors to one parent edge, inset from it, with the given size along that axis.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);

    // The rectangle of the parent node, or null when the parent has none.
    RectTransform* ParentRect() const;
    // Size of the parent rectangle; zero without one.
    Vector2 ParentSize() const;

    void OnTransformParentChanged() override { ForgetParent(); }
    void VisitFields(FieldVisitor& visitor) override;

private:
    [[noreturn]] static void ThrowNotFinite(const char* what);
    static void LayoutChanged() {
        if (++layoutEpoch == 0) layoutEpoch = 1;
    }
    void ForgetParent() const {
        parentKnown = anchorReferenceKnown = false;
        LayoutChanged();
    }
    void ForgetAnchorReference() const {
        anchorReferenceKnown = false;
        LayoutChanged();
    }
    Vector2 AnchorReference(Rect parentRect) const;
    // The pivot's anchor reference point in the parent, remembered while the parent's
    // rectangle is known and unchanged.
    Vector2 AnchorReference() const {
        const Node* node = GetNode();
        if (anchorReferenceKnown && parentKnown && knownParent == node->Parent()) return anchorReference;
        return FindAnchorReference();
    }
    Vector2 FindAnchorReference() const;
    // The rectangle follows from its own fields and rectangles that notify their children.
    bool Settled() const;
    // Applies a change of this rectangle, keeping the children's anchored positions.
    template <typename Change>
    void ChangeRect(Change&& change);
    void ParentRectChanged(Rect oldParent, Rect newParent);

    // The parent's rectangle as last looked up: tweens write anchored positions every frame
    // and must not search the parent's components each time. Forgotten when this node moves
    // and when the parent's rectangle goes away; a parent without one is searched each time.
    mutable const Node* knownParent = nullptr;
    mutable RectTransform* knownParentRect = nullptr;
    mutable bool parentKnown = false;
    mutable bool anchorReferenceKnown = false;
    mutable Vector2 anchorReference;
    static uint32_t layoutEpoch;

    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 sizeDelta{100.f, 100.f};
};

}  // namespace zorvan::engine
