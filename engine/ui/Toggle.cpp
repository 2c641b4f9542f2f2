/*
 * Keeps a switch's state and its graphic in step, with clicks going through the same notifying
 * setter as code.
 */
#include "engine/ui/Toggle.h"

namespace zorvan::engine {

void Toggle::SetIsOn(bool value) {
    if (value == isOn) return;
    SetIsOnWithoutNotify(value);
    // Runs last, so listeners already find the new state and graphic in place.
    onValueChanged.Invoke(isOn);
}

void Toggle::SetIsOnWithoutNotify(bool value) {
    isOn = value;
    ShowGraphic();
}

void Toggle::SetGraphic(Graphic* value) {
    graphic = value;
    ShowGraphic();
}

void Toggle::ShowGraphic() {
    // Hides through the renderer's alpha, leaving the graphic's own colour untouched.
    if (Graphic* g = graphic.Get()) g->GetCanvasRenderer().SetAlpha(isOn ? 1.f : 0.f);
}

void Toggle::OnPointerClick(PointerEventData& eventData) {
    (void)eventData;
    if (IsActiveAndEnabled() && interactable) SetIsOn(!isOn);
}

void Toggle::VisitFields(FieldVisitor& visitor) {
    visitor.Field("isOn", isOn);
    visitor.Field("interactable", interactable);
    visitor.Field("graphic", graphic);
}

}  // namespace zorvan::engine
