/*
 * Registers the button type by name during static initialisation and runs the click listeners on a
 * press.
 */
#include "engine/controls/Button.h"

#include "engine/core/ComponentRegistry.h"

namespace zorvan::engine {

namespace {

const bool registered = [] {
    ComponentRegistry::Register<Button>("Button");
    return true;
}();

}  // namespace

void Button::Press() {
    if (IsActiveAndEnabled()) onClick.Invoke();
}

}  // namespace zorvan::engine
