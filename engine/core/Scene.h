#pragma once
// A loaded scene owns its root nodes, in order.
#include <memory>
#include <string>
#include <vector>

namespace zorvan::engine {

class Node;
namespace detail {
class World;
}

class Scene {
public:
    Scene(std::string name, int buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return name; }
    int BuildIndex() const { return buildIndex; }
    bool IsLoaded() const { return loaded; }
    int RootCount() const { return static_cast<int>(roots.size()); }
    std::vector<Node*> GetRootGameObjects() const;
    // Without copying the list (per-frame walks); throws std::out_of_range.
    Node* GetRoot(int index) const { return roots.at(static_cast<size_t>(index)).get(); }

private:
    friend class Node;
    friend class SceneManager;
    friend class Player;
    friend class detail::World;

    // Ownership moves of root nodes; they keep the node's scene pointer right.
    std::unique_ptr<Node> TakeRoot(Node* node);  // null when the node is no root here
    Node* AddRoot(std::unique_ptr<Node> node);

    std::string name;
    int buildIndex;
    bool loaded = true;
    std::vector<std::unique_ptr<Node>> roots;
};

}  // namespace zorvan::engine
