#pragma once
// The build's list of bundles and their dependencies, held as the asset
// "AssetBundleManifest" in the bundle "AssetBundles". Stored as JSON:
//   {"bundles": [{"name": "ui_p", "dependencies": ["common_p"]}, ...]}
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Asset.h"

namespace zorvan::engine {

inline constexpr std::string_view ManifestBundleName = "AssetBundles";
inline constexpr std::string_view ManifestAssetName = "AssetBundleManifest";

class AssetBundleManifest final : public Asset {
public:
    struct BundleInfo {
        std::string Name;
        std::vector<std::string> Dependencies;  // direct ones, in build order
    };

    explicit AssetBundleManifest(std::vector<BundleInfo> bundles);

    static constexpr AssetType StaticType = AssetType::Manifest;
    AssetType Type() const override { return StaticType; }
    std::vector<std::string> GetAllAssetBundles() const;
    // Direct dependencies; empty for an unknown bundle.
    std::vector<std::string> GetDirectDependencies(std::string_view bundle) const;
    // Direct and indirect dependencies, each once, dependencies of a bundle before the bundle
    // itself, in build order otherwise; the bundle asked for is never among them (cycles included).
    std::vector<std::string> GetAllDependencies(std::string_view bundle) const;

    // Throws std::invalid_argument for malformed JSON, invalid or repeated names.
    static std::shared_ptr<AssetBundleManifest> Parse(std::span<const uint8_t> json);
    static std::vector<uint8_t> Serialize(const std::vector<BundleInfo>& bundles);

private:
    void ReleaseContent() override { bundles.clear(); }
    const BundleInfo* FindBundle(std::string_view name) const;

    std::vector<BundleInfo> bundles;
};

}  // namespace zorvan::engine
