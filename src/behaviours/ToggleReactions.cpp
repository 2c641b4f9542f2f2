/*
 * Connects each component to the toggle on its own node through one helper, called from Start.
 * Reactions run on value changes; Start itself applies no state, so objects and colours stay as
 * set up until then. Empty references are skipped.
 */
#include "src/behaviours/ToggleReactions.h"

#include <functional>

#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/ui/Toggle.h"

namespace zorvan {
namespace {

// The toggle on the component's node, or a logged error naming the component.
void ListenToToggle(engine::Component& c, const char* component, std::function<void(bool)> reaction) {
    auto* toggle = c.GetComponent<engine::Toggle>();
    // Without a toggle nothing is registered and the component stays inert.
    if (!toggle) {
        engine::Log::Error(std::string(component) + " on \"" + c.GetNode()->Name() + "\" has no toggle to follow");
        return;
    }
    toggle->OnValueChanged().AddListener(std::move(reaction));
}

}  // namespace

void ToggleChange_BottomUI::Start() {
    ListenToToggle(*this, "ToggleChange_BottomUI", [this](bool isOn) {
        if (engine::Node* n = Object.Get()) n->SetActive(isOn);
    });
}

void ToggleChange_BottomUIs::Start() {
    ListenToToggle(*this, "ToggleChange_BottomUIs", [this](bool isOn) {
        // With the toggle off, entries flagged true are hidden and those flagged false shown, so
        // one list can swap two sets.
        for (auto& [object, flag] : Objects)
            if (engine::Node* n = object.Get()) n->SetActive(flag ? isOn : !isOn);
    });
}

// Public, so other code can also apply the colours directly.
void ToggleColorChange::Notify(bool isOn) {
    for (auto& g : gs)
        if (engine::Graphic* graphic = g.Get()) graphic->SetColor(isOn ? on : off);
}

void ToggleColorChange::Start() {
    ListenToToggle(*this, "ToggleColorChange", [this](bool isOn) { Notify(isOn); });
}

void ToggleTextChange::Start() {
    ListenToToggle(*this, "ToggleTextChange", [this](bool isOn) {
        if (engine::Text* t = text.Get()) t->SetColor(isOn ? on : off);
    });
}

}  // namespace zorvan
