/*
 * Inspects what a boot left on disk and collects each broken rule as text instead of stopping at
 * the first. It goes through the cached bundles, then the temporary files, and last the stored
 * manifest, which is compared with both the cache and the packaged manifest. With no prefs.db, or
 * a stored manifest that is empty or unreadable, the check ends early and storedVersion stays 0.
 */
#include "tests/src/hotupdate/DataFolderCheck.h"

#include "engine/content/Bundle.h"
#include "engine/content/BundleCache.h"
#include "engine/content/ContentHash.h"
#include "engine/prefs/Prefs.h"
#include "src/hotupdate/AssetBundleUpdate.h"

namespace zorvan::test {

namespace fs = std::filesystem;

DataFolderState CheckDataFolder(const fs::path& data, const UpdateManifest& packaged, bool exited) {
    DataFolderState state;
    auto violate = [&state](const std::string& what) { state.violations.push_back(what); };
    const engine::BundleCache cache((data / "BundleCache").string());
    for (const auto& version : cache.List()) {
        const std::string path = cache.PathOf(version.Name, version.Hash);
        // The try block covers one version, so a damaged file is recorded and the versions after
        // it are still checked.
        try {
            const engine::BundleDigest digest = engine::DigestBundle(*engine::BundleSource::OpenFile(path));
            if (digest.ContentHash != version.Hash) violate("cached " + path + " holds other bytes");
            engine::Bundle::Open(engine::BundleSource::OpenFile(path), digest.Crc, digest.Crc);
        } catch (const std::exception& e) {
            violate("cached " + path + " is damaged: " + e.what());
        }
    }
    std::error_code ec;
    // With the error_code overloads a missing cache folder ends the loop instead of throwing.
    for (fs::recursive_directory_iterator it(cache.Root(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (file.find(".part") == std::string::npos) continue;
        ++state.temporaryFiles;
        // "<hash>.part" is a download kept to be continued; anything else is a write cut short.
        if (exited && file.size() != 32 + 5) violate("temporary file " + it->path().string() + " left behind");
    }

    if (!fs::exists(data / "prefs.db")) return state;
    engine::Prefs prefs(data / "prefs.db");
    const std::string stored = prefs.GetString(std::string(AssetBundleUpdate::VersionKey), "");
    if (stored.empty()) return state;
    UpdateManifestPtr manifest;
    std::string error;
    if (!AssetBundleUpdate::TryDeserializeManifest(stored, manifest, error)) {
        violate("stored manifest unreadable: " + error);
        return state;
    }
    // Bundles a release shares with the packaged folder are used from there, not cached.
    for (const auto& [name, item] : *manifest->Items)
        if (!cache.IsCached(item->Name, item->GetHash()) && !item->HasSameHash(packaged.Items->Get(item->Name).get()))
            violate("stored manifest version " + std::to_string(manifest->Version) + " lists " + item->Name + " " +
                    item->Hash + ", which is neither cached nor packaged");
    // Reached even when bundles were reported missing above, so storedVersion can be set alongside
    // violations.
    state.storedVersion = manifest->Version;
    return state;
}

}  // namespace zorvan::test
