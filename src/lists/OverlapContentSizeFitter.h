#pragma once
// Fits a UI rectangle around children that overlap freely: its size becomes their bounding
// box plus padding (never below a minimum), every child may be given the alignment's anchor
// and pivot, each child keeps its place on screen through those changes, and then all of
// them move together so that their box sits in the padded area by one of nine alignments.
// Children are compared with snapshots late in every frame; a relevant change rebuilds.
// A stable layout costs one comparison per child per frame and allocates nothing.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector.h"
#include "engine/ui/RectTransform.h"

namespace zorvan {

class OverlapContentSizeFitter : public engine::Component {
public:
    enum class ChildAlignment : int32_t {
        TopLeft = 0, TopCenter = 1, TopRight = 2,
        MiddleLeft = 3, Center = 4, MiddleRight = 5,
        BottomLeft = 6, BottomCenter = 7, BottomRight = 8,
    };
    struct Padding {
        float left = 0, right = 0, top = 0, bottom = 0;
    };
    struct ChildState {
        engine::RectTransform* rect = nullptr;
        engine::Vector3 worldCenter;
    };
    struct ChildSnapshot {
        int32_t instanceId = 0;
        bool isRect = false;
        bool activeInHierarchy = false;
        engine::Vector3 localPosition;
        engine::Quaternion localRotation = engine::Quaternion::Identity();
        engine::Vector3 localScale;
        engine::Vector2 anchorMin, anchorMax, anchoredPosition, sizeDelta, pivot;
    };

    ChildAlignment childAlignment = ChildAlignment::TopLeft;
    Padding padding;
    engine::Vector2 minimumSize;
    bool includeInactive = false;
    bool alignChildAnchors = true;
    bool detectChildChanges = true;

    OverlapContentSizeFitter() = default;
    OverlapContentSizeFitter(const OverlapContentSizeFitter& other);

    // The anchor and pivot of an alignment; (0, 1) outside the enumeration.
    static engine::Vector2 AnchorOf(ChildAlignment alignment);

    void SetDirty();
    void RebuildNow();
    bool RebuildRequested() const { return _rebuildRequested; }
    bool HasChildChanges() const;

    void OnEnable() override;
    void OnValidate() override { SetDirty(); }
    void OnTransformChildrenChanged() override { SetDirty(); }
    void OnTransformParentChanged() override { SetDirty(); }
    void OnRectTransformDimensionsChange() override { SetDirty(); }
    void LateUpdate() override;
    void VisitFields(engine::FieldVisitor& visitor) override;

private:
    engine::RectTransform* OwnRect();
    // Union of the collected children's corners in the own node's space; false without any.
    bool ComputeBounds(engine::Vector2& min, engine::Vector2& max);
    void Rebuild(engine::RectTransform& own);
    void TakeSnapshots();
    static ChildSnapshot Snapshot(const engine::Node& child);

    engine::Ref<engine::RectTransform> ownRect;
    bool _rebuildRequested = true;
    bool _rebuilding = false;
    std::vector<engine::RectTransform*> _children;
    std::vector<ChildState> _childStates;
    std::vector<ChildSnapshot> _childSnapshots;
    std::array<engine::Vector3, 4> _worldCorners{};
};

}  // namespace zorvan
