/*
 * Holds a bar's value and handle size, refusing NaN before clamping either to [0, 1]; only a
 * changed value is announced.
 */
#include "engine/ui/Scrollbar.h"

#include <cmath>
#include <stdexcept>

#include "engine/core/Mathf.h"

namespace zorvan::engine {

void Scrollbar::SetValue(float v) {
    if (std::isnan(v)) throw std::invalid_argument("Scrollbar: value must be a number");
    v = Mathf::Clamp01(v);
    // Compared after clamping, so setting 1.5 on a bar already at 1 stays silent.
    if (v == value) return;
    value = v;
    onValueChanged.Invoke(value);
}

void Scrollbar::SetSize(float v) {
    if (std::isnan(v)) throw std::invalid_argument("Scrollbar: size must be a number");
    size = Mathf::Clamp01(v);
}

void Scrollbar::VisitFields(FieldVisitor& visitor) {
    visitor.Field("value", value);
    visitor.Field("size", size);
    visitor.Field("targetGraphic", targetGraphic);
}

}  // namespace zorvan::engine
