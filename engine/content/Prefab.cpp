/*
 * Builds a shared template whose node tree PrefabFormat reads from JSON, and makes copies of that
 * tree on request; after the tree is released, a request yields null.
 */
#include "engine/content/Prefab.h"

#include "engine/content/PrefabFormat.h"
#include "engine/core/Instantiate.h"

namespace zorvan::engine {

Prefab::Prefab(std::string name, std::unique_ptr<Node> root) : Asset(std::move(name)), root(std::move(root)) {}

Node* Prefab::Instantiate(Node* parent) const { return root ? engine::Instantiate(*root, parent) : nullptr; }

std::shared_ptr<Prefab> Prefab::Parse(std::string name, std::span<const uint8_t> json) {
    return std::make_shared<Prefab>(std::move(name), PrefabFormat::Read(json));
}

}  // namespace zorvan::engine
