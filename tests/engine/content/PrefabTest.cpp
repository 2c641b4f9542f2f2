/*
 * Sends node trees through PrefabFormat's JSON and back, then through a bundle to a live instance,
 * and checks the errors for input that cannot be read or written. Most of it rests on one sample
 * tree whose handles point both up and down the hierarchy, so a copy that kept its old pointers
 * would be noticed. Component types are looked up by name in a global registry, which is why the
 * fixture registers Gadget before a test and removes it afterwards.
 */
#include <gtest/gtest.h>

#include "engine/content/Bundle.h"
#include "engine/content/BundleWriter.h"
#include "engine/content/Prefab.h"
#include "engine/content/PrefabFormat.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "tests/support/PlayerFixture.h"
#include "tests/support/content/PrefabGadget.h"

using namespace zorvan::engine;
using zorvan::test::Gadget;

namespace {

// The span borrows the characters, so the string behind the view must outlive its use.
std::span<const uint8_t> Bytes(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// An empty result means the text was read without error. Just std::invalid_argument is caught; an
// exception of another type escapes and fails the test.
std::string ReadError(std::string_view json) {
    try {
        PrefabFormat::Read(Bytes(json));
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "";
}

class PrefabTest : public zorvan::test::PlayerFixture {
protected:
    void SetUp() override { ComponentRegistry::Register<Gadget>("Gadget"); }
    // The player is torn down while Gadget is still registered, and the global entry goes last so
    // that it does not leak into later tests.
    void TearDown() override {
        PlayerFixture::TearDown();
        ComponentRegistry::Remove("Gadget");
    }

    // Canvas { Gadget } with children Panel { Gadget -> Canvas's gadget } and Button (inactive).
    static std::unique_ptr<Node> Sample() {
        auto root = Node::CreateDetached("Canvas");
        auto* g = root->AddComponent<Gadget>();
        g->flag = true;
        g->count = -7;
        // 2^40 does not fit in 32 bits and would become 0 if cut to them, so this value catches a
        // narrowing reader or writer.
        g->big = 1LL << 40;
        g->ratio = 0.25f;
        // One third has no exact binary or short decimal form, so too few written digits would
        // change the number on the way back.
        g->precise = 1.0 / 3;
        g->label = "开始";
        g->v2 = {1, 2};
        g->v3 = {1, 2, 3};
        g->v4 = {1, 2, 3, 4};
        g->q = {0, 0.7071f, 0, 0.7071f};
        g->tint = {1, 0.5f, 0, 1};
        g->area = {0, 0, 100, 50};
        g->tags = {"a", "b"};
        Node* panel = Node::Create("Panel", root.get());
        panel->SetLocalPosition({10, 20, 0});
        panel->SetLayer(5);
        panel->SetTag("UI");
        auto* inner = panel->AddComponent<Gadget>();
        // This handle points up to the root's component, while the root's own target points down
        // to a child. The reader therefore has to resolve links to objects that come both earlier
        // and later in the tree.
        inner->peer = g;
        inner->SetEnabled(false);
        Node* button = Node::Create("Button", root.get());
        button->SetActive(false);
        // Set last because the button has to exist first.
        g->target = button;
        return root;
    }
};

}  // namespace

TEST_F(PrefabTest, TreeWithFieldsAndHandlesReadsBackAsWritten) {
    const std::string json = PrefabFormat::Write(*Sample());
    auto tree = PrefabFormat::Read(Bytes(json));
    // Comparing the second writing with the first covers fields that have no check of their own. A
    // field dropped by both writings would still compare equal, which is why values are also
    // checked one by one below.
    EXPECT_EQ(PrefabFormat::Write(*tree), json);

    auto* g = tree->GetComponent<Gadget>();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->count, -7);
    EXPECT_EQ(g->big, 1LL << 40);
    EXPECT_EQ(g->label, "开始");
    EXPECT_EQ(g->tags, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(g->target.Get(), tree->Child(1)) << "handles point into the copy, not the original";
    Node* panel = tree->Child(0);
    EXPECT_EQ(panel->LocalPosition(), (Vector3{10, 20, 0}));
    EXPECT_EQ(panel->Layer(), 5);
    EXPECT_EQ(panel->Tag(), "UI");
    EXPECT_FALSE(panel->GetComponent<Gadget>()->Enabled());
    EXPECT_EQ(panel->GetComponent<Gadget>()->peer.Get(), g);
    EXPECT_FALSE(tree->Child(1)->ActiveSelf());
}

TEST_F(PrefabTest, BundlePrefabInstantiatesIntoTheActiveScene) {
    // Instantiate puts the copy in the active scene, so the player has to be running first.
    StartPlayer();
    BundleWriter w("prefab_p");
    const std::string json = PrefabFormat::Write(*Sample());
    w.Add("prefab_p/canvas.prefab", AssetType::Prefab, {json.begin(), json.end()});
    auto bundle = Bundle::LoadFromMemory(w.Finish());
    // The asset is stored with its .prefab extension and asked for without it; its name is the
    // last path part without the extension.
    auto prefab = bundle->LoadAsset<Prefab>("prefab_p/canvas");
    ASSERT_TRUE(prefab);
    EXPECT_EQ(prefab->Name(), "canvas");
    Node* copy = prefab->Instantiate();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetScene(), SceneManager::GetActiveScene());
    // The handle must lead to the copy's own second child. A plain field copy would leave it on
    // the template's button.
    EXPECT_EQ(copy->GetComponent<Gadget>()->target.Get(), copy->Child(1));
    EXPECT_EQ(prefab->Root()->GetScene(), nullptr) << "the template stays outside every scene";

    // Unloading with true destroys the loaded prefab too. The held pointer can still be asked
    // about its state, but instantiating then gives null.
    bundle->Unload(true);
    EXPECT_TRUE(prefab->Destroyed());
    EXPECT_FALSE(prefab->Instantiate());
    EXPECT_TRUE(Ref<Node>(copy)) << "instances outlive their template";
}

TEST_F(PrefabTest, MalformedPrefabsSayWhatIsWrong) {
    // Opens 300 nested nodes around a leaf, closes them again, and ends with the brace of the
    // outer object. That makes 301 levels, well past the limit of 256.
    const std::string deep = [] {
        std::string s = R"({"format":1,"root":)";
        for (int i = 0; i < 300; ++i) s += R"({"name":"n","children":[)";
        s += R"({"name":"leaf"})";
        for (int i = 0; i < 300; ++i) s += "]}";
        return s + "}";
    }();
    // A handle is written as a path of child indexes from the root. In these one-node trees [3]
    // leads nowhere, [] is the root itself, which is a node where peer needs a Gadget, and
    // component 4 is past the single component. The count 3000000000 is a whole number but exceeds
    // the int32 maximum of 2147483647.
    struct Case {
        std::string json, error;
    } cases[] = {
        {"{", "not valid JSON"},
        {R"({"format":2,"root":{"name":"a"}})", "unsupported format 2"},
        {R"({"format":4e81,"root":{"name":"a"}})", "JSON number 4e+81 is out of range for int32"},
        {R"({"format":1,"root":{"name":"a","layer":10000000000}})", "JSON number 10000000000 is out of range for int32"},
        {R"({"format":1})", "no root node"},
        {R"({"format":1,"root":{"active":true}})", "a node without a name"},
        {R"({"format":1,"root":{"name":"a","layer":"x"}})", "node key \"layer\" has the wrong type"},
        {R"({"format":1,"root":{"name":"a","position":[1,2]}})", "field \"position\" needs 3 numbers"},
        {R"({"format":1,"root":{"name":"a","components":[{"type":"Nope"}]}})", "unknown component type \"Nope\" on \"a\""},
        {R"({"format":1,"root":{"name":"a","components":[{"type":"Gadget","fields":{"count":1.5}}]}})", "needs an integer in range"},
        {R"({"format":1,"root":{"name":"a","components":[{"type":"Gadget","fields":{"count":3000000000}}]}})", "needs an integer in range"},
        {R"({"format":1,"root":{"name":"a","components":[{"type":"Gadget","fields":{"ratio":1e300}}]}})", "is out of range"},
        {R"({"format":1,"root":{"name":"a","components":[{"type":"Gadget","fields":{"label":5}}]}})", "needs a string"},
        {R"({"format":1,"root":{"name":"a","components":[{"type":"Gadget","fields":{"tags":["x",1]}}]}})", "needs a list of strings"},
        {R"({"format":1,"root":{"name":"a","components":[{"type":"Gadget","fields":{"target":{"node":[3]}}}]}})", "handle Gadget.target points at no node"},
        {R"({"format":1,"root":{"name":"a","components":[{"type":"Gadget","fields":{"peer":{"node":[]}}}]}})", "handle Gadget.peer points at an object of another type"},
        {R"({"format":1,"root":{"name":"a","components":[{"type":"Gadget","fields":{"peer":{"node":[],"component":4}}}]}})", "points at no component"},
        {deep, "nodes nest deeper than 256 levels"},
    };
    for (const auto& c : cases) {
        const std::string error = ReadError(c.json);
        // Looks for a part of the message, so the expected texts can leave out the surrounding
        // context. The JSON is cut to 120 characters because the deeply nested case runs to
        // thousands.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.json.substr(0, 120) << " -> " << error;
    }
    // Fields the type no longer has are skipped.
    EXPECT_EQ(ReadError(R"({"format":1,"root":{"name":"a","components":[{"type":"Gadget","fields":{"gone":1}}]}})"), "");
}

TEST_F(PrefabTest, BrokenPrefabInABundleLoadsAsNullWithTheReason) {
    BundleWriter w("prefab_p");
    w.Add("prefab_p/bad", AssetType::Prefab, {'{'});
    auto bundle = Bundle::LoadFromMemory(w.Finish());
    // The capture has to exist before the load, since the reason for the null result is reported
    // through the log and not thrown to the caller.
    LogCapture log;
    EXPECT_FALSE(bundle->LoadAsset("bad"));
    EXPECT_TRUE(log.Contains(LogLevel::Error, "cannot load asset \"prefab_p/bad\" from bundle \"prefab_p\": prefab: not valid JSON"));
}

TEST_F(PrefabTest, WritingRefusesWhatCannotReadBack) {
    auto root = Node::CreateDetached("r");
    auto* g = root->AddComponent<Gadget>();
    auto outside = Node::CreateDetached("outside");
    // The target lies outside the tree being written, so no path from the root can describe it.
    g->target = outside.get();
    EXPECT_THROW(PrefabFormat::Write(*root), std::invalid_argument);
    // The bad handle is cleared before the next fault is set, so that the NaN alone can cause the
    // throw. JSON has no way to write NaN.
    g->target = nullptr;
    g->ratio = std::numeric_limits<float>::quiet_NaN();
    EXPECT_THROW(PrefabFormat::Write(*root), std::invalid_argument);
    ComponentRegistry::Remove("Gadget");
    // A valid ratio leaves the missing registration as the sole reason to refuse.
    g->ratio = 0;
    EXPECT_THROW(PrefabFormat::Write(*root), std::invalid_argument) << "an unregistered type has no name to write";
}
