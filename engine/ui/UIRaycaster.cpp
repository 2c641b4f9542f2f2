#include "engine/ui/UIRaycaster.h"

#include <algorithm>

#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransformUtility.h"

namespace zorvan::engine::UIRaycaster {

namespace {

struct Walk {
    Vector2 screen;
    Ray ray;
    Camera* camera;
    int sortingOrder;
    int canvasIndex;
    int depth = 0;
    std::vector<RaycastResult>& out;
};

// Pre-order, so a node's depth comes after its parent's and its earlier siblings' subtrees.
void Visit(Walk& w, Node& node, const Matrix4x4& parentToWorld, bool blocked) {
    if (!node.ActiveSelf()) return;
    const Matrix4x4 toWorld =
        parentToWorld * Matrix4x4::TRS(node.LocalPosition(), node.LocalRotation(), node.LocalScale());
    Graphic* graphic = nullptr;
    RectTransform* rect = nullptr;
    for (int i = 0; i < node.ComponentCount(); ++i) {
        Component* c = node.GetComponentAt(i);
        if (auto* group = dynamic_cast<CanvasGroup*>(c); group && group->Enabled())
            blocked = group->IgnoreParentGroups() ? !group->BlocksRaycasts() : blocked || !group->BlocksRaycasts();
        else if (auto* g = dynamic_cast<Graphic*>(c); g && !graphic)
            graphic = g;
        else if (auto* r = dynamic_cast<RectTransform*>(c))
            rect = r;
    }
    if (graphic && rect) {
        const int depth = w.depth++;
        Vector3 local;
        if (!blocked && graphic->IsActiveAndEnabled() && graphic->RaycastTarget() &&
            !graphic->GetCanvasRenderer().Cull() && RectTransformUtility::detail::LocalPoint(toWorld, w.ray, local) &&
            rect->GetRect().Contains({local.x, local.y})) {
            RaycastResult& r = w.out.emplace_back();
            r.gameObject = &node;
            r.graphic = graphic;
            r.camera = w.camera;
            r.worldPosition = toWorld.MultiplyPoint3x4(local);
            r.distance = w.camera ? Vector3::Distance(w.ray.origin, r.worldPosition) : 0.f;
            r.depth = depth;
            r.sortingOrder = w.sortingOrder;
            r.screenPosition = w.screen;
            r.index = w.canvasIndex;  // renumbered once sorted
        }
    }
    for (int i = 0; i < node.ChildCount(); ++i) Visit(w, *node.Child(i), toWorld, blocked);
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
        Visit(w, *node, parent ? parent->LocalToWorldMatrix() : Matrix4x4::Identity(), blocked);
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
