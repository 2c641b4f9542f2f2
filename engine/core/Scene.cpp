/*
 * Moves root nodes in and out of a scene's ordered list, passing ownership along with them.
 */
#include "engine/core/Scene.h"

#include "engine/core/Node.h"

namespace zorvan::engine {

Scene::Scene(std::string n, int index) : name(std::move(n)), buildIndex(index) {}
// Defined here because destroying the owned roots needs the complete Node type.
Scene::~Scene() = default;

std::unique_ptr<Node> Scene::TakeRoot(Node* node) {
    for (auto it = roots.begin(); it != roots.end(); ++it)
        if (it->get() == node) {
            // Ownership must leave the slot before the erase, which would otherwise delete the
            // node.
            std::unique_ptr<Node> owned = std::move(*it);
            roots.erase(it);
            owned->scene = nullptr;
            return owned;
        }
    return nullptr;
}

Node* Scene::AddRoot(std::unique_ptr<Node> node) {
    node->scene = this;
    roots.push_back(std::move(node));
    return roots.back().get();
}

std::vector<Node*> Scene::GetRootGameObjects() const {
    std::vector<Node*> out;
    out.reserve(roots.size());
    for (const auto& r : roots) out.push_back(r.get());
    return out;
}

}  // namespace zorvan::engine
