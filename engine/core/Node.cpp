/*
 * Keeps the node tree, its transforms and its attached components consistent. Only local poses are
 * stored; world values are computed on demand by walking up the parents, so moving a node needs no
 * update of its descendants. Changes of activity, parent or components end in a World refresh,
 * after the node's own fields have been brought up to date. Ownership moves between a parent's
 * child list and a scene's root list, and a node with neither parent nor scene is the root of a
 * detached tree.
 */
#include "engine/core/Node.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/World.h"

namespace zorvan::engine {

Node::Node(std::string name) : Object(std::move(name)) {}

Node::~Node() {
    // Components go before the children, as they were created after their parents' ones.
    components.clear();
    children.clear();
}

Node* Node::Create(std::string name, Node* parent) {
    return Place(std::unique_ptr<Node>(new Node(std::move(name))), parent);
}

Node* Node::Place(std::unique_ptr<Node> node, Node* parent) {
    if (!parent || parent->destroying) return SceneManager::EnsureActiveScene().AddRoot(std::move(node));
    node->parent = parent;
    parent->children.push_back(std::move(node));
    return parent->children.back().get();
}

std::unique_ptr<Node> Node::CreateDetached(std::string name) { return std::unique_ptr<Node>(new Node(std::move(name))); }

Node* Node::Root() {
    Node* n = this;
    while (n->parent) n = n->parent;
    return n;
}

// Only a root holds the scene pointer, so the answer comes from the top of the tree; it is null
// for a detached tree.
Scene* Node::GetScene() const {
    const Node* n = this;
    while (n->parent) n = n->parent;
    return n->scene;
}

Node* Node::Child(int index) const {
    if (index < 0 || index >= ChildCount())
        throw std::out_of_range("child index " + std::to_string(index) + " out of range for \"" + Name() + "\"");
    return children[static_cast<size_t>(index)].get();
}

// One inactive ancestor is enough for false. A detached tree also gives false with every flag on,
// because its root has no scene.
bool Node::ActiveInHierarchy() const {
    const Node* n = this;
    for (; n; n = n->parent) {
        if (!n->activeSelf) return false;
        if (!n->parent) return n->scene != nullptr;
    }
    return false;
}

void Node::SetActive(bool value) {
    if (activeSelf == value || destroying) return;
    // Stored before the refresh, so ActiveInHierarchy already gives the new answer while the
    // refresh runs.
    activeSelf = value;
    detail::World::Get().Refresh(*this);
}

std::vector<std::unique_ptr<Node>>& Node::Siblings() {
    if (parent) return parent->children;
    if (!scene) throw std::logic_error("node \"" + Name() + "\" is outside every scene");
    return scene->roots;
}

// The returned node has no parent and is in no list, so the caller must place it again or it dies
// with the pointer. A node that is not a direct child gives null.
std::unique_ptr<Node> Node::Release(Node* child) {
    for (auto it = children.begin(); it != children.end(); ++it)
        if (it->get() == child) {
            std::unique_ptr<Node> owned = std::move(*it);
            children.erase(it);
            owned->parent = nullptr;
            return owned;
        }
    return nullptr;
}

// All checks come before the first change, so a refused move leaves the tree as it was. Illegal
// moves throw, while moves that involve a node being destroyed are silently ignored.
void Node::SetParent(Node* newParent, bool worldPositionStays) {
    if (destroying || newParent == parent) return;
    if (!parent && !scene) throw std::logic_error("node \"" + Name() + "\" is outside every scene; use Instantiate");
    if (newParent && newParent->IsChildOf(this))
        throw std::invalid_argument("cannot parent \"" + Name() + "\" under itself or its own child");
    if (newParent && newParent->destroying) return;

    // The world pose depends on the old ancestors, so it must be read before the node is unlinked.
    const Vector3 worldPosition = Position();
    const Quaternion worldRotation = Rotation();
    const Vector3 worldScale = LossyScale();

    Node* oldParent = parent;
    // Also read before unlinking: a child has no scene pointer of its own, and Release cuts the
    // path to the root that has one.
    Scene* targetScene = GetScene();
    if (!newParent && !targetScene) throw std::logic_error("node \"" + Name() + "\" is outside every scene");
    std::unique_ptr<Node> me = oldParent ? oldParent->Release(this) : scene->TakeRoot(this);
    if (newParent) {
        parent = newParent;
        newParent->children.push_back(std::move(me));
    } else {
        targetScene->AddRoot(std::move(me));
    }

    if (worldPositionStays) {
        SetPosition(worldPosition);
        SetRotation(worldRotation);
        const Vector3 parentScale = parent ? parent->LossyScale() : Vector3{1, 1, 1};
        // Undoes the new parent's scale per axis: world scale 6 under a parent scale of 3 gives
        // local 2. A parent scale of 0 cannot be undone, so the world value is taken over as the
        // local one.
        auto div = [](float a, float b) { return b != 0 ? a / b : a; };
        localScale = {div(worldScale.x, parentScale.x), div(worldScale.y, parentScale.y), div(worldScale.z, parentScale.z)};
    }

    // Callbacks start only after the links and the pose are final, so handlers see the node in its
    // new place.
    ForEachComponentInTree([](Component& c) { c.OnTransformParentChanged(); });
    for (Node* p : {oldParent, newParent})
        if (p)
            for (auto& c : p->components) c->OnTransformChildrenChanged();
    detail::World::Get().Refresh(*this);
}

// Linear search in the sibling list. A detached root gives 0, the same as a first sibling.
int Node::GetSiblingIndex() const {
    if (!parent && !scene) return 0;
    auto& siblings = const_cast<Node*>(this)->Siblings();
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return static_cast<int>(i);
    return 0;
}

void Node::SetSiblingIndex(int index) {
    if (!parent && !scene) return;
    auto& siblings = Siblings();
    const int from = GetSiblingIndex();
    // The target is the index after the move, so it needs no correction for the removal. Moving A
    // from 0 to 2 in A B C D leaves B C D, and inserting at 2 gives B C A D.
    const int to = std::clamp(index, 0, static_cast<int>(siblings.size()) - 1);
    if (from == to) return;
    auto owned = std::move(siblings[static_cast<size_t>(from)]);
    siblings.erase(siblings.begin() + from);
    siblings.insert(siblings.begin() + to, std::move(owned));
    if (parent)
        for (auto& c : parent->components) c->OnTransformChildrenChanged();
}

void Node::SetAsLastSibling() {
    // Siblings throws for a detached root, so that case has to leave first.
    if (!parent && !scene) return;
    SetSiblingIndex(static_cast<int>(Siblings().size()) - 1);
}

// SetParent relies on a node counting as its own ancestor to refuse parenting it under itself.
bool Node::IsChildOf(const Node* ancestor) const {
    if (!ancestor) return false;
    for (const Node* n = this; n; n = n->parent)
        if (n == ancestor) return true;
    return false;
}

Node* Node::Find(std::string_view path) const {
    if (path.empty()) return nullptr;
    const Node* current = this;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        const std::string_view part = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // A leading, trailing or doubled slash produces an empty part, so "/a", "a/" and "a//b"
        // all give null.
        if (part.empty()) return nullptr;
        const Node* next = nullptr;
        // The first match is final, with no backtracking: if two children are named "a" and only
        // the second has a child "b", "a/b" gives null.
        for (const auto& child : current->children)
            if (!child->destroying && child->Name() == part) {
                next = child.get();
                break;
            }
        if (!next) return nullptr;
        current = next;
        if (slash == std::string_view::npos) return const_cast<Node*>(current);
        start = slash + 1;
    }
}

