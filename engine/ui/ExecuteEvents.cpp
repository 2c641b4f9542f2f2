/*
 * Hands each nested event delivery its own reusable list of component ids, with a shared depth
 * counter that grows and shrinks with ComponentList lifetimes.
 */
#include "engine/ui/ExecuteEvents.h"

#include <memory>

namespace zorvan::engine::ExecuteEvents::detail {

namespace {

struct Levels {
    // Held by pointer so that adding a level never moves a list an outer delivery is still
    // reading.
    std::vector<std::unique_ptr<std::vector<ObjectId>>> lists;
    size_t depth = 0;
};

Levels& levels() {
    static Levels l;
    return l;
}

}  // namespace

ComponentList::ComponentList(const Node& node) {
    Levels& l = levels();
    if (l.depth == l.lists.size()) l.lists.push_back(std::make_unique<std::vector<ObjectId>>());
    ids = l.lists[l.depth++].get();
    ids->clear();
    for (int i = 0; i < node.ComponentCount(); ++i) ids->push_back(node.GetComponentAt(i)->Id());
}

ComponentList::~ComponentList() { --levels().depth; }

}  // namespace zorvan::engine::ExecuteEvents::detail
