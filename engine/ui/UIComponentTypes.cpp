// Registers the UI component types by name so prefabs can hold them, and points cameras at
// the screen the UI is laid out for.
#include "engine/core/ComponentRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/Outline.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace zorvan::engine {
namespace {

// The lambda runs once, when this constant is initialised, so no one has to call a registration
// function; the bool exists only to give it something to initialise. The order against statics in
// other source files is not fixed, so nothing here may rely on them being ready.
const bool registered = [] {
    // Prefabs refer to types by these strings, so renaming one cuts off prefabs holding the old
    // name.
    ComponentRegistry::Register<RectTransform>("RectTransform");
    ComponentRegistry::Register<Canvas>("Canvas");
    ComponentRegistry::Register<CanvasGroup>("CanvasGroup");
    ComponentRegistry::Register<Image>("Image");
    ComponentRegistry::Register<Text>("Text");
    ComponentRegistry::Register<ScrollRect>("ScrollRect");
    ComponentRegistry::Register<EventSystem>("EventSystem");
    ComponentRegistry::Register<EventTrigger>("EventTrigger");
    ComponentRegistry::Register<Toggle>("Toggle");
    ComponentRegistry::Register<Dropdown>("Dropdown");
    ComponentRegistry::Register<Scrollbar>("Scrollbar");
    // The size is read whenever the lambda is called, not captured now, so a later resize is seen.
    Camera::SetDisplaySource([] { return Vector2Int{Screen::Width(), Screen::Height()}; });
    ComponentRegistry::Register<LayoutElement>("LayoutElement");
    ComponentRegistry::Register<Shadow>("Shadow");
    ComponentRegistry::Register<Outline>("Outline");
    return true;
}();

}  // namespace
}  // namespace zorvan::engine
