/*
 * Keeps a process-wide list of enabled root canvases and fits screen-space roots to the screen.
 * Enabling, disabling and reparenting update the list; enabling, reparenting and changes of
 * resolution, mode or scale refit the rectangle. Both paths ask IsRootCanvas, which walks the
 * parents each time, so root status is never stored.
 */
#include "engine/ui/Canvas.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/Node.h"
#include "engine/ui/EnumField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"

namespace zorvan::engine {

namespace {

std::vector<Canvas*>& liveRoots() {
    static std::vector<Canvas*> roots;
    return roots;
}

}  // namespace

// The listing flag and screen token keep their defaults. A copied flag would make UpdateListing
// skip adding the copy, and a copied token would keep OnEnable from subscribing it.
Canvas::Canvas(const Canvas& other)
    : Component(other),
      renderMode(other.renderMode),
      sortingOrder(other.sortingOrder),
      scaleFactor(other.scaleFactor),
      worldCamera(other.worldCamera) {}

const std::vector<Canvas*>& Canvas::LiveRootCanvases() { return liveRoots(); }

Camera* Canvas::EventCamera() const {
    switch (renderMode) {
        case RenderMode::ScreenSpaceOverlay: return nullptr;
        case RenderMode::ScreenSpaceCamera: return worldCamera.Get();
        case RenderMode::WorldSpace: return worldCamera.Get() ? worldCamera.Get() : Camera::Main();
    }
    return nullptr;
}

void Canvas::UpdateListing() {
    const bool wanted = IsActiveAndEnabled() && IsRootCanvas();
    if (wanted == listed) return;
    listed = wanted;
    if (wanted) liveRoots().push_back(this);
    else std::erase(liveRoots(), this);
}

void Canvas::SetRenderMode(RenderMode mode) {
    auto v = static_cast<int32_t>(mode);
    if (v < 0 || v > 2) throw std::invalid_argument("Canvas: unknown render mode " + std::to_string(v));
    renderMode = mode;
    FitToScreen();
}

void Canvas::SetScaleFactor(float factor) {
    // Written as a negated comparison so that NaN is refused too.
    if (!(factor > 0) || !std::isfinite(factor)) throw std::invalid_argument("Canvas: scale factor must be positive");
    scaleFactor = factor;
    FitToScreen();
}

bool Canvas::IsRootCanvas() const {
    Node* node = GetNode();
    for (Node* p = node ? node->Parent() : nullptr; p; p = p->Parent())
        if (p->GetComponent<Canvas>()) return false;
    return true;
}

Canvas* Canvas::RootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    Node* node = GetNode();
    for (Node* p = node ? node->Parent() : nullptr; p; p = p->Parent())
        if (auto* c = p->GetComponent<Canvas>()) root = c;
    return root;
}

void Canvas::OnEnable() {
    // A token of 0 means not subscribed, so a repeated enable adds no second handler.
    if (!screenToken) screenToken = Screen::ResolutionChanged().Add([this] { FitToScreen(); });
    FitToScreen();
    UpdateListing();
}

void Canvas::OnDisable() {
    // Leaving the list relies on IsActiveAndEnabled already being false when this runs.
    UpdateListing();
    Screen::ResolutionChanged().Remove(screenToken);
    screenToken = 0;
}

void Canvas::OnTransformParentChanged() {
    UpdateListing();
    FitToScreen();
}

void Canvas::FitToScreen() {
    if (!IsActiveAndEnabled() || renderMode == RenderMode::WorldSpace || !IsRootCanvas()) return;
    Node* node = GetNode();
    auto* rt = node->GetComponent<RectTransform>();
    if (!rt) return;
    const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetPivot({0.5f, 0.5f});
    // Dividing here cancels the local scale set next: at 1920x1080 and factor 2 the size is
    // 960x540 units, drawn at twice that. With the pivot centred at (960, 540), the rectangle
    // spans the screen from (0, 0).
    rt->SetSizeDelta({w / scaleFactor, h / scaleFactor});
    node->SetLocalScale({scaleFactor, scaleFactor, scaleFactor});
    node->SetLocalRotation(Quaternion::Identity());
    node->SetPosition({w / 2.f, h / 2.f, 0.f});
}

void Canvas::VisitFields(FieldVisitor& visitor) {
    detail::VisitEnum(visitor, "renderMode", renderMode, 2);
    visitor.Field("sortingOrder", sortingOrder);
    visitor.Field("scaleFactor", scaleFactor);
    // A loaded value bypasses SetScaleFactor, so a bad one becomes 1 here instead of throwing;
    // FitToScreen divides by it.
    if (!(scaleFactor > 0) || !std::isfinite(scaleFactor)) scaleFactor = 1.f;
}

}  // namespace zorvan::engine
