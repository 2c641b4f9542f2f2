#pragma once
// The root of a UI tree. A root canvas in a screen-space mode is sized to the screen, so in
// overlay mode a UI world position is a screen pixel position.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Event.h"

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

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int32_t sortingOrder = 0;
    float scaleFactor = 1.f;
    Event<>::Token screenToken = 0;
};

}  // namespace zorvan::engine
