/*
 * Exercises the node tree: handles, path lookup, parenting, sibling order, component queries,
 * cloning and teardown. The small components defined first serve as query targets, as carriers of
 * fields to clone, or as probes for Awake and for refused copies. Tests build their nodes directly
 * and call Step only where a frame has to pass, as with Destroy.
 */
#include <gtest/gtest.h>

#include "engine/core/Instantiate.h"
#include "engine/core/Node.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "tests/support/PlayerFixture.h"

using namespace zorvan::engine;

namespace {

class SceneGraph : public zorvan::test::PlayerFixture {};

class Base : public Component {
public:
    int value = 0;
    void VisitFields(FieldVisitor& v) override { v.Field("value", value); }
};
// Adds nothing to Base. Only its type matters: a query for Base must find it, while a query for
// Derived must not accept a plain Base.
class Derived : public Base {};
// Holds a node handle, a component handle and a plain string, so one clone shows both how handles
// are repointed and how values are carried over.
class Pointer : public Component {
public:
    Ref<Node> target;
    Ref<Base> other;
    std::string label;
    void VisitFields(FieldVisitor& v) override {
        v.Field("target", target);
        v.Field("other", other);
        v.Field("label", label);
    }
};
struct Waker : Component {
    // Static, so the count outlives each test. A test that reads it must reset it first.
    static inline int awakes = 0;
    void Awake() override { ++awakes; }
};
class NoCopy : public Component {
public:
    // Declaring the copy constructor, even as deleted, suppresses the implicit default
    // constructor, which AddComponent needs here.
    NoCopy() = default;
    NoCopy(const NoCopy&) = delete;
};

TEST_F(SceneGraph, HandleTurnsNullOnceDestroyedAndStaleHandlesNeverReachARecycledSlot) {
    Node* a = Node::Create("a");
    Ref<Node> ref = a;
    EXPECT_TRUE(ref);
    Destroy(a);
    EXPECT_TRUE(ref) << "Destroy waits for the end of the frame";
    Step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref.Get(), nullptr);
    // Access through a dead handle throws instead of following a null pointer.
    EXPECT_THROW(ref->Name(), std::logic_error);

    Node* b = Node::Create("b");  // likely takes the freed slot
    // Even if b sits at the address a had, the old handle must stay null, so comparing addresses
    // alone would not be enough.
    EXPECT_FALSE(ref);
    EXPECT_EQ(Ref<Node>(b).Get(), b);
    EXPECT_NE(b->GetInstanceID(), 0);
}

TEST_F(SceneGraph, RefRefusesObjectsOfAnotherType) {
    Node* n = Node::Create("n");
    auto* p = n->AddComponent<Pointer>();
    // Pointer and Base are both components, but a Pointer is not a Base, so Reset reports false.
    EXPECT_FALSE(p->other.Reset(p));
    EXPECT_TRUE(p->target.Reset(n));
}

TEST_F(SceneGraph, FindByPath) {
    Node* root = Node::Create("root");
    Node* a = Node::Create("a", root);
    Node* b = Node::Create("b", a);
    Node::Create("b", a);  // the first of two namesakes wins
    // Lookup by path ignores activation: a and its children are still found below.
    a->SetActive(false);
    // Each path segment is matched against direct children only, so "b" fails from root although
    // "a/b" works. Empty segments, from a leading, doubled or trailing slash, match nothing.
    struct Case {
        const char* path;
        Node* expected;
    } cases[] = {{"a", a}, {"a/b", b}, {"a/missing", nullptr}, {"", nullptr}, {"a//b", nullptr}, {"/a", nullptr},
                 {"a/b/", nullptr}, {"b", nullptr}};
    for (const auto& c : cases) EXPECT_EQ(root->Find(c.path), c.expected) << c.path;
    // Takes effect within the call, so the next lookup already reaches the second "b" without a
    // Step.
    DestroyImmediate(b);
    EXPECT_NE(root->Find("a/b"), nullptr) << "the namesake remains";
}

