/*
 * Works out a UI node's rectangle from anchors, pivot and size delta, and keeps the node's local
 * position in step with them. The four basic setters check their value and go through ChangeRect,
 * which moves the node and hands the old and new rectangle down the tree through
 * ParentRectChanged. The parent's rectangle and the anchor reference are remembered in mutable
 * fields. Dropping a remembered value also advances the shared layoutEpoch, which tells callers
 * holding a copy of the reference to ask again.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/Node.h"

namespace zorvan::engine {
namespace {

void RequireFinite(Vector2 v, const char* what) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y))
        throw std::invalid_argument(std::string("RectTransform: ") + what + " must be finite");
}

// Each axis has its own factor and nothing is clamped, so a pivot outside [0, 1] extrapolates past
// the anchors.
Vector2 Lerp(Vector2 a, Vector2 b, Vector2 t) { return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y}; }

// With a parent 200 wide, anchors 0 and 1, size delta -20 and pivot 0.5, the width is 200 * 1 - 20
// = 180 and x runs from -90 to 90.
Rect RectFor(Vector2 parentSize, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 sizeDelta) {
    Vector2 size = Vector2::Scale(parentSize, anchorMax - anchorMin) + sizeDelta;
    return Rect(-Vector2::Scale(pivot, size), size);
}

bool Stretched(Vector2 anchorMin, Vector2 anchorMax) { return anchorMin != anchorMax; }

void NotifyDimensionsChanged(Node& node) {
    for (int i = 0; i < node.ComponentCount(); ++i) node.GetComponentAt(i)->OnRectTransformDimensionsChange();
}

}  // namespace

uint32_t RectTransform::layoutEpoch = 1;

// The remembered parent and anchor reference stay at their defaults, because the copy may end up
// under another parent.
RectTransform::RectTransform(const RectTransform& other)
    : Component(other), anchorMin(other.anchorMin), anchorMax(other.anchorMax), pivot(other.pivot),
      sizeDelta(other.sizeDelta) {}

// ParentRect trusts its remembered pointer while the parent node is the same, so without this the
// children would keep a dangling one.
RectTransform::~RectTransform() {
    // Children that remember this rectangle as their parent's must look again.
    if (Node* node = GetNode())
        for (int i = 0; i < node->ChildCount(); ++i)
            for (int k = 0; k < node->Child(i)->ComponentCount(); ++k)
                if (auto* child = dynamic_cast<RectTransform*>(node->Child(i)->GetComponentAt(k)))
                    if (child->knownParentRect == this) child->ForgetParent();
}

void RectTransform::ThrowNotFinite(const char* what) {
    throw std::invalid_argument(std::string("RectTransform: ") + what + " must be finite");
}

RectTransform* RectTransform::ParentRect() const {
    Node* node = GetNode();
    Node* parent = node ? node->Parent() : nullptr;
    // Comparing the node as well catches a move to another parent even before
    // OnTransformParentChanged has been heard.
    if (parentKnown && knownParent == parent) return knownParentRect;
    RectTransform* rect = parent ? parent->GetComponent<RectTransform>() : nullptr;
    // Only a found rectangle is remembered: one added to the parent later must be seen.
    if (parentKnown) LayoutChanged();
    parentKnown = rect != nullptr;
    knownParent = parent;
    knownParentRect = rect;
    return rect;
}

// A stretched parent needs its own parent's size first, so this can climb several levels; it stops
// at an unstretched rectangle or at a node whose parent has none.
Vector2 RectTransform::ParentSize() const {
    RectTransform* parent = ParentRect();
    return parent ? parent->GetRect().size() : Vector2{};
}

static Rect ParentRectOf(const RectTransform& rt) {
    RectTransform* parent = rt.ParentRect();
    return parent ? parent->GetRect() : Rect{};
}

Vector2 RectTransform::FindAnchorReference() const {
    const Vector2 reference = AnchorReference(ParentRectOf(*this));
    // Only while every rectangle it depends on reports its changes: one added to the parent
    // later must be seen, and so must a stretched parent's ancestors.
    anchorReference = reference;
    // ParentRectOf above has just refreshed parentKnown and knownParentRect, and parentKnown
    // implies a non-null rectangle, so the order of these lines matters.
    anchorReferenceKnown = parentKnown && knownParentRect->Settled();
    return reference;
}

// The climb ends with true at the first unstretched rectangle, whose size needs no parent, and
// with false at a stretched one that has no parent rectangle.
bool RectTransform::Settled() const {
    if (!Stretched(anchorMin, anchorMax)) return true;
    const RectTransform* parent = ParentRect();
    return parent && parent->Settled();
}

// A 200 x 100 parent with a central pivot starts at (-100, -50), so both anchors at (1, 1) give
// (100, 50), its upper-right corner. This node's pivot matters only on axes where the anchors
// differ.
Vector2 RectTransform::AnchorReference(Rect parentRect) const {
    return parentRect.position() + Vector2::Scale(parentRect.size(), Lerp(anchorMin, anchorMax, pivot));
}

Rect RectTransform::GetRect() const {
    // Unstretched anchors make the parent's size irrelevant: no walk up the tree.
    Vector2 parentSize = Stretched(anchorMin, anchorMax) ? ParentSize() : Vector2{};
    return RectFor(parentSize, anchorMin, anchorMax, pivot, sizeDelta);
}

Vector2 RectTransform::AnchoredPosition() const {
    Node* node = GetNode();
    if (!node) return {};
    Vector3 local = node->LocalPosition();
    return Vector2{local.x, local.y} - AnchorReference();
}

bool RectTransform::RememberedAnchorReference(Vector2& reference) const {
    const Node* node = GetNode();
    if (!node) return false;
    // Asking first gives the reference a chance to be remembered before the test below. On false
    // with a node the value is right for now, but it can go stale without the epoch changing.
    reference = AnchorReference();
    return anchorReferenceKnown && parentKnown && knownParent == node->Parent();
}

Vector3 RectTransform::AnchoredPosition3D() const {
    Vector2 p = AnchoredPosition();
    Node* node = GetNode();
    return {p.x, p.y, node ? node->LocalPosition().z : 0.f};
}

// Both checks come before the first write, so a refused value leaves the node untouched.
// SetAnchoredPosition keeps the old z, hence the separate write of z after it.
void RectTransform::SetAnchoredPosition3D(Vector3 value) {
    if (!std::isfinite(value.z)) throw std::invalid_argument("RectTransform: anchored position must be finite");
    SetAnchoredPosition({value.x, value.y});
    if (Node* node = GetNode()) {
        Vector3 local = node->LocalPosition();
        node->SetLocalPosition({local.x, local.y, value.z});
    }
}

// The old rectangle and anchored position have to be taken before change() runs, since both are
// computed from the fields it overwrites.
template <typename Change>
void RectTransform::ChangeRect(Change&& change) {
    const Rect parentRect = ParentRectOf(*this);
    const Rect before = RectFor(parentRect.size(), anchorMin, anchorMax, pivot, sizeDelta);
    Node* node = GetNode();
    const Vector2 anchored = node ? AnchoredPosition() : Vector2{};
    change();
    ForgetAnchorReference();
    if (!node) return;
    // The anchored position is kept, not the place: at anchored x 10 in a centred parent 200 wide,
    // moving both anchors from 0.5 to 1 takes the reference from 0 to 100 and local x from 10 to
    // 110.
    Vector2 p = AnchorReference(parentRect) + anchored;
    node->SetLocalPosition({p.x, p.y, node->LocalPosition().z});
    const Rect after = RectFor(parentRect.size(), anchorMin, anchorMax, pivot, sizeDelta);
    // The node may have moved, but children depend only on this local rectangle, so an equal one
    // ends the work here.
    if (after == before) return;
    for (int i = 0; i < node->ChildCount(); ++i)
        if (auto* child = node->Child(i)->GetComponent<RectTransform>()) child->ParentRectChanged(before, after);
    // A new pivot shifts the rectangle without resizing it: children are repositioned, but no
    // component is notified. Children are finished before this node's components hear of a resize.
    if (after.size() != before.size()) NotifyDimensionsChanged(*node);
}

// The old rectangle is passed in because the parent's fields already hold the new values. A child
// anchored at 1 with anchored x -10, in a centred parent growing from 200 to 300, has its
// reference go from 100 to 150 and its local x from 90 to 140.
void RectTransform::ParentRectChanged(Rect oldParent, Rect newParent) {
    ForgetAnchorReference();
    Node* node = GetNode();
    const Rect before = RectFor(oldParent.size(), anchorMin, anchorMax, pivot, sizeDelta);
    const Rect after = RectFor(newParent.size(), anchorMin, anchorMax, pivot, sizeDelta);
    Vector3 local = node->LocalPosition();
    Vector2 p = AnchorReference(newParent) + (Vector2{local.x, local.y} - AnchorReference(oldParent));
    node->SetLocalPosition({p.x, p.y, local.z});
    if (after == before) return;
    for (int i = 0; i < node->ChildCount(); ++i)
        if (auto* child = node->Child(i)->GetComponent<RectTransform>()) child->ParentRectChanged(before, after);
    if (after.size() != before.size()) NotifyDimensionsChanged(*node);
}

void RectTransform::SetAnchorMin(Vector2 value) {
    RequireFinite(value, "anchor");
    // An equal value neither advances the epoch nor notifies, here and in the next three setters.
    if (value != anchorMin) ChangeRect([&] { anchorMin = value; });
}

void RectTransform::SetAnchorMax(Vector2 value) {
    RequireFinite(value, "anchor");
    if (value != anchorMax) ChangeRect([&] { anchorMax = value; });
}

void RectTransform::SetPivot(Vector2 value) {
    RequireFinite(value, "pivot");
    if (value != pivot) ChangeRect([&] { pivot = value; });
}

void RectTransform::SetSizeDelta(Vector2 value) {
    RequireFinite(value, "size delta");
    if (value != sizeDelta) ChangeRect([&] { sizeDelta = value; });
}

// The upper-right corner stays put. With size delta 100, pivot 0.5 and anchored 0, the offset is
// -50; setting -30 gives a size delta of 80 and anchored 10, so the far side is still at 10 + 40 =
// 50.
void RectTransform::SetOffsetMin(Vector2 value) {
    RequireFinite(value, "offset");
    Vector2 offset = value - OffsetMin();
    Vector2 anchored = AnchoredPosition() + Vector2::Scale(offset, Vector2::One() - pivot);
    SetSizeDelta(sizeDelta - offset);
    SetAnchoredPosition(anchored);
}

// The mirror case keeps the lower-left corner, so the anchored position moves by the pivot's share
// of the change instead of the remainder.
void RectTransform::SetOffsetMax(Vector2 value) {
    RequireFinite(value, "offset");
    Vector2 offset = value - OffsetMax();
    Vector2 anchored = AnchoredPosition() + Vector2::Scale(offset, pivot);
    SetSizeDelta(sizeDelta + offset);
    SetAnchoredPosition(anchored);
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
    Rect r = GetRect();
    return {Vector3{r.xMin(), r.yMin(), 0}, Vector3{r.xMin(), r.yMax(), 0}, Vector3{r.xMax(), r.yMax(), 0},
            Vector3{r.xMax(), r.yMin(), 0}};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    std::array<Vector3, 4> corners = GetLocalCorners();
    if (Node* node = GetNode()) {
        Matrix4x4 m = node->LocalToWorldMatrix();
        for (Vector3& c : corners) c = m.MultiplyPoint3x4(c);
    }
    return corners;
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    if (!std::isfinite(size)) throw std::invalid_argument("RectTransform: size must be finite");
    int i = static_cast<int>(axis);
    if (i != 0 && i != 1) throw std::invalid_argument("RectTransform: unknown axis");
    Vector2 d = sizeDelta;
    // The stretched part comes off first: size 150 in a parent 200 wide with anchors 0 and 1 needs
    // a size delta of -50.
    d[i] = size - ParentSize()[i] * (anchorMax[i] - anchorMin[i]);
    SetSizeDelta(d);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    if (!std::isfinite(inset) || !std::isfinite(size))
        throw std::invalid_argument("RectTransform: inset and size must be finite");
    int e = static_cast<int>(edge);
    if (e < 0 || e > 3) throw std::invalid_argument("RectTransform: unknown edge");
    int axis = e >= 2 ? 1 : 0;
    bool farEdge = e == 1 || e == 2;  // right or top
    float anchor = farEdge ? 1.f : 0.f;
    // Starting from copies of the current values leaves the other axis as it was.
    Vector2 aMin = anchorMin, aMax = anchorMax, pv = pivot, sd = sizeDelta;
    aMin[axis] = anchor;
    aMax[axis] = anchor;
    sd[axis] = size;
    SetAnchorMin(aMin);
    SetAnchorMax(aMax);
    SetSizeDelta(sd);
    Vector2 anchored = AnchoredPosition();
    // For the right edge with inset 10, size 50 and pivot 0.5 this is -10 - 25 = -35, which puts
    // the right side 10 inside the parent's edge.
    anchored[axis] = farEdge ? -inset - size * (1.f - pv[axis]) : inset + size * pv[axis];
    SetAnchoredPosition(anchored);
}

void RectTransform::VisitFields(FieldVisitor& visitor) {
    visitor.Field("anchorMin", anchorMin);
    visitor.Field("anchorMax", anchorMax);
    visitor.Field("pivot", pivot);
    visitor.Field("sizeDelta", sizeDelta);
}

}  // namespace zorvan::engine
