#pragma once
// A bar with a handle: the value says where the handle stands (0..1), the size how much of
// the bar it covers (0..1). The target graphic is what the bar draws, often the handle image.
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/ui/Graphic.h"

namespace zorvan::engine {

class Scrollbar : public Component {
public:
    Scrollbar() = default;
    // A copy keeps no listeners.
    Scrollbar(const Scrollbar& other)
        : Component(other), value(other.value), size(other.size), targetGraphic(other.targetGraphic) {}

    float Value() const { return value; }
    // Clamped to [0, 1]; NaN is refused with std::invalid_argument. Listeners hear changes.
    void SetValue(float v);
    float Size() const { return size; }
    // Clamped to [0, 1]; NaN is refused with std::invalid_argument.
    void SetSize(float v);
    Graphic* TargetGraphic() const { return targetGraphic.Get(); }
    void SetTargetGraphic(Graphic* g) { targetGraphic = g; }
    Event<float>& OnValueChanged() { return onValueChanged; }

    void VisitFields(FieldVisitor& visitor) override;

private:
    float value = 0;
    float size = 0.2f;
    Ref<Graphic> targetGraphic;
    Event<float> onValueChanged;
};

}  // namespace zorvan::engine