TEST_F(SceneGraph, SetParentKeepsWorldPoseOrLocalValues) {
    Node* parent = Node::Create("parent");
    parent->SetPosition({10, 0, 0});
    parent->SetLocalScale({2, 2, 2});
    parent->SetLocalEulerAngles({0, 0, 90});
    Node* child = Node::Create("child");
    child->SetPosition({1, 1, 0});

    // Keeping the world pose means recomputing the local one: under a parent scaled by 2 the child
    // needs a local scale of 0.5 for its world scale to stay 1.
    child->SetParent(parent, true);
    EXPECT_NEAR(child->Position().x, 1, 1e-4);
    EXPECT_NEAR(child->Position().y, 1, 1e-4);
    EXPECT_NEAR(child->LossyScale().x, 1, 1e-5);

    Node* other = Node::Create("other");
    other->SetLocalPosition({1, 0, 0});
    // Keeping local values moves the node in the world: (1, 0, 0) is doubled to (2, 0, 0), turned
    // to (0, 2, 0), then shifted by the parent's position to (10, 2, 0).
    other->SetParent(parent, false);
    EXPECT_EQ(other->LocalPosition().x, 1);
    // Rotated 90 degrees about z and scaled 2: local x maps to world +y.
    EXPECT_NEAR(other->Position().x, 10, 1e-4);
    EXPECT_NEAR(other->Position().y, 2, 1e-4);
    const Vector3 back = parent->InverseTransformPoint(parent->TransformPoint({3, 4, 5}));
    EXPECT_NEAR(back.x, 3, 1e-4);
    EXPECT_NEAR(back.z, 5, 1e-4);

    // other is already below parent, so this would close a loop in the tree. Parenting a node to
    // itself is refused for the same reason.
    EXPECT_THROW(parent->SetParent(other), std::invalid_argument);
    EXPECT_THROW(parent->SetParent(parent), std::invalid_argument);
}

TEST_F(SceneGraph, EulerAnglesReadBackNormalised) {
    Node* n = Node::Create("n");
    n->SetLocalEulerAngles({0, 0, -10});
    EXPECT_NEAR(n->LocalEulerAngles().z, 350, 1e-3);
}

TEST_F(SceneGraph, SiblingOrder) {
    Node* p = Node::Create("p");
    Node* a = Node::Create("a", p);
    Node* b = Node::Create("b", p);
    Node* c = Node::Create("c", p);
    // The order goes from a, b, c to b, c, a.
    a->SetAsLastSibling();
    EXPECT_EQ(p->Child(0), b);
    EXPECT_EQ(p->Child(2), a);
    // A negative index is clamped to 0, giving c, b, a.
    c->SetSiblingIndex(-5);
    EXPECT_EQ(p->Child(0), c);
    EXPECT_EQ(b->GetSiblingIndex(), 1);
    EXPECT_THROW(p->Child(3), std::out_of_range);
    EXPECT_TRUE(a->IsChildOf(p));
    // A node counts as a child of itself.
    EXPECT_TRUE(p->IsChildOf(p));
    EXPECT_FALSE(p->IsChildOf(a));
}

TEST_F(SceneGraph, ComponentQueriesHonourInheritanceAndActivation) {
    Node* root = Node::Create("root");
    Node* mid = Node::Create("mid", root);
    Node* leaf = Node::Create("leaf", mid);
    auto* d = leaf->AddComponent<Derived>();
    auto* b = mid->AddComponent<Base>();
    // mid is nearer to root than leaf, so its Base is found before leaf's Derived.
    EXPECT_EQ(root->GetComponentInChildren<Base>(), b);
    // The upward search starts at the node itself, so leaf's own Derived wins over the Base on
    // mid.
    EXPECT_EQ(leaf->GetComponentInParent<Base>(), d);
    EXPECT_EQ(leaf->GetComponent<Derived>(), d);
    EXPECT_EQ(mid->GetComponent<Derived>(), nullptr);
    EXPECT_EQ(root->GetComponentsInChildren<Base>().size(), 2u);
    // Switching mid off also makes leaf inactive in the hierarchy, so neither component is found
    // unless inactive nodes are asked for.
    mid->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Base>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Base>(true), b);
    EXPECT_EQ(d->GetComponent<Base>(), d);
}

