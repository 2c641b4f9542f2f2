#include "engine/ui/ExecuteEvents.h"

namespace zorvan::engine::ExecuteEvents::detail {

void CollectComponents(const Node& node, std::vector<ObjectId>& out) {
    out.clear();
    for (int i = 0; i < node.ComponentCount(); ++i) out.push_back(node.GetComponentAt(i)->Id());
}

}  // namespace zorvan::engine::ExecuteEvents::detail
