#pragma once
// Component types by name, so prefabs can name the components they hold. Engine, system and
// hot-loaded game logic register their types here.
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Component.h"

namespace zorvan::engine {

class ComponentRegistry {
public:
    using Factory = std::unique_ptr<Component> (*)();

    template <typename T>
    static void Register(std::string name) {
        Add(std::move(name), typeid(T), [] { return Component::Create<T>(); });
    }
    // A name registered again takes the newer type (reloaded game logic).
    static void Add(std::string name, std::type_index type, Factory factory);
    static bool Remove(std::string_view name);
    // Null for an unknown name.
    static std::unique_ptr<Component> Create(std::string_view name);
    static bool Has(std::string_view name);
    // Empty for an unregistered type.
    static std::string NameOf(const Component& component);
    static std::vector<std::string> Names();
};

}  // namespace zorvan::engine
