/*
 * Tracks enabled event systems in a shared list, the last one being current. Enabling appends,
 * disabling removes, and only the current system runs its input module on Update.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/ui/UIRaycaster.h"

namespace zorvan::engine {

namespace {

std::vector<EventSystem*>& enabledSystems() {
    static std::vector<EventSystem*> systems;
    return systems;
}

}  // namespace

EventSystem* EventSystem::Current() {
    const auto& systems = enabledSystems();
    return systems.empty() ? nullptr : systems.back();
}

void EventSystem::RaycastAll(const PointerEventData& eventData, std::vector<RaycastResult>& results) const {
    UIRaycaster::RaycastAll(eventData.position, results);
}

void EventSystem::OnEnable() { enabledSystems().push_back(this); }

void EventSystem::OnDisable() {
    // Removes from any position: with A then B enabled, disabling B makes A current again.
    std::erase(enabledSystems(), this);
    module.Clear();
}

void EventSystem::Update() {
    // Only the current system reads the input, so two systems never deliver one touch twice.
    if (Current() == this) module.Process(*this);
}

void EventSystem::VisitFields(FieldVisitor& visitor) { visitor.Field("pixelDragThreshold", pixelDragThreshold); }

}  // namespace zorvan::engine
