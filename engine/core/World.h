#pragma once
// Engine-internal: the per-frame lists and lifecycle transitions behind Node and Component.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector.h"

namespace zorvan::engine {
class Component;
class Node;
}  // namespace zorvan::engine

namespace zorvan::engine::detail {

class World {
public:
    enum List { UpdateList, LateUpdateList, FixedUpdateList, ListCount };

    static World& Get();

    // Brings every component of the subtree to the state its node and flag ask for.
    void Refresh(Node& root);
    void Refresh(Component& component);
    void DestroyNow(Node& node);
    void DestroyNow(Component& component);
    void DestroyLater(Object& object);
    // Deep copy placed under parent (or as a root of the active scene), then woken.
    struct Pose {
        Vector3 position;
        Quaternion rotation;
    };
    Node* Instantiate(const Node& original, Node* parent, const Pose* pose = nullptr);

    void RunStarts();
    void Run(List list);
    void RunPendingDestroys();

    void SetObserver(void (*observer)(Component&)) { this->observer = observer; }
    void Reset();

private:
    void Enter(Component& c);
    void Join(Component& c);
    void Leave(Component& c);
    void Remove(List list, Component& c);
    void Compact(List list);
    void MarkDestroying(Node& node);
    void Retire(Node& node);
    std::unique_ptr<Node> Clone(const Node& original, std::vector<std::pair<ObjectId, Object*>>& copies);

    friend class zorvan::engine::Component;

    std::vector<Component*> lists[ListCount];
    size_t holes[ListCount] = {};
    int running = 0;  // > 0 while a list runs: compaction waits
    std::vector<ObjectId> pendingStarts;
    std::vector<ObjectId> pendingDestroys;
    void (*observer)(Component&) = nullptr;
};

}  // namespace zorvan::engine::detail
