#include "engine/ui/UIRaycaster.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/core/FrameHooks.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransformUtility.h"

namespace zorvan::engine::UIRaycaster {

namespace {

struct Walk {
    Vector2 screen;
    Ray ray;  // in world space
    Camera* camera;
    int sortingOrder;
    int canvasIndex;
    int depth = 0;
    std::vector<RaycastResult>& out;
};

// The ray carried into each node's local space as the walk goes down: the inverse of one
// translate-rotate-scale step per node, no matrices.
struct LocalRay {
    Vector3 origin, direction;
    bool valid = true;
    LocalRay Into(const Node& node) const {
        const Vector3 s = node.LocalScale();
        if (s.x == 0 || s.y == 0 || s.z == 0) return {{}, {}, false};
        const Quaternion q = node.LocalRotation();
        Vector3 o = origin - node.LocalPosition();
        Vector3 d = direction;
        // Most UI nodes are not rotated.
        if (q.x != 0 || q.y != 0 || q.z != 0) {
            const Quaternion back = Quaternion::Inverse(q);
            o = back * o;
            d = back * d;
        }
        return {{o.x / s.x, o.y / s.y, o.z / s.z}, {d.x / s.x, d.y / s.y, d.z / s.z}, valid};
    }
    // Where the ray meets the node's z = 0 plane, in front of its start.
    bool OnPlane(Vector2& p) const {
        if (!valid || std::fabs(direction.z) < 1e-12f) return false;
        const float t = -origin.z / direction.z;
        if (!(t >= 0) || !std::isfinite(t)) return false;
        p = {origin.x + direction.x * t, origin.y + direction.y * t};
        return true;
    }
};

enum class Kind : uint8_t { Other, Rect, Group, Graphic };

// What a component is to the raycast, remembered by its type: a type's identity compares as
// a pointer, where a cast per component would search the class hierarchy by name.
Kind KindOf(Component& c) {
    struct Known {
        const std::type_info* type;
        Kind kind;
    };
    static std::vector<Known> known;
    static FrameHooks::Token forget = 0;
    if (!forget)
        // Game logic unloaded with its engine instance may leave its types' addresses to others.
        forget = FrameHooks::Add(FrameHooks::Phase::Shutdown, [] {
            known.clear();
            forget = 0;
        });
    const std::type_info* type = &typeid(c);
    for (const Known& k : known)
        if (k.type == type) return k.kind;
    const Kind kind = dynamic_cast<RectTransform*>(&c) ? Kind::Rect
                      : dynamic_cast<CanvasGroup*>(&c) ? Kind::Group
                      : dynamic_cast<Graphic*>(&c)     ? Kind::Graphic
                                                       : Kind::Other;
    known.push_back({type, kind});
    return kind;
}

// Pre-order, so a node's depth comes after its parent's and its earlier siblings' subtrees.
void Visit(Walk& w, Node& node, const LocalRay& parentRay, bool blocked) {
    if (!node.ActiveSelf()) return;
    const LocalRay ray = parentRay.Into(node);
    Graphic* graphic = nullptr;
    RectTransform* rect = nullptr;
    for (int i = 0; i < node.ComponentCount(); ++i) {
        Component* c = node.GetComponentAt(i);
        switch (KindOf(*c)) {
            case Kind::Rect: rect = static_cast<RectTransform*>(c); break;
            case Kind::Group: {
                auto* group = static_cast<CanvasGroup*>(c);
                if (group->Enabled())
                    blocked = group->IgnoreParentGroups() ? !group->BlocksRaycasts() : blocked || !group->BlocksRaycasts();
                break;
            }
            case Kind::Graphic:
                if (!graphic) graphic = static_cast<Graphic*>(c);
                break;
            case Kind::Other: break;
        }
    }
    if (graphic && rect) {
        const int depth = w.depth++;
        Vector2 local;
        if (!blocked && graphic->IsActiveAndEnabled() && graphic->RaycastTarget() &&
            !graphic->GetCanvasRenderer().Cull() && ray.OnPlane(local) && rect->GetRect().Contains(local)) {
            RaycastResult& r = w.out.emplace_back();
            r.gameObject = &node;
            r.graphic = graphic;
            r.camera = w.camera;
            r.worldPosition = node.TransformPoint(Vector3{local.x, local.y, 0});
            r.distance = w.camera ? Vector3::Distance(w.ray.origin, r.worldPosition) : 0.f;
            r.depth = depth;
            r.sortingOrder = w.sortingOrder;
            r.screenPosition = w.screen;
            r.index = w.canvasIndex;  // renumbered once sorted
        }
    }
    for (int i = 0; i < node.ChildCount(); ++i) Visit(w, *node.Child(i), ray, blocked);
}

}  // namespace

void RaycastAll(Vector2 screenPoint, std::vector<RaycastResult>& results) {
    results.clear();
    int canvasIndex = 0;
    for (Canvas* canvas : Canvas::LiveRootCanvases()) {
        Node* node = canvas->GetNode();
        if (!node || !node->ActiveInHierarchy()) continue;
        Camera* camera = canvas->EventCamera();
        Walk w{screenPoint, RectTransformUtility::detail::ScreenRay(screenPoint, camera), camera,
               canvas->SortingOrder(), canvasIndex++, 0, results};
        const Node* parent = node->Parent();
        // Groups above the canvas count too.
        bool blocked = false;
        for (const Node* p = parent; p; p = p->Parent())
            if (auto* g = p->GetComponent<CanvasGroup>(); g && g->Enabled() && !g->BlocksRaycasts()) blocked = true;
        LocalRay ray{w.ray.origin, w.ray.direction};
        if (parent) {
            const Matrix4x4 toParent = parent->WorldToLocalMatrix();
            ray = {toParent.MultiplyPoint3x4(w.ray.origin), toParent.MultiplyVector(w.ray.direction)};
        }
        Visit(w, *node, ray, blocked);
    }
    std::sort(results.begin(), results.end(), [](const RaycastResult& a, const RaycastResult& b) {
        const bool overlayA = !a.camera.Alive(), overlayB = !b.camera.Alive();
        if (overlayA != overlayB) return overlayA;
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        // Of two canvases with the same order, the one enabled later draws on top.
        if (a.index != b.index) return a.index > b.index;
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.distance < b.distance;
    });
    for (size_t i = 0; i < results.size(); ++i) results[i].index = static_cast<int>(i);
}

}  // namespace zorvan::engine::UIRaycaster
