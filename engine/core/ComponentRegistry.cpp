/*
 * Keeps one process-wide map from name to type and factory, which every call here goes through.
 * The map has no lock of its own, so it must not change while another thread uses it.
 */
#include "engine/core/ComponentRegistry.h"

#include <map>
#include <typeinfo>

namespace zorvan::engine {

namespace {

struct Entry {
    std::type_index type;
    ComponentRegistry::Factory factory;
};

// Built on first use, because types register from static initialisers in other files, whose order
// is not fixed.
std::map<std::string, Entry, std::less<>>& entries() {
    static std::map<std::string, Entry, std::less<>> e;
    return e;
}

}  // namespace

void ComponentRegistry::Add(std::string name, std::type_index type, Factory factory) {
    if (name.empty() || !factory) throw std::invalid_argument("component type needs a name and a factory");
    entries().insert_or_assign(std::move(name), Entry{type, factory});
}

bool ComponentRegistry::Remove(std::string_view name) {
    auto it = entries().find(name);
    if (it == entries().end()) return false;
    entries().erase(it);
    return true;
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) {
    auto it = entries().find(name);
    return it == entries().end() ? nullptr : it->second.factory();
}

bool ComponentRegistry::Has(std::string_view name) { return entries().find(name) != entries().end(); }

// typeid on a reference gives the dynamic type, so a derived component is not found under its
// base's name. With two names for one type, the first in name order wins.
std::string ComponentRegistry::NameOf(const Component& component) {
    const std::type_index type(typeid(component));
    for (const auto& [name, entry] : entries())
        if (entry.type == type) return name;
    return {};
}

std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> out;
    for (const auto& [name, entry] : entries()) out.push_back(name);
    return out;
}

}  // namespace zorvan::engine