void Node::DetachChildren() {
    while (!children.empty()) children.back()->SetParent(nullptr, true);
}

Vector3 Node::LocalEulerAngles() const { return localRotation.EulerAngles(); }
void Node::SetLocalEulerAngles(Vector3 degrees) { localRotation = Quaternion::Euler(degrees); }

// Recurses to the root on every call, so the cost grows with depth. The parent's matrix stands on
// the left because the local one must act first.
Matrix4x4 Node::LocalToWorldMatrix() const {
    const Matrix4x4 local = Matrix4x4::TRS(localPosition, localRotation, localScale);
    return parent ? parent->LocalToWorldMatrix() * local : local;
}

// The local position is expressed in the parent's space, so it goes through the parent's matrix;
// the node's own rotation and scale play no part.
Vector3 Node::Position() const { return parent ? parent->TransformPoint(localPosition) : localPosition; }
void Node::SetPosition(Vector3 world) { localPosition = parent ? parent->InverseTransformPoint(world) : world; }
Quaternion Node::Rotation() const { return parent ? parent->Rotation() * localRotation : localRotation; }
void Node::SetRotation(Quaternion world) {
    // Chosen so that Rotation(), which puts the parent's rotation on the left, cancels the inverse
    // and returns the requested world rotation.
    localRotation = parent ? Quaternion::Inverse(parent->Rotation()) * world : world;
}
Vector3 Node::EulerAngles() const { return Rotation().EulerAngles(); }
void Node::SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }

// A plain product per axis that ignores rotations between the levels, so it is only approximate
// when a rotated node sits under a non-uniform scale.
Vector3 Node::LossyScale() const {
    const Vector3 up = parent ? parent->LossyScale() : Vector3{1, 1, 1};
    return Vector3::Scale(up, localScale);
}

void Node::Rotate(Vector3 eulerDegrees, Space relativeTo) {
    const Quaternion delta = Quaternion::Euler(eulerDegrees);
    // Multiplying on the right turns about the node's own axes, on the left about the world axes.
    if (relativeTo == Space::Self) localRotation = localRotation * delta;
    else SetRotation(delta * Rotation());
}

void Node::Translate(Vector3 delta, Space relativeTo) {
    // Self turns the delta but does not scale it: (0, 0, 1) moves one world unit even on a node
    // scaled by 5.
    SetPosition(Position() + (relativeTo == Space::Self ? TransformDirection(delta) : delta));
}

Vector3 Node::TransformVector(Vector3 v) const { return LocalToWorldMatrix().MultiplyVector(v); }

Component* Node::AddComponent(std::unique_ptr<Component> component) {
    if (!component) throw std::invalid_argument("AddComponent: null component");
    return Attach(std::move(component));
}

Component* Node::Attach(std::unique_ptr<Component> component) {
    if (destroying) return nullptr;
    Component* raw = component.get();
    raw->node = this;
    // Taken before the refresh, which may end with the component destroyed. From then on only the
    // id can be tested, and the caller gets null instead of a dangling pointer.
    const ObjectId id = raw->Id();
    components.push_back(std::move(component));
    detail::World::Get().Refresh(*raw);
    return Object::Find(id) ? raw : nullptr;
}

Component* Node::GetComponentAt(int index) const {
    if (index < 0 || index >= ComponentCount())
        throw std::out_of_range("component index " + std::to_string(index) + " out of range for \"" + Name() + "\"");
    return components[static_cast<size_t>(index)].get();
}

}  // namespace zorvan::engine
