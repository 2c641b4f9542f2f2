/*
 * Checks that an asset bundle manifest survives the trip through a bundle and that its dependency
 * queries cope with shared, cyclic and missing names. The main test serializes a small graph,
 * packs it with BundleWriter, opens the bundle from memory and queries the manifest loaded from
 * it. The rejection test skips the bundle and hands JSON text straight to the parser.
 */
#include <gtest/gtest.h>

#include "engine/content/AssetBundleManifest.h"
#include "engine/content/Bundle.h"
#include "engine/content/BundleWriter.h"

using namespace zorvan::engine;
using Names = std::vector<std::string>;

namespace {

// The span views the caller's characters as bytes without copying them, so the text has to outlive
// the call.
std::shared_ptr<AssetBundleManifest> Parse(std::string_view json) {
    return AssetBundleManifest::Parse(std::span(reinterpret_cast<const uint8_t*>(json.data()), json.size()));
}

}  // namespace

TEST(AssetBundleManifest, AllDependenciesAreIndirectOnesFirstEachOnce) {
    // ui -> {common, font}; common -> {base}; font -> {base, common}; base -> {ui} (a cycle).
    const auto manifest = AssetBundleManifest::Serialize({
        {"ui_p", {"common_p", "font_p"}},
        {"common_p", {"base_p"}},
        {"font_p", {"base_p", "common_p"}},
        {"base_p", {"ui_p"}},
        {"lone_p", {"missing_p"}},
    });
    BundleWriter w{std::string(ManifestBundleName)};
    w.Add("assetbundlemanifest", AssetType::Manifest, manifest);
    auto bundle = Bundle::LoadFromMemory(w.Finish());
    ASSERT_EQ(bundle->Name(), "AssetBundles");
    auto m = bundle->LoadAsset<AssetBundleManifest>(ManifestAssetName);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->GetAllAssetBundles(), (Names{"ui_p", "common_p", "font_p", "base_p", "lone_p"}));
    EXPECT_EQ(m->GetDirectDependencies("ui_p"), (Names{"common_p", "font_p"}));
    // From ui_p the walk goes to common_p, then base_p, whose link back to ui_p is already
    // visited. So base_p comes out first, then common_p, then font_p, and the start itself is left
    // out.
    EXPECT_EQ(m->GetAllDependencies("ui_p"), (Names{"base_p", "common_p", "font_p"}));
    EXPECT_EQ(m->GetAllDependencies("base_p"), (Names{"common_p", "font_p", "ui_p"}));
    EXPECT_EQ(m->GetAllDependencies("lone_p"), (Names{"missing_p"})) << "the loader reports what the build lacks";
    // An unlisted name gives an empty list, not an exception.
    EXPECT_TRUE(m->GetAllDependencies("unknown").empty());
}

TEST(AssetBundleManifest, MalformedManifestsAreRejected) {
    for (const char* json : {"", "[]", "{}", R"({"bundles":{}})", R"({"bundles":[{}]})", R"({"bundles":[{"name":1}]})",
                             R"({"bundles":[{"name":"a"},{"name":"a"}]})", R"({"bundles":[{"name":"../a"}]})",
                             R"({"bundles":[{"name":"a","dependencies":"b"}]})", R"({"bundles":[{"name":"a","dependencies":["b/c"]}]})"}) {
        EXPECT_THROW(Parse(json), std::invalid_argument) << json;
    }
    // Duplicate names are refused when writing as well as when parsing.
    EXPECT_THROW(AssetBundleManifest::Serialize({{"a", {}}, {"a", {}}}), std::invalid_argument);
}
