#include "engine/core/Scene.h"

#include "engine/core/Node.h"

namespace zorvan::engine {

Scene::Scene(std::string n, int index) : name(std::move(n)), buildIndex(index) {}
Scene::~Scene() = default;

std::vector<Node*> Scene::GetRootGameObjects() const {
    std::vector<Node*> out;
    out.reserve(roots.size());
    for (const auto& r : roots) out.push_back(r.get());
    return out;
}

}  // namespace zorvan::engine
