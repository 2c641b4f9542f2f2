/*
 * Loads a packaged asset by path, with or without its file extension: the path is checked, matched
 * to a file on disk, read whole and decoded. Failures give null; a rejected path, a read error and
 * a decoding error are also logged, while a file that is not found is not.
 */
#include "engine/content/Resources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "engine/content/ContentNames.h"
#include "engine/core/Log.h"
#include "engine/runtime/Application.h"

namespace zorvan::engine::Resources {
namespace fs = std::filesystem;
namespace {

// An exact file name wins; otherwise "icon" matches "icon.png" by its stem. A folder that cannot
// be listed yields no match, not an exception.
std::optional<fs::path> Find(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    if (fs::is_regular_file(folder / name, ec)) return folder / name;
    std::vector<fs::path> matches;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.stem() == name && p.has_extension() && it->is_regular_file(ec)) matches.push_back(p);
    }
    if (matches.empty()) return std::nullopt;
    // Directory order is unspecified, so the smallest path is taken: "icon.jpg" before "icon.png",
    // whatever order they were listed in.
    return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

std::shared_ptr<Asset> Load(std::string_view path, AssetType type) {
    if (auto problem = AssetPathProblem(path, false); !problem.empty()) {
        Log::Error("resource path rejected: " + problem);
        return nullptr;
    }
    const fs::path full = fs::path(Application::PackagedContentPath()) / FolderName / std::string(path);
    const auto file = Find(full.parent_path(), full.filename().string());
    if (!file) return nullptr;
    std::ifstream in(*file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        Log::Error("cannot read resource " + file->string());
        return nullptr;
    }
    try {
        return DecodeAsset(type, path, std::move(bytes));
    } catch (const std::exception& e) {
        Log::Error("cannot load resource \"" + std::string(path) + "\": " + e.what());
        return nullptr;
    }
}

}  // namespace zorvan::engine::Resources
