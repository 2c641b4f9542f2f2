#pragma once
// Writes one content release: every bundle file, the build's manifest bundle "AssetBundles"
// listing their dependencies, and "UpdateManifest.txt" with each bundle's hash, CRC and size.
//
//   packaged folder:     OUT/UpdateManifest.txt, OUT/AssetBundles/<bundle>, OUT/Resources/...
//   update-server tree:  OUT/download/vrkp/<app version>/Android/{UpdateManifest.txt, AssetBundles/}
//
// Files are written to a temporary name and renamed, so a server reading the tree while it is
// rewritten never serves half a file.
#include <cstdint>
#include <filesystem>
#include <string>

#include "src/hotupdate/UpdateManifest.h"
#include "tools/pack/ContentSource.h"

namespace zorvan::tools {

struct ReleaseLayout {
    // Empty: a packaged-content folder. Otherwise the update-server tree for this app version.
    std::string ServerAppVersion;
};

// The folder of OUT that receives UpdateManifest.txt and AssetBundles/.
std::filesystem::path ReleaseFolder(const std::filesystem::path& out, const ReleaseLayout& layout);

// Throws std::invalid_argument for invalid content (names, dependencies on unknown bundles)
// and std::runtime_error for write errors. Returns the manifest written.
UpdateManifest WriteRelease(const ContentSource& content, int32_t version, const std::filesystem::path& out,
                            const ReleaseLayout& layout = {});

}  // namespace zorvan::tools
