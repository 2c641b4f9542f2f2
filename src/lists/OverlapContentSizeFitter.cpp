/*
 * Turns change notices into at most one layout pass per LateUpdate. The enable step, the engine
 * callbacks and the snapshot comparison only raise _rebuildRequested through SetDirty, and
 * LateUpdate then calls RebuildNow. That method holds _rebuilding while Rebuild measures, resizes,
 * re-anchors and moves the children, and takes new snapshots at the end. Rebuild depends on its
 * order: world centres are recorded before anything changes, restored after the anchor changes,
 * and only then is the group aligned.
 */
#include "src/lists/OverlapContentSizeFitter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Mathf.h"
#include "engine/core/Node.h"

namespace zorvan {

using namespace engine;

namespace {

// Thresholds on squared distance, which saves a square root: 1e-7 means about 0.0003 units.
constexpr float SameSqr = 1e-7f;
// Tighter, about 0.00001, because anchors and pivots are fractions of a rectangle rather than
// lengths.
constexpr float AnchorSameSqr = 9.9999994e-11f;

bool Same(Vector2 a, Vector2 b) { return (a - b).SqrMagnitude() < SameSqr; }
bool Same(Vector3 a, Vector3 b) { return (a - b).SqrMagnitude() < SameSqr; }

bool SameRotation(Quaternion a, Quaternion b) {
    // A quaternion and its negative are the same rotation, hence the absolute value. The cap at 1
    // keeps a rounding excess from turning acos into NaN.
    const float dot = std::min(std::fabs(Quaternion::Dot(a, b)), 1.f);
    // Rotations up to about 0.16 degrees apart pass, since 2 * acos(0.999999) is about 0.0028
    // radians.
    return dot > 0.999999f || 2.f * std::acos(dot) * 57.29578f < 0.001f;
}

// The centre serves as the reference point because, unlike the node's position, it does not depend
// on where the pivot lies in the rectangle.
Vector3 WorldCenter(const RectTransform& rect) {
    const Rect r = rect.GetRect();
    return rect.GetNode()->TransformPoint(Vector3{r.center().x, r.center().y, 0});
}

}  // namespace

// Copies the settings only. The cached rectangle, lists and flags start fresh, so a copy looks up
// its own rectangle and begins with a rebuild requested.
OverlapContentSizeFitter::OverlapContentSizeFitter(const OverlapContentSizeFitter& other)
    : Component(other),
      childAlignment(other.childAlignment),
      padding(other.padding),
      minimumSize(other.minimumSize),
      includeInactive(other.includeInactive),
      alignChildAnchors(other.alignChildAnchors),
      detectChildChanges(other.detectChildChanges) {}

Vector2 OverlapContentSizeFitter::AnchorOf(ChildAlignment alignment) {
    const auto v = static_cast<int32_t>(alignment);
    if (v < 0 || v > 8) return {0, 1};
    // The value is row * 3 + column, and y = 1 is the top. BottomCenter is 7: column 1 gives x =
    // 0.5, row 2 gives y = 0.
    return {static_cast<float>(v % 3) * 0.5f, 1.f - static_cast<float>(v / 3) * 0.5f};
}

RectTransform* OverlapContentSizeFitter::OwnRect() {
    // Looks the component up again once the cached reference has died; the result can still be
    // null.
    if (!ownRect.Alive()) ownRect = GetComponent<RectTransform>();
    return ownRect.Get();
}

// Requests made during a rebuild are dropped, so callbacks set off by Rebuild's own resizing
// cannot schedule another one.
void OverlapContentSizeFitter::SetDirty() {
    if (!_rebuilding) _rebuildRequested = true;
}

void OverlapContentSizeFitter::OnEnable() {
    ownRect = GetComponent<RectTransform>();
    SetDirty();
}

void OverlapContentSizeFitter::LateUpdate() {
    if (detectChildChanges && HasChildChanges()) SetDirty();
    if (_rebuildRequested) RebuildNow();
}

bool OverlapContentSizeFitter::ComputeBounds(Vector2& min, Vector2& max) {
    // Inverted limits let the first corner replace both. Without children they stay infinite, so
    // callers must check the result before using them.
    min = {Mathf::Infinity, Mathf::Infinity};
    max = {-Mathf::Infinity, -Mathf::Infinity};
    const Node* own = ownRect->GetNode();
    const Matrix4x4 toOwn = own->WorldToLocalMatrix();
    for (RectTransform* child : _children) {
        _worldCorners = child->GetWorldCorners();
        for (const Vector3& corner : _worldCorners) {
            // Corners go from world space to the own node's space, so a rotated child contributes
            // the upright box around its four corners.
            const Vector3 p = toOwn.MultiplyPoint3x4(corner);
            min = {std::min(min.x, p.x), std::min(min.y, p.y)};
            max = {std::max(max.x, p.x), std::max(max.y, p.y)};
        }
    }
    return !_children.empty();
}

void OverlapContentSizeFitter::RebuildNow() {
    if (_rebuilding) return;
    RectTransform* own = OwnRect();
    // Leaves the request pending, so a later LateUpdate tries again once a rectangle exists.
    if (!own) return;
    _rebuildRequested = false;
    _rebuilding = true;
    // The closing steps sit in a destructor so that they also run after Rebuild's early returns or
    // an exception; otherwise _rebuilding could stay set and block later rebuilds.
    struct Finish {
        OverlapContentSizeFitter& self;
        ~Finish() {
            // Snapshots after the move, so the fitter's own changes never ask for another rebuild.
            self.TakeSnapshots();
            self._rebuilding = false;
        }
    } finish{*this};
    Rebuild(*own);
}

void OverlapContentSizeFitter::Rebuild(RectTransform& own) {
    Node* node = own.GetNode();
    _children.clear();
    _childStates.clear();
    for (int i = 0; i < node->ChildCount(); ++i) {
        Node* child = node->Child(i);
        auto* rect = child->GetComponent<RectTransform>();
        if (!rect || (!includeInactive && !child->ActiveInHierarchy())) continue;
        _children.push_back(rect);
        // Recorded before the resize, because children anchored to this rectangle can shift along
        // with it.
        _childStates.push_back({rect, WorldCenter(*rect)});
    }
    Vector2 min, max;
    const bool bounds = ComputeBounds(min, max);
    const Vector2 padded{padding.left + padding.right, padding.top + padding.bottom};
    // Without children the padding alone counts. A 200 x 100 box with 10 on each side gives 220 x
    // 120, and a minimum height of 150 raises that to 220 x 150.
    const Vector2 extent = bounds ? max - min + padded : padded;
    Vector2 size{std::max(minimumSize.x, extent.x), std::max(minimumSize.y, extent.y)};
    // Negative padding or a negative minimum could otherwise give a negative size.
    size = {std::max(0.f, size.x), std::max(0.f, size.y)};
    const Vector2 current = own.GetRect().size();
    if (!Mathf::Approximately(size.x, current.x)) own.SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, size.x);
    if (!Mathf::Approximately(size.y, current.y)) own.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, size.y);
    if (!bounds) return;

    const Vector2 anchor = AnchorOf(childAlignment);
    if (alignChildAnchors)
        for (RectTransform* child : _children) {
            const bool aligned = (child->AnchorMin() - anchor).SqrMagnitude() < AnchorSameSqr &&
                                 (child->AnchorMax() - anchor).SqrMagnitude() < AnchorSameSqr &&
                                 (child->Pivot() - anchor).SqrMagnitude() < AnchorSameSqr;
            if (aligned) continue;
            child->SetAnchorMin(anchor);
            child->SetAnchorMax(anchor);
            child->SetPivot(anchor);
        }
    // Undoes the shifts caused by the new size, anchors and pivots by moving each node by the
    // distance its centre travelled.
    for (const ChildState& state : _childStates) {
        const Vector3 now = WorldCenter(*state.rect);
        if ((state.worldCenter - now).SqrMagnitude() >= SameSqr) {
            Node* n = state.rect->GetNode();
            n->SetPosition(n->Position() + (state.worldCenter - now));
        }
    }

    // Measured again because children with stretched anchors may have changed size with the
    // parent.
    if (!ComputeBounds(min, max)) return;
    const Rect r = own.GetRect();
    const float left = r.xMin() + padding.left, right = r.xMax() - padding.right;
    const float bottom = r.yMin() + padding.bottom, top = r.yMax() - padding.top;
    const Vector2 box = max - min;
    const auto a = static_cast<int32_t>(childAlignment);
    const bool known = a >= 0 && a <= 8;
    // VisitFields casts whatever integer it is given, so values outside 0 to 8 can occur; they are
    // centred here.
    const int column = known ? a % 3 : 1, row = known ? a / 3 : 1;
    // With left = 10, right = 310 and a box 200 wide, the box starts at 10, 60 or 110 for the
    // left, centre and right columns.
    const float x = column == 0 ? left : column == 2 ? right - box.x : (left + right - box.x) / 2;
    const float y = row == 2 ? bottom : row == 0 ? top - box.y : (bottom + top - box.y) / 2;
    const Vector2 offset{x - min.x, y - min.y};
    if (offset.SqrMagnitude() < SameSqr) return;
    // The offset is a displacement in own space, so it is converted as a vector and not as a
    // point. One shared shift keeps the children's overlap intact.
    const Vector3 world = node->TransformVector(Vector3{offset.x, offset.y, 0});
    for (RectTransform* child : _children) {
        Node* n = child->GetNode();
        n->SetPosition(n->Position() + world);
    }
}

