/*
 * Walks the bundle folder and looks each entry's name up in the manifest, reporting paths without
 * deleting anything.
 */
#include "tools/pack/StaleFiles.h"

#include <algorithm>
#include <system_error>

#include "engine/content/AssetBundleManifest.h"

namespace zorvan::tools {

namespace fs = std::filesystem;

std::vector<fs::path> FindStaleFiles(const fs::path& releaseFolder, const UpdateManifest& manifest) {
    std::vector<fs::path> stale;
    const fs::path bundles = releaseFolder / "AssetBundles";
    std::error_code ec;
    if (!fs::is_directory(bundles, ec)) return stale;
    for (const auto& entry : fs::directory_iterator(bundles)) {
        const std::string name = entry.path().filename().string();
        // The manifest bundle belongs to the release but is not an item of the manifest, so the
        // lookup would report it.
        if (name == engine::ManifestBundleName) continue;
        // Bundle files carry exactly the name the manifest lists.
        const UpdateItemPtr* item = manifest.Items ? manifest.Items->Find(name) : nullptr;
        // If the lookup finds "Ui" for a file named "ui", the name comparison still reports it.
        if (!item || !*item || (*item)->Name != name) stale.push_back(entry.path());
    }
    std::sort(stale.begin(), stale.end());
    return stale;
}

}  // namespace zorvan::tools
