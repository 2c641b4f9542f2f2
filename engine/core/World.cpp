/*
 * Takes components through their life: waking, enabling, starting, per-frame calls and
 * destruction, and makes deep copies of node trees. Refresh compares the wanted state with the
 * live flag and calls Awake, OnEnable or OnDisable; RunStarts then calls Start and joins the
 * component to the lists that Run walks. Callbacks may destroy objects, so ids are kept across
 * them and looked up again. Leaving a list only nulls the entry, and the hole is closed once no
 * list is running.
 */
#include "engine/core/World.h"

#include <exception>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"

#include <stdexcept>
#include <string>
#include <typeinfo>

namespace zorvan::engine::detail {

namespace {

// Game code must not take the frame loop down: a throwing callback is logged and skipped.
template <typename F>
void Guarded(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Log::Exception(e);
    } catch (...) {
        Log::Error("unknown exception in a component callback");
    }
}

bool Gone(ObjectId id) { return Object::Find(id) == nullptr; }

// The cast is unchecked: pass only ids taken from components, since a node's id would give a
// wrongly typed pointer.
Component* FindComponent(ObjectId id) { return static_cast<Component*>(Object::Find(id)); }

}  // namespace

World& World::Get() {
    static World world;
    return world;
}

// Walks snapshots of ids, because Awake or OnEnable may add, remove or destroy components and
// children meanwhile. A node's own components go before its children.
void World::Refresh(Node& root) {
    const ObjectId rootId = root.Id();
    std::vector<ObjectId> ids;
    ids.reserve(root.components.size());
    for (auto& c : root.components) ids.push_back(c->Id());
    for (ObjectId id : ids)
        if (Component* c = FindComponent(id)) Refresh(*c);
    // One of the components may have destroyed the node, and then its children must not be read.
    if (Gone(rootId)) return;
    std::vector<ObjectId> childIds;
    childIds.reserve(root.children.size());
    for (auto& child : root.children) childIds.push_back(child->Id());
    // A child that a callback destroyed or moved to another parent is skipped.
    for (ObjectId id : childIds)
        if (auto* child = static_cast<Node*>(Object::Find(id)); child && child->parent == &root) Refresh(*child);
}

// Awake runs once, the first time the node is active in the hierarchy, even for a disabled
// component. OnEnable and OnDisable run only when live differs from what is wanted.
void World::Refresh(Component& c) {
    if (c.destroying || !c.node) return;
    const ObjectId id = c.Id();
    const bool nodeActive = c.node->ActiveInHierarchy();
    if (nodeActive && !c.awoken) {
        // Set before the call, so a nested Refresh from inside Awake does not wake it twice.
        c.awoken = true;
        Guarded([&] { c.Awake(); });
        if (Gone(id) || c.destroying) return;
    }
    const bool want = nodeActive && c.enabled && c.awoken;
    if (want && !c.live) {
        // live changes before the callback here and in Leave below, so a nested Refresh sees the
        // transition as done.
        Enter(c);
        Guarded([&] { c.OnEnable(); });
    } else if (!want && c.live) {
        Leave(c);
        Guarded([&] { c.OnDisable(); });
    }
    // Reports a component whose node is inactive even if this call changed nothing; one merely
    // disabled on an active node is not reported.
    if (!Gone(id) && !c.node->ActiveInHierarchy() && observer) observer(c);
}

// Start runs once in a lifetime, so a component enabled again after it rejoins the lists directly.
// Toggling before Start can queue an id twice; RunStarts skips the second.
void World::Enter(Component& c) {
    c.live = true;
    if (c.started) Join(c);
    else pendingStarts.push_back(c.Id());
}

// Only started components sit in the per-frame lists, so the loops test nothing else.
void World::Join(Component& c) {
    for (int list = 0; list < ListCount; ++list) {
        // Bit n of overrides stands for list n: a value of 5 joins UpdateList and FixedUpdateList.
        // A slot of 0 or more means already listed, which prevents double calls.
        if (!(c.traits->overrides & (1u << list)) || c.slots[list] >= 0) continue;
        c.slots[list] = static_cast<int32_t>(lists[list].size());
        lists[list].push_back(&c);
    }
}

void World::Leave(Component& c) {
    c.live = false;
    for (int list = 0; list < ListCount; ++list) Remove(static_cast<List>(list), c);
}

void World::Remove(List list, Component& c) {
    const int32_t slot = c.slots[list];
    if (slot < 0) return;
    // Nulled rather than erased, so the other slots stay right and a loop running over the list
    // keeps its place.
    lists[list][static_cast<size_t>(slot)] = nullptr;
    c.slots[list] = -1;
    ++holes[list];  // compacted after the list's next run: removing many stays linear
}

