#pragma once
// The UI's event hub: which system is current, which object is selected, UI raycasts, and
// the pointer input module it runs every frame. The current system is the one enabled last
// that is still enabled; none when there is no live one.
#include <vector>

#include "engine/core/Component.h"
#include "engine/ui/PointerInputModule.h"

namespace zorvan::engine {

class EventSystem final : public Component {
public:
    EventSystem() = default;
    EventSystem(const EventSystem& other) : Component(other), pixelDragThreshold(other.pixelDragThreshold) {}

    static EventSystem* Current();

    Node* CurrentSelectedGameObject() const { return selected.Get(); }
    void SetSelectedGameObject(Node* node) { selected = node; }
    int PixelDragThreshold() const { return pixelDragThreshold; }
    // Negative values become 0.
    void SetPixelDragThreshold(int pixels) { pixelDragThreshold = pixels < 0 ? 0 : pixels; }

    // Topmost first; see UIRaycaster.
    void RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results) const;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void VisitFields(FieldVisitor& visitor) override;

private:
    PointerInputModule module;
    Ref<Node> selected;
    int32_t pixelDragThreshold = 10;
};

}  // namespace zorvan::engine
