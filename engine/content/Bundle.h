#pragma once
// A loaded bundle. Opening verifies the whole file (BundleIndex); assets are read on demand
// and created on the main thread, once each, then shared.
//
// An asset is found by its full lower-case path ("ui_p/panel/login.prefab"), by that path
// without the extension, or by its short name ("login"); ASCII case is ignored, and the first
// match in path order wins.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/Asset.h"
#include "engine/content/BundleIndex.h"
#include "engine/content/BundleSource.h"

namespace zorvan::engine {

class Bundle {
public:
    // Throws BundleError saying what is wrong with the file; expectedCrc 0 skips the CRC
    // comparison with the manifest's value (the file's own CRC is always checked). knownCrc:
    // see BundleIndex::Read.
    static std::shared_ptr<Bundle> Open(std::unique_ptr<BundleSource> source, uint32_t expectedCrc,
                                        std::optional<uint32_t> knownCrc = {});
    static std::shared_ptr<Bundle> LoadFromFile(const std::string& path, uint32_t expectedCrc = 0);
    static std::shared_ptr<Bundle> LoadFromMemory(std::vector<uint8_t> bytes, uint32_t expectedCrc = 0);

    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    const std::string& Name() const { return index.Name; }
    uint32_t Crc() const { return index.Crc; }
    uint64_t Size() const { return index.FileSize; }
    bool IsLoaded() const { return source != nullptr; }

    // Full paths in path order; empty once unloaded.
    std::vector<std::string> AllAssetNames() const;
    bool Contains(std::string_view name) const;

    // Null (with an error logged) for a missing asset, an asset of another type, an unloaded
    // bundle or content that does not decode.
    std::shared_ptr<Asset> LoadAsset(std::string_view name);
    template <typename T>
    std::shared_ptr<T> LoadAsset(std::string_view name) {
        return std::dynamic_pointer_cast<T>(LoadAsset(name));
    }
    // Assets have no sub-assets here: the asset alone when it has the type.
    std::vector<std::shared_ptr<Asset>> LoadAssetWithSubAssets(std::string_view name, AssetType type);
    std::vector<std::shared_ptr<Asset>> LoadAllAssets(AssetType type);
    std::vector<std::shared_ptr<Asset>> LoadAllAssets();

    // Frees the bundle's file and index. With destroyLoadedObjects every asset loaded from it
    // is destroyed too; otherwise those assets stay usable.
    void Unload(bool destroyLoadedObjects);

private:
    Bundle(std::unique_ptr<BundleSource> source, BundleIndex index);
    const BundleEntry* Resolve(std::string_view name) const;
    std::shared_ptr<Asset> Load(const BundleEntry& entry);

    std::unique_ptr<BundleSource> source;
    BundleIndex index;
    // Secondary keys (path without extension, short name) to positions in index.Entries.
    std::vector<std::pair<std::string, size_t>> byStem;
    std::vector<std::pair<std::string, size_t>> byShortName;
    std::map<std::string, std::shared_ptr<Asset>, std::less<>> loaded;
};

}  // namespace zorvan::engine