OverlapContentSizeFitter::ChildSnapshot OverlapContentSizeFitter::Snapshot(const Node& child) {
    ChildSnapshot s;
    s.instanceId = child.GetInstanceID();
    s.activeInHierarchy = child.ActiveInHierarchy();
    s.localPosition = child.LocalPosition();
    s.localRotation = child.LocalRotation();
    s.localScale = child.LocalScale();
    // A child without a rectangle keeps the default values, so those fields compare equal until
    // isRect itself changes.
    if (const auto* rect = child.GetComponent<RectTransform>()) {
        s.isRect = true;
        s.anchorMin = rect->AnchorMin();
        s.anchorMax = rect->AnchorMax();
        s.anchoredPosition = rect->AnchoredPosition();
        s.sizeDelta = rect->SizeDelta();
        s.pivot = rect->Pivot();
    }
    return s;
}

void OverlapContentSizeFitter::TakeSnapshots() {
    _childSnapshots.clear();
    const RectTransform* own = ownRect.Get();
    if (!own) return;
    const Node* node = own->GetNode();
    // Inactive and non-rectangle children are included too, so that indices and count line up with
    // the node's children in HasChildChanges.
    for (int i = 0; i < node->ChildCount(); ++i) _childSnapshots.push_back(Snapshot(*node->Child(i)));
}

