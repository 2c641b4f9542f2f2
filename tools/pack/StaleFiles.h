#pragma once
// What an earlier pack into the same folder left behind: bundles the new release no longer
// lists (a boot that trusts the folder would still find them) and temporary files of a pack
// that was interrupted.
#include <filesystem>
#include <vector>

#include "src/hotupdate/UpdateManifest.h"

namespace zorvan::tools {

// Entries of the release folder's AssetBundles/ that the manifest does not list, in name order.
std::vector<std::filesystem::path> FindStaleFiles(const std::filesystem::path& releaseFolder,
                                                  const UpdateManifest& manifest);

}  // namespace zorvan::tools
