#pragma once
// The root of a UI tree. A root canvas in a screen-space mode is sized to the screen, so in
// overlay mode a UI world position is a screen pixel position.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/render2d/Camera.h"

namespace zorvan::engine {

enum class RenderMode : int32_t { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas final : public Component {
public:
    Canvas() = default;
    Canvas(const Canvas& other);

    RenderMode GetRenderMode() const { return renderMode; }
    // Throws std::invalid_argument for a value outside the enumeration.
    void SetRenderMode(RenderMode mode);
    int SortingOrder() const { return sortingOrder; }
    void SetSortingOrder(int order) { sortingOrder = order; }
    float ScaleFactor() const { return scaleFactor; }
    // Throws std::invalid_argument unless positive and finite.
    void SetScaleFactor(float factor);

    // The camera a ScreenSpaceCamera or WorldSpace canvas is seen through; null for none.
    Camera* WorldCamera() const { return worldCamera.Get(); }
    void SetWorldCamera(Camera* camera) { worldCamera = camera; }
    // The camera pointer positions pass through to reach this canvas: null for an overlay
    // canvas (screen = world), the world camera otherwise (a camera canvas without one
    // behaves as an overlay; a world canvas falls back to the main camera).
    Camera* EventCamera() const;
    // Enabled root canvases, in the order they were enabled.
    static const std::vector<Canvas*>& LiveRootCanvases();

    // No canvas above this one.
    bool IsRootCanvas() const;
    // The topmost canvas at or above this one.
    Canvas* RootCanvas() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;
    void VisitFields(FieldVisitor& visitor) override;

private:
    // Sizes a screen-space root canvas to the screen.
    void FitToScreen();
    // Keeps the live root list in step with enable state and parenting.
    void UpdateListing();

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int32_t sortingOrder = 0;
    float scaleFactor = 1.f;
    Ref<Camera> worldCamera;
    bool listed = false;
    Event<>::Token screenToken = 0;
};

}  // namespace zorvan::engine