// Keeps the order and rewrites the slots: [A, null, C] becomes [A, C] and C's slot goes from 2 to
// 1. The write index never passes the read position.
void World::Compact(List list) {
    if (holes[list] == 0) return;
    auto& v = lists[list];
    size_t out = 0;
    for (Component* c : v) {
        if (!c) continue;
        c->slots[list] = static_cast<int32_t>(out);
        v[out++] = c;
    }
    v.resize(out);
    holes[list] = 0;
}

void World::RunStarts() {
    std::vector<ObjectId> batch;
    while (!pendingStarts.empty()) {
        // Callbacks append to pendingStarts, so the loop walks a swapped-out batch. Components
        // enabled during a Start are started in this same call.
        batch.swap(pendingStarts);
        pendingStarts.clear();
        for (ObjectId id : batch) {
            Component* c = FindComponent(id);
            // Drops ids that were destroyed, disabled or already started since they were queued.
            if (!c || !c->live || c->started || c->destroying) continue;
            c->started = true;
            Guarded([&] { c->Start(); });
            // Start may have disabled and enabled the component again, in which case Enter has
            // already joined it and Join's slot test avoids a second entry.
            if (Object::Find(id) && c->live) Join(*c);
        }
        batch.clear();
    }
    // Keep the larger buffer so a steady frame allocates nothing.
    if (batch.capacity() > pendingStarts.capacity()) pendingStarts.swap(batch);
}

namespace {

// One try block around the whole loop keeps the per-call cost at a plain virtual call; a
// throwing component is logged and the loop goes on with the next one.
template <void (Component::*Method)()>
void RunList(std::vector<Component*>& v) {
    // The size is fixed up front, so components joining during the run wait for the next one.
    // Indexing survives a reallocation of the vector.
    const size_t n = v.size();
    size_t i = 0;
    while (i < n) {
        try {
            for (; i < n; ++i)
                if (Component* c = v[i]) (c->*Method)();
        } catch (const std::exception& e) {
            Log::Exception(e);
            // i still points at the component that threw; without this step it would be called
            // again forever.
            ++i;
        } catch (...) {
            Log::Error("unknown exception in a component callback");
            ++i;
        }
    }
}

}  // namespace

void World::Run(List list) {
    ++running;
    switch (list) {
        case UpdateList: RunList<&Component::Update>(lists[list]); break;
        case LateUpdateList: RunList<&Component::LateUpdate>(lists[list]); break;
        default: RunList<&Component::FixedUpdate>(lists[list]); break;
    }
    // Only the outermost run compacts, since moving entries would upset a loop further up the
    // stack. Callbacks can leave holes in other lists too, so all are done.
    if (--running == 0)
        for (int l = 0; l < ListCount; ++l) Compact(static_cast<List>(l));
}

// Flags the whole subtree before any callback runs, so a nested DestroyNow on one of its nodes
// returns at once.
void World::MarkDestroying(Node& node) {
    node.destroying = true;
    for (auto& child : node.children) MarkDestroying(*child);
}

// Runs the closing callbacks, parents before children, and frees nothing itself. OnDisable goes
// only to live components and OnDestroy only to those that were awoken.
void World::Retire(Node& node) {
    std::vector<ObjectId> ids;
    for (auto& c : node.components) ids.push_back(c->Id());
    for (ObjectId id : ids) {
        Component* c = FindComponent(id);
        if (!c || c->destroying) continue;
        if (c->live) {
            Leave(*c);
            Guarded([&] { c->OnDisable(); });
        }
        if (Gone(id)) continue;
        if (observer) observer(*c);
        c->destroying = true;
        if (c->awoken) Guarded([&] { c->OnDestroy(); });
    }
    std::vector<ObjectId> childIds;
    for (auto& child : node.children) childIds.push_back(child->Id());
    for (ObjectId id : childIds)
        if (auto* child = static_cast<Node*>(Object::Find(id))) Retire(*child);
}

void World::DestroyNow(Node& node) {
    if (node.destroying) return;
    const ObjectId id = node.Id();
    MarkDestroying(node);
    Retire(node);
    if (Gone(id)) return;
    Node* oldParent = node.parent;
    // The subtree is dropped here, before the parent's components hear of the change. A node with
    // neither parent nor scene is left to its holder.
    if (oldParent) oldParent->Release(&node).reset();
    else if (node.scene) node.scene->TakeRoot(&node).reset();
    if (oldParent && !oldParent->destroying)
        for (auto& c : oldParent->components) Guarded([&] { c->OnTransformChildrenChanged(); });
}