bool OverlapContentSizeFitter::HasChildChanges() const {
    const RectTransform* own = ownRect.Get();
    if (!own) return false;
    const Node* node = own->GetNode();
    // Must come first: the loop indexes the snapshots by child position.
    if (node->ChildCount() != static_cast<int>(_childSnapshots.size())) return true;
    for (int i = 0; i < node->ChildCount(); ++i) {
        const ChildSnapshot now = Snapshot(*node->Child(i));
        const ChildSnapshot& was = _childSnapshots[static_cast<size_t>(i)];
        // Comparing ids position by position also catches reordered siblings.
        if (now.instanceId != was.instanceId || now.isRect != was.isRect ||
            now.activeInHierarchy != was.activeInHierarchy)
            return true;
        if (!Same(now.localPosition, was.localPosition) || !Same(now.localScale, was.localScale) ||
            !Same(now.anchorMin, was.anchorMin) || !Same(now.anchorMax, was.anchorMax) ||
            !Same(now.anchoredPosition, was.anchoredPosition) || !Same(now.sizeDelta, was.sizeDelta) ||
            !Same(now.pivot, was.pivot) || !SameRotation(now.localRotation, was.localRotation))
            return true;
    }
    return false;
}

void OverlapContentSizeFitter::VisitFields(FieldVisitor& visitor) {
    // The enum and the padding pass through local copies and are written back, so a visitor that
    // changes the values takes effect as well as one that reads them. The padding order is left,
    // right, top, bottom.
    auto a = static_cast<int32_t>(childAlignment);
    visitor.Field("childAlignment", a);
    childAlignment = static_cast<ChildAlignment>(a);
    Vector4 pad{padding.left, padding.right, padding.top, padding.bottom};
    visitor.Field("padding", pad);
    padding = {pad.x, pad.y, pad.z, pad.w};
    visitor.Field("minimumSize", minimumSize);
    visitor.Field("includeInactive", includeInactive);
    visitor.Field("alignChildAnchors", alignChildAnchors);
    visitor.Field("detectChildChanges", detectChildChanges);
}

}  // namespace zorvan
