#pragma once
// Components and their lifecycle. The rules every module relies on, in one place:
//
//  Awake      once, when the component exists on a node that is active in the hierarchy:
//             inside AddComponent / Instantiate / the scene build, else at the node's first
//             activation. Nodes outside any scene (prefab templates) never wake.
//  OnEnable   right after Awake when enabled, and on every later enable or activation.
//             A component disabled before its node is activated gets no OnEnable.
//  Start      once, before the first Update, in the frame's start phase of the first frame
//             in which it is enabled and active; never for one that is never enabled.
//             Components created inside Start start in the same phase.
//  Update     each frame, enabled components on active nodes, in the order they started.
//  LateUpdate after every Update and the frame's task resumptions.
//  OnDisable  on SetEnabled(false), on deactivation of the node or an ancestor, and before
//             OnDestroy.
//  OnDestroy  for components that were awoken, when they are destroyed (Destroy takes
//             effect at the end of the frame, DestroyImmediate at once).
//  OnBecameVisible / OnBecameInvisible  to every component of a node whose sprite renderer
//             starts or stops being seen by the main camera, in the AfterUpdates hooks
//             (render2d/SpriteVisibility.h); invisible also when the renderer is disabled.
//
//  Frame order (Player::Frame): clocks advance; EarlyUpdate hooks; FixedUpdate 0..n times;
//  pending Start; Update; task resumptions; LateUpdate; AfterUpdates hooks; Rebuild hooks;
//  pending destroys; pending scene load; EndOfFrame hooks. A component enabled during a phase
//  joins the per-frame lists from the next frame.
//
//  Re-entrancy: every transition compares the wanted state with the current one, so enabling
//  inside OnDisable, destroying inside Update or adding components inside Start are defined:
//  the last request wins and nothing is called twice. Destroying an object destroys its
//  subtree; each component gets OnDisable (if enabled) then OnDestroy (if awoken), parents
//  before children.
//
//  Lifecycle methods are public so that AddComponent<T> can see which ones T overrides; only
//  those join the per-frame lists.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Object.h"
#include "engine/core/Slab.h"

namespace zorvan::engine {

class Node;

namespace detail {
class World;
}

class Component;

// Per-frame entry points a type overrides and how to copy it; computed by AddComponent<T>.
struct ComponentTraits {
    uint8_t overrides = 0;
    std::unique_ptr<Component> (*clone)(const Component&) = nullptr;  // null: not copyable
};
inline constexpr ComponentTraits NoComponentTraits{};

class Component : public Object {
public:
    Component() = default;
    // A copy shares no identity, node or lifecycle state with the original.
    Component(const Component& other) : Object(other), enabled(other.enabled) {}
    ~Component() override;

    // Components come from the engine's slabs (Slab.h).
    static void* operator new(std::size_t size) { return Slab::Allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { Slab::Free(p, size); }

    Node* GetNode() const { return node; }
    bool Enabled() const { return enabled; }
    void SetEnabled(bool value);
    // Enabled and its node active in the hierarchy, with OnEnable delivered.
    bool IsActiveAndEnabled() const { return live; }
    bool IsStarted() const { return started; }

    // Serialised fields: prefab reading and writing, handle re-pointing on Instantiate.
    virtual void VisitFields(FieldVisitor& visitor) { (void)visitor; }

    template <typename T>
    T* GetComponent() const;

    // Lifecycle.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Notifications.
    virtual void OnTransformParentChanged() {}
    virtual void OnTransformChildrenChanged() {}
    virtual void OnRectTransformDimensionsChange() {}
    virtual void OnApplicationFocus(bool focused) { (void)focused; }
    virtual void OnApplicationPause(bool paused) { (void)paused; }
    virtual void OnApplicationQuit() {}
    virtual void OnBecameVisible() {}
    virtual void OnBecameInvisible() {}
    virtual void OnValidate() {}

    enum Overrides : uint8_t { UpdateBit = 1, LateUpdateBit = 2, FixedUpdateBit = 4 };
    using Traits = ComponentTraits;
    template <typename T>
    static constexpr Traits TraitsOf();
    template <typename T>
    static constexpr Traits TraitsFor = TraitsOf<T>();
    // A new component of type T, ready for Node::AddComponent (registries, prefab readers).
    template <typename T, typename... Args>
    static std::unique_ptr<Component> Create(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        c->traits = &TraitsFor<T>;
        return c;
    }
    const Traits& GetTraits() const { return *traits; }

private:
    friend class Node;
    friend class detail::World;

    // Kept small: a component's own fields should share its first cache line.
    Node* node = nullptr;
    const Traits* traits = &NoComponentTraits;
    int32_t slots[3] = {-1, -1, -1};  // positions in the per-frame lists
    bool enabled : 1 = true;
    bool awoken : 1 = false;
    bool live : 1 = false;  // OnEnable delivered, OnDisable not yet
    bool started : 1 = false;
    bool destroying : 1 = false;
};

// Told when a component leaves the active hierarchy or is destroyed (tasks stop with it).
using ComponentObserver = void (*)(Component&);
void SetDeactivationObserver(ComponentObserver observer);

template <typename T>
constexpr Component::Traits Component::TraitsOf() {
    static_assert(std::is_base_of_v<Component, T>);
    Traits t;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) t.overrides |= UpdateBit;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) t.overrides |= LateUpdateBit;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) t.overrides |= FixedUpdateBit;
    if constexpr (std::is_copy_constructible_v<T>) {
        t.clone = [](const Component& c) -> std::unique_ptr<Component> {
            return std::make_unique<T>(static_cast<const T&>(c));
        };
    }
    return t;
}

}  // namespace zorvan::engine

#include "engine/core/Node.h"

template <typename T>
T* zorvan::engine::Component::GetComponent() const {
    return node ? node->GetComponent<T>() : nullptr;
}