void World::DestroyNow(Component& c) {
    if (c.destroying || !c.node) return;
    const ObjectId id = c.Id();
    if (c.live) {
        Leave(c);
        Guarded([&] { c.OnDisable(); });
    }
    // OnDisable may have destroyed the component itself; the nested call then did the rest.
    if (Gone(id) || c.destroying) return;
    if (observer) observer(c);
    c.destroying = true;
    if (c.awoken) Guarded([&] { c.OnDestroy(); });
    if (Gone(id)) return;
    auto& owned = c.node->components;
    for (auto it = owned.begin(); it != owned.end(); ++it)
        if (it->get() == &c) {
            // Moved out before the erase, so the destructor runs at the break, when the vector is
            // consistent again.
            std::unique_ptr<Component> doomed = std::move(*it);
            owned.erase(it);
            break;
        }
}

// Stores only the id, so queueing an object twice or destroying it earlier does no harm.
void World::DestroyLater(Object& object) { pendingDestroys.push_back(object.Id()); }

void World::RunPendingDestroys() {
    std::vector<ObjectId> batch;
    while (!pendingDestroys.empty()) {
        batch.swap(pendingDestroys);
        pendingDestroys.clear();
        for (ObjectId id : batch) {
            // A vanished id gives null, which fails both casts. Objects queued by these callbacks
            // are destroyed in the next round of the outer loop.
            Object* o = Object::Find(id);
            if (auto* n = dynamic_cast<Node*>(o)) DestroyNow(*n);
            else if (auto* c = dynamic_cast<Component*>(o)) DestroyNow(*c);
        }
        batch.clear();
    }
    if (batch.capacity() > pendingDestroys.capacity()) pendingDestroys.swap(batch);
}

// Runs no callbacks and leaves the live and started flags and the observer as they are. Slots must
// return to -1, or Join would take the components as still listed.
void World::Reset() {
    for (auto& v : lists) {
        for (Component* c : v)
            if (c) std::fill(std::begin(c->slots), std::end(c->slots), -1);
        v.clear();
    }
    for (auto& h : holes) h = 0;
    pendingStarts.clear();
    pendingDestroys.clear();
}

}  // namespace zorvan::engine::detail

namespace zorvan::engine::detail {

namespace {

// Handles that point inside the copied tree are re-pointed at the copies.
class Repoint final : public FieldVisitorBase {
public:
    explicit Repoint(const std::vector<std::pair<ObjectId, Object*>>& c) : copies(c) {}
    using FieldVisitorBase::Field;
    // References to objects outside the tree match nothing and keep their target.
    void Field(std::string_view, ObjectRef& ref) override {
        for (const auto& [from, to] : copies)
            if (ref.Id() == from) {
                ref.Reset(to);
                return;
            }
    }

private:
    const std::vector<std::pair<ObjectId, Object*>>& copies;
};

}  // namespace

std::unique_ptr<Node> World::Clone(const Node& original, std::vector<std::pair<ObjectId, Object*>>& copies) {
    auto copy = Node::CreateDetached(original.Name());
    copy->SetHideFlags(original.GetHideFlags());
    copy->activeSelf = original.activeSelf;
    copy->layer = original.layer;
    copy->tag = original.tag;
    copy->localPosition = original.localPosition;
    copy->localRotation = original.localRotation;
    copy->localScale = original.localScale;
    copies.emplace_back(original.Id(), copy.get());
    for (const auto& c : original.components) {
        if (c->destroying) continue;
        const Component& source = *c;
        // A throw here releases the partial copy, which has not been placed anywhere yet.
        if (!c->traits->clone)
            throw std::logic_error("component " + std::string(typeid(source).name()) + " on \"" + original.Name() +
                                   "\" cannot be copied");
        std::unique_ptr<Component> cc = c->traits->clone(*c);
        cc->traits = c->traits;
        cc->node = copy.get();
        copies.emplace_back(c->Id(), cc.get());
        copy->components.push_back(std::move(cc));
    }
    for (const auto& child : original.children) {
        if (child->destroying) continue;
        auto cc = Clone(*child, copies);
        cc->parent = copy.get();
        copy->children.push_back(std::move(cc));
    }
    return copy;
}

// References are re-pointed only after the full copy, as they may lead to parts copied later.
// Placing and posing come before Refresh, so Awake sees the final parent and pose.
Node* World::Instantiate(const Node& original, Node* parent, const Pose* pose) {
    std::vector<std::pair<ObjectId, Object*>> copies;
    std::unique_ptr<Node> copy = Clone(original, copies);
    Repoint repoint(copies);
    copy->ForEachComponentInTree([&](Component& c) { c.VisitFields(repoint); });
    copy->SetName(original.Name() + "(Clone)");
    Node* raw = Node::Place(std::move(copy), parent);
    if (pose) {
        raw->SetPosition(pose->position);
        raw->SetRotation(pose->rotation);
    }
    const ObjectId id = raw->Id();
    Refresh(*raw);
    // Awake or OnEnable may have destroyed the copy; the caller then gets null.
    return Object::Find(id) ? raw : nullptr;
}

}  // namespace zorvan::engine::detail
