/*
 * Tests the registry of loaded bundles with small bundles built in memory, so no file or server is
 * involved. Each asset's text names its own path, which lets a failed lookup show what came back
 * instead. The registry is static and shared by the tests, so the fixture resets it after each
 * one, and a log capture lets the tests check messages as well as results.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/content/BundleWriter.h"
#include "engine/content/TextAsset.h"
#include "engine/core/Log.h"
#include "src/hotupdate/HUResources.h"

namespace zorvan {
namespace {

using engine::LogLevel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

HUResources::BundlePtr MakeBundle(const std::string& name, const std::vector<std::string>& paths) {
    engine::BundleWriter w(name);
    for (const auto& p : paths) w.AddText(p, "text of " + p);
    return engine::Bundle::LoadFromMemory(w.Finish());
}

std::string TextOf(const HUResources::AssetPtr& asset) {
    auto text = std::dynamic_pointer_cast<engine::TextAsset>(asset);
    return text ? std::string(text->Text()) : "<none>";
}

class Registry : public ::testing::Test {
protected:
    void TearDown() override { HUResources::Reset(); }
    engine::LogCapture capture;
};

TEST_F(Registry, PackageNameIsTheFirstSegment) {
    // Both kinds of slash separate segments. An empty path or one that starts with a separator has
    // no package name, while a path without any separator is itself the name.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"ui_p/panel/login", "ui_p"}, {"ui_p\\panel/login", "ui_p"}, {"ui_p/a\\b", "ui_p"},
        {"/ui_p/x", std::nullopt},    {"\\x", std::nullopt},         {"", std::nullopt},
        {"ui_p", "ui_p"},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(HUResources::GetPackageName(path), name) << path;
}

TEST_F(Registry, LoadsByLowerCasePathFromTheBundleOfAnyCase) {
    HUResources::AddAssetBundle(MakeBundle("ui_p", {"ui_p/panel/login.txt"}));
    EXPECT_TRUE(HUResources::Contains("UI_P"));
    EXPECT_FALSE(HUResources::Contains(""));
    // The lookup ignores case, and the asset stored as login.txt is found with or without its
    // extension.
    EXPECT_EQ(TextOf(HUResources::Load("UI_P/Panel/Login")), "text of ui_p/panel/login.txt");
    EXPECT_EQ(TextOf(HUResources::Load<engine::TextAsset>("ui_p/panel/login.txt")), "text of ui_p/panel/login.txt");
    EXPECT_EQ(HUResources::Load("ui_p/panel/none"), nullptr);
    EXPECT_EQ(HUResources::Load("x_p/a"), nullptr);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "找不到资源包 x_p（资源路径：x_p/a）"));
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "加载资源失败：x_p/a"));
    EXPECT_EQ(HUResources::Load("/a"), nullptr);
    EXPECT_TRUE(capture.Contains(LogLevel::Error, "资源路径无效：/a"));
}

TEST_F(Registry, LoadAllTakesWhatIsBelowAPathButNotThePathItself) {
    // "ui_p/icons" is an asset and also the prefix of two others, so the test can tell "below the
    // path" from "equal to it".
    HUResources::AddAssetBundle(MakeBundle("ui_p", {"ui_p/icons", "ui_p/icons/a", "ui_p/icons/b", "ui_p/other"}));
    std::vector<std::string> texts;
    for (const auto& a : HUResources::LoadAll("ui_p/icons")) texts.push_back(TextOf(a));
    EXPECT_THAT(texts, ElementsAre("text of ui_p/icons/a", "text of ui_p/icons/b"));
    EXPECT_THAT(HUResources::LoadAll("nope_p/x"), IsEmpty());
    EXPECT_EQ(HUResources::LoadAllAssets("ui_p")->size(), 4u);
    // An empty list and no list mean different things: the bundle is there but holds no Prefab,
    // against a call with no type, no name or an unknown bundle.
    EXPECT_EQ(HUResources::LoadAllAssets("ui_p", engine::AssetType::Prefab)->size(), 0u);
    EXPECT_FALSE(HUResources::LoadAllAssets("ui_p", std::nullopt));
    EXPECT_FALSE(HUResources::LoadAllAssets(""));
    EXPECT_FALSE(HUResources::LoadAllAssets("nope_p"));
    EXPECT_EQ(HUResources::LoadAssetWithSubAssets("ui_p/other")->size(), 1u);
    EXPECT_FALSE(HUResources::LoadAssetWithSubAssets("ui_p/other", std::nullopt));
}

TEST_F(Registry, RegistrationEventsAndReplacement) {
    std::vector<std::string> changed;
    // The throwing handler is registered first, so the names gathered by the second one prove that
    // a failing handler does not keep later ones from running.
    HUResources::AddAssetBundleChanged([](const std::string&) { throw std::runtime_error("handler broke"); });
    HUResources::AddAssetBundleChanged([&](const std::string& name) { changed.push_back(name); });
    auto first = MakeBundle("ui_p", {"ui_p/a"});
    HUResources::AddAssetBundle(first);
    const auto kept = HUResources::Load("ui_p/a");
    HUResources::AddAssetBundle(first);
    HUResources::AddAssetBundle(first);
    // Three calls with the same instance raise one change event, though each leaves an Info line.
    EXPECT_THAT(changed, ElementsAre("ui_p"));
    EXPECT_EQ(capture.Texts(LogLevel::Info).size(), 3u);
    EXPECT_TRUE(capture.Contains("[热更新诊断] 资源包重复注册但实例相同 name=ui_p"));
    EXPECT_TRUE(capture.Contains(LogLevel::Exception, "handler broke"));

    auto other = MakeBundle("map_p", {"map_p/a"});
    HUResources::AddAssetBundle(other);
    auto second = MakeBundle("UI_P", {"ui_p/a"});
    HUResources::AddAssetBundle(second);
    // The event carries the new bundle's own spelling, "UI_P", although it replaces "ui_p" and is
    // still found under that name.
    EXPECT_THAT(changed, ElementsAre("ui_p", "map_p", "UI_P"));
    EXPECT_TRUE(capture.Contains("[热更新诊断] 资源包替换 name=UI_P oldBundle=True newBundle=True"));
    // The old entry stays until the new bundle takes its place: counted, and first in order.
    EXPECT_TRUE(capture.Contains("[热更新诊断] 资源包注册 name=UI_P loadedCountBefore=2"));
    EXPECT_FALSE(first->IsLoaded());
    EXPECT_EQ(TextOf(kept), "text of ui_p/a") << "objects loaded from the replaced bundle stay";
    EXPECT_EQ(HUResources::Backup(), (std::vector<HUResources::BundlePtr>{second, other}));
    EXPECT_EQ(HUResources::Find("ui_p"), second);

    EXPECT_THROW(HUResources::AddAssetBundle(nullptr), std::invalid_argument);
    EXPECT_THROW(HUResources::AddRangeAssetBundle(nullptr), std::invalid_argument);
}

TEST_F(Registry, RemovalUnloadsAndEmptyRegistryLogsNothing) {
    HUResources::RemoveAllAssetBundle(true);
    EXPECT_THAT(capture.Texts(), IsEmpty());
    auto a = MakeBundle("a_p", {"a_p/x"});
    auto b = MakeBundle("b_p", {"b_p/x"});
    // A null inside the range is skipped, whereas a null passed to AddAssetBundle throws.
    HUResources::AddRangeAssetBundle(std::vector<HUResources::BundlePtr>{a, nullptr, b});
    auto fromA = HUResources::Load("a_p/x");
    auto fromB = HUResources::Load("b_p/x");
    HUResources::RemoveAssetBundle("A_P", true);
    EXPECT_FALSE(HUResources::Contains("a_p"));
    EXPECT_TRUE(fromA->Destroyed()) << "isUnload true destroys what was loaded";
    // An empty or unknown name is accepted and removes nothing, so b_p is still registered for the
    // count=1 below.
    HUResources::RemoveAssetBundle("", true);
    HUResources::RemoveAssetBundle("nope", true);
    capture.Clear();
    HUResources::RemoveAllAssetBundle(false);
    EXPECT_THAT(capture.Texts(), ElementsAre("[热更新诊断] 清空已加载资源包 count=1 unload=False"));
    // With unload false the bundle itself is closed, but objects already loaded from it stay
    // usable, unlike fromA above.
    EXPECT_FALSE(fromB->Destroyed());
    EXPECT_FALSE(b->IsLoaded());
    EXPECT_THAT(HUResources::Backup(), IsEmpty());
}

}  // namespace
}  // namespace zorvan
