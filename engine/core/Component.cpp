/*
 * Links components to the world: destruction takes them out of each of its lists, and a changed
 * enabled flag is stored before Refresh reads the component.
 */
#include "engine/core/Component.h"

#include "engine/core/World.h"

namespace zorvan::engine {

Component::~Component() {
    auto& world = detail::World::Get();
    for (int list = 0; list < detail::World::ListCount; ++list)
        world.Remove(static_cast<detail::World::List>(list), *this);
}

void Component::SetEnabled(bool value) {
    if (enabled == value) return;
    enabled = value;
    detail::World::Get().Refresh(*this);
}

void SetDeactivationObserver(ComponentObserver observer) { detail::World::Get().SetObserver(observer); }

}  // namespace zorvan::engine
