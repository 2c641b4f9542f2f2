#pragma once
// The node tree: a Node owns its children and components, a Scene owns its root nodes.
// Every node carries a transform (local position, rotation and scale against its parent).
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Matrix4x4.h"
#include "engine/core/Object.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Vector.h"

namespace zorvan::engine {

class Component;
class Scene;

namespace detail {
class World;
}

enum class Space { World, Self };

class Node final : public Object {
public:
    // A root of the active scene, or a child of parent (null: root).
    static Node* Create(std::string name, Node* parent = nullptr);
    // A tree outside every scene (prefab templates): its components never wake.
    static std::unique_ptr<Node> CreateDetached(std::string name);
    ~Node() override;

    // Hierarchy.
    Node* Parent() const { return parent; }
    Node* Root();
    Scene* GetScene() const;
    int ChildCount() const { return static_cast<int>(children.size()); }
    Node* Child(int index) const;  // throws std::out_of_range
    // Null parent makes it a root of its scene. worldPositionStays keeps the world pose.
    void SetParent(Node* newParent, bool worldPositionStays = true);
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);  // clamped to the sibling range
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // True for the node itself too.
    bool IsChildOf(const Node* ancestor) const;
    // "a/b/c" relative to this node, first child of that name at each level, inactive ones
    // included. Empty or missing paths give null.
    Node* Find(std::string_view path) const;
    void DetachChildren();

    // Activation.
    bool ActiveSelf() const { return activeSelf; }
    bool ActiveInHierarchy() const;
    void SetActive(bool value);

    int Layer() const { return layer; }
    void SetLayer(int value) { layer = value; }
    const std::string& Tag() const { return tag; }
    void SetTag(std::string value) { tag = std::move(value); }
    bool CompareTag(std::string_view value) const { return tag == value; }

    // Transform.
    Vector3 LocalPosition() const { return localPosition; }
    void SetLocalPosition(Vector3 v) { localPosition = v; }
    Quaternion LocalRotation() const { return localRotation; }
    void SetLocalRotation(Quaternion q) { localRotation = q; }
    Vector3 LocalScale() const { return localScale; }
    void SetLocalScale(Vector3 v) { localScale = v; }
    Vector3 LocalEulerAngles() const;  // degrees in [0, 360)
    void SetLocalEulerAngles(Vector3 degrees);
    Vector3 Position() const;
    void SetPosition(Vector3 world);
    Quaternion Rotation() const;
    void SetRotation(Quaternion world);
    Vector3 EulerAngles() const;
    void SetEulerAngles(Vector3 degrees);
    Vector3 LossyScale() const;
    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }
    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    void Rotate(Vector3 eulerDegrees, Space relativeTo = Space::Self);
    void Translate(Vector3 delta, Space relativeTo = Space::Self);
    Matrix4x4 LocalToWorldMatrix() const;
    Matrix4x4 WorldToLocalMatrix() const { return LocalToWorldMatrix().Inverse(); }
    Vector3 TransformPoint(Vector3 p) const { return LocalToWorldMatrix().MultiplyPoint3x4(p); }
    Vector3 InverseTransformPoint(Vector3 p) const { return WorldToLocalMatrix().MultiplyPoint3x4(p); }
    Vector3 TransformVector(Vector3 v) const;
    Vector3 TransformDirection(Vector3 v) const { return Rotation() * v; }
    Vector3 InverseTransformDirection(Vector3 v) const { return Quaternion::Inverse(Rotation()) * v; }

    // Components.
    template <typename T, typename... Args>
    T* AddComponent(Args&&... args);
    // Attaches a component made elsewhere (registries, prefab readers) with its type's traits.
    Component* AddComponent(std::unique_ptr<Component> component);
    int ComponentCount() const { return static_cast<int>(components.size()); }
    Component* GetComponentAt(int index) const;  // throws std::out_of_range

    template <typename T>
    T* GetComponent() const;
    template <typename T>
    std::vector<T*> GetComponents() const;
    // Depth-first, pre-order, this node first.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // This node, then its ancestors.
    template <typename T>
    T* GetComponentInParent() const;

    // Engine side: walks every component of this subtree, pre-order.
    template <typename F>
    void ForEachComponentInTree(F&& f);

private:
    friend class detail::World;
    friend class Scene;
    friend class SceneManager;

    explicit Node(std::string name);
    // Under a live parent, else a root of the active scene.
    static Node* Place(std::unique_ptr<Node> node, Node* parent);
    Component* Attach(std::unique_ptr<Component> component);
    // Removes the child from this node and hands back its ownership.
    std::unique_ptr<Node> Release(Node* child);
    std::vector<std::unique_ptr<Node>>& Siblings();

    // The parent and the local pose first: transform walks touch one cache line per node.
    Node* parent = nullptr;
    Vector3 localPosition;
    Quaternion localRotation = Quaternion::Identity();
    Vector3 localScale{1, 1, 1};
    Scene* scene = nullptr;  // set on roots only
    std::vector<std::unique_ptr<Node>> children;
    std::vector<std::unique_ptr<Component>> components;
    bool activeSelf = true;
    bool destroying = false;
    int layer = 0;
    std::string tag = "Untagged";
};

}  // namespace zorvan::engine

#include "engine/core/Component.h"

namespace zorvan::engine {

template <typename T, typename... Args>
T* Node::AddComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    component->traits = &Component::TraitsFor<T>;
    return static_cast<T*>(Attach(std::move(component)));
}

template <typename T>
T* Node::GetComponent() const {
    for (const auto& c : components)
        if (!c->destroying)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <typename T>
std::vector<T*> Node::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components)
        if (!c->destroying)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <typename T>
T* Node::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !ActiveInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : children)
        if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <typename T>
std::vector<T*> Node::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !ActiveInHierarchy()) return out;
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (const auto& child : children)
        for (T* t : child->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
}

template <typename T>
T* Node::GetComponentInParent() const {
    for (const Node* n = this; n; n = n->parent)
        if (T* t = n->GetComponent<T>()) return t;
    return nullptr;
}

template <typename F>
void Node::ForEachComponentInTree(F&& f) {
    for (auto& c : components) f(*c);
    for (auto& child : children) child->ForEachComponentInTree(f);
}

}  // namespace zorvan::engine