TEST_F(SceneGraph, InstantiateCopiesDeeplyAndRepointsInternalHandles) {
    Node* outside = Node::Create("outside");
    Node* tmpl = Node::Create("Canvas");
    tmpl->SetLayer(5);
    tmpl->SetTag("UI");
    Node* child = Node::Create("child", tmpl);
    child->SetLocalPosition({1, 2, 3});
    auto* base = child->AddComponent<Base>();
    base->value = 42;
    auto* ptr = tmpl->AddComponent<Pointer>();
    ptr->target = child;
    ptr->other = base;
    ptr->label = "hello";
    auto* ext = child->AddComponent<Pointer>();
    ext->target = outside;

    Node* copy = Instantiate(*tmpl);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), "Canvas(Clone)");
    EXPECT_EQ(copy->Layer(), 5);
    EXPECT_EQ(copy->Tag(), "UI");
    Node* copyChild = copy->Find("child");
    ASSERT_NE(copyChild, nullptr);
    EXPECT_NE(copyChild, child);
    EXPECT_EQ(copyChild->LocalPosition().y, 2);
    EXPECT_EQ(copyChild->GetComponent<Base>()->value, 42);
    auto* cp = copy->GetComponent<Pointer>();
    EXPECT_EQ(cp->label, "hello");
    EXPECT_EQ(cp->target.Get(), copyChild) << "internal handles point into the copy";
    EXPECT_EQ(cp->other.Get(), copyChild->GetComponent<Base>());
    EXPECT_EQ(copyChild->GetComponent<Pointer>()->target.Get(), outside) << "external handles stay";

    // Cloning a component clones the node it sits on and returns the matching component of the
    // copy.
    auto* compCopy = Instantiate(*base);
    EXPECT_EQ(compCopy->value, 42);
    EXPECT_EQ(compCopy->GetNode()->Name(), "child(Clone)");

    // One component that cannot be copied makes the whole call throw. It is added last because the
    // earlier clone of tmpl has to succeed.
    tmpl->AddComponent<NoCopy>();
    EXPECT_THROW(Instantiate(*tmpl), std::logic_error);
}

TEST_F(SceneGraph, DetachedTemplatesNeverWakeButTheirCopiesDo) {
    Waker::awakes = 0;
    // The caller owns a detached tree through the returned pointer. It counts as inactive, so
    // adding a Waker below it does not run Awake.
    auto tmpl = Node::CreateDetached("prefab");
    Node::Create("x", tmpl.get())->AddComponent<Waker>();
    EXPECT_EQ(Waker::awakes, 0);
    EXPECT_FALSE(tmpl->ActiveInHierarchy());
    Node* copy = Instantiate(*tmpl);
    // Awake has run by the time Instantiate returns, with no Step in between.
    EXPECT_EQ(Waker::awakes, 1);
    EXPECT_TRUE(copy->ActiveInHierarchy());
    EXPECT_EQ(copy->GetScene(), SceneManager::GetActiveScene());
}

TEST_F(SceneGraph, TeardownLeavesNoObjects) {
    const size_t before = Object::LiveCount();
    Node* n = Node::Create("n");
    Node::Create("c", n)->AddComponent<Base>();
    // Components count as objects too: two nodes and one Base make three.
    EXPECT_EQ(Object::LiveCount(), before + 3);
    SceneManager::UnloadAll();
    EXPECT_EQ(Object::LiveCount(), before);
}

}  // namespace
