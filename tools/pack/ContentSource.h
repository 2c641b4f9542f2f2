#pragma once
// A game's content as the packer sees it: bundles of assets with their dependencies, and the
// resources packaged with the application.
//
// On disk a content folder holds:
//   bundles/<bundle name>/...   one folder per bundle; every file is one asset, its path the
//                               bundle name, "/", the file's relative path, in lower case.
//                               Files ending in ".prefab" are prefabs, all others raw bytes.
//   bundles.json                optional: {"<bundle>": ["<dependency>", ...], ...}
//   resources/...               packaged resources, copied as they are
//   aot/<assembly file name>    metadata payloads, packaged as "AOT/<name>" metadata files
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/content/BundleFormat.h"

namespace zorvan::tools {

struct SourceAsset {
    std::string Path;  // lower case, starting with the bundle name
    engine::AssetType Type = engine::AssetType::Bytes;
    std::vector<uint8_t> Bytes;
};

struct SourceBundle {
    std::string Name;
    std::vector<SourceAsset> Assets;
    std::vector<std::string> Dependencies;
};

struct ContentSource {
    std::vector<SourceBundle> Bundles;  // in name order
    std::map<std::string, std::vector<uint8_t>> Resources;  // relative path -> bytes
    std::map<std::string, std::vector<uint8_t>> AotPayloads;  // assembly file name -> payload

    SourceBundle* FindBundle(const std::string& name);
    // Adds or replaces one asset; the bundle is made when missing. The path's first segment
    // names the bundle. Throws std::invalid_argument for an invalid path.
    void PutAsset(const std::string& path, std::vector<uint8_t> bytes);
};

// Reads a content folder; a later folder of the list overlays the earlier ones file by file.
// Throws std::invalid_argument for a missing folder, bad names or a malformed bundles.json.
ContentSource ReadContentFolders(const std::vector<std::filesystem::path>& folders);

}  // namespace zorvan::tools
