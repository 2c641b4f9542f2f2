/*
 * Gathers content folders into one ContentSource in memory. Files below bundles become assets
 * through PutAsset, while those below resources and aot go into maps keyed by their relative path.
 * Folders are read in the order given and a later file replaces an earlier one of the same path,
 * so an overlay has to come after its base. Dependency lists are read in a second pass, since they
 * can only be attached to bundles that already exist.
 */
#include "tools/pack/ContentSource.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/codec/Json.h"
#include "engine/content/ContentNames.h"

namespace zorvan::tools {

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::invalid_argument("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

engine::AssetType TypeOf(const std::string& path) {
    // The test is for lower case only; PutAsset passes the lowered path, so Login.PREFAB is a
    // prefab too.
    return path.ends_with(".prefab") ? engine::AssetType::Prefab : engine::AssetType::Bytes;
}

// Regular files below folder, as '/'-separated relative paths.
std::vector<std::pair<std::string, fs::path>> FilesBelow(const fs::path& folder) {
    std::vector<std::pair<std::string, fs::path>> out;
    // A missing subfolder gives an empty list, so a content folder may hold just some of the
    // three.
    if (!fs::is_directory(folder)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        out.emplace_back(fs::relative(entry.path(), folder).generic_string(), entry.path());
    }
    // Directories are listed in no fixed order; sorting makes the result the same on each run.
    std::sort(out.begin(), out.end());
    return out;
}

void ReadDependencies(ContentSource& content, const fs::path& file) {
    const std::vector<uint8_t> bytes = ReadFile(file);
    const auto json = engine::codec::Json::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!json.is_object()) throw std::invalid_argument(file.string() + ": expected an object of bundle names");
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (!it.value().is_array()) throw std::invalid_argument(file.string() + ": \"" + it.key() + "\" is not a list");
        std::vector<std::string> deps;
        for (const auto& d : it.value()) {
            if (!d.is_string()) throw std::invalid_argument(file.string() + ": dependencies must be names");
            deps.push_back(d.get<std::string>());
        }
        SourceBundle* bundle = content.FindBundle(it.key());
        if (!bundle) throw std::invalid_argument(file.string() + ": no bundle folder for \"" + it.key() + "\"");
        // The list is replaced, not merged, so the last folder that names a bundle decides all its
        // dependencies.
        bundle->Dependencies = std::move(deps);
    }
}

}  // namespace

// The pointer leads into Bundles, so it must not be used after PutAsset has added a bundle.
SourceBundle* ContentSource::FindBundle(const std::string& name) {
    for (auto& b : Bundles)
        if (b.Name == name) return &b;
    return nullptr;
}

void ContentSource::PutAsset(const std::string& path, std::vector<uint8_t> bytes) {
    const std::string lower = engine::LowerAscii(path);
    if (std::string problem = engine::AssetPathProblem(lower); !problem.empty())
        throw std::invalid_argument("asset path \"" + path + "\": " + problem);
    const size_t slash = path.find('/');
    if (slash == std::string::npos) throw std::invalid_argument("asset path \"" + path + "\" names no bundle folder");
    // The bundle name keeps the case it was written in, while the asset's path is stored lowered:
    // ui/Login.prefab goes into bundle ui as ui/login.prefab.
    const std::string bundleName = path.substr(0, slash);
    if (std::string problem = engine::BundleNameProblem(bundleName); !problem.empty())
        throw std::invalid_argument("bundle name \"" + bundleName + "\": " + problem);
    // The name becomes a file name on the update server and a segment of every bundle URL.
    if (bundleName.find_first_of(" \t") != std::string::npos)
        throw std::invalid_argument("bundle name \"" + bundleName + "\" contains a space");
    SourceBundle* bundle = FindBundle(bundleName);
    if (!bundle) {
        Bundles.push_back(SourceBundle{bundleName, {}, {}});
        std::sort(Bundles.begin(), Bundles.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
        // Adding and sorting move the elements, so the new bundle has to be looked up again.
        bundle = FindBundle(bundleName);
    }
    for (auto& asset : bundle->Assets) {
        // Lowered paths are compared, so ui/A.txt and ui/a.txt are one asset and the later bytes
        // win.
        if (asset.Path == lower) {
            asset.Bytes = std::move(bytes);
            return;
        }
    }
    bundle->Assets.push_back(SourceAsset{lower, TypeOf(lower), std::move(bytes)});
}

ContentSource ReadContentFolders(const std::vector<fs::path>& folders) {
    ContentSource content;
    for (const auto& folder : folders) {
        if (!fs::is_directory(folder)) throw std::invalid_argument("content folder " + folder.string() + " does not exist");
        for (const auto& [relative, file] : FilesBelow(folder / "bundles")) content.PutAsset(relative, ReadFile(file));
        // Unlike asset paths, these keys keep their case.
        for (const auto& [relative, file] : FilesBelow(folder / "resources")) content.Resources[relative] = ReadFile(file);
        for (const auto& [relative, file] : FilesBelow(folder / "aot")) content.AotPayloads[relative] = ReadFile(file);
    }
    // Dependencies after all folders, so an overlay may name a bundle another folder brings.
    for (const auto& folder : folders)
        if (fs::is_regular_file(folder / "bundles.json")) ReadDependencies(content, folder / "bundles.json");
    return content;
}

}  // namespace zorvan::tools
