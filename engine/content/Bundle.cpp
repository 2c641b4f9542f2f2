/*
 * Finds and loads a bundle's assets by name. Opening reads the index, then builds two sorted key
 * lists that hold positions in index.Entries, so the entries must keep their order while the lists
 * exist. A request goes from name to entry through the index and then the two lists, and from
 * entry to asset through the map of loaded assets or, the first time, the source. A null source
 * marks an unloaded bundle, in which lookups find nothing.
 */
#include "engine/content/Bundle.h"

#include <algorithm>

#include "engine/content/BundleError.h"
#include "engine/content/ContentNames.h"
#include "engine/core/Log.h"

namespace zorvan::engine {
namespace {

// A dot counts only after the first character of the last segment: "ui_p/login.prefab" gives
// "ui_p/login", while "a.b/c" and "a/.cfg" come back whole.
std::string WithoutExtension(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    const size_t segment = slash == std::string_view::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    if (dot == std::string_view::npos || dot <= segment) return std::string(path);
    return std::string(path.substr(0, dot));
}

using Key = std::pair<std::string, size_t>;

// Needs keys sorted by their string. lower_bound stops at the first of several equal keys, so
// their order in the list decides which entry wins.
const BundleEntry* Lookup(const std::vector<Key>& keys, const std::vector<BundleEntry>& entries, std::string_view name) {
    auto it = std::lower_bound(keys.begin(), keys.end(), name, [](const Key& k, std::string_view n) { return k.first < n; });
    return it != keys.end() && it->first == name ? &entries[it->second] : nullptr;
}

}  // namespace

Bundle::Bundle(std::unique_ptr<BundleSource> src, BundleIndex idx) : source(std::move(src)), index(std::move(idx)) {
    for (size_t i = 0; i < index.Entries.size(); ++i) {
        const std::string& path = index.Entries[i].Path;
        byStem.emplace_back(WithoutExtension(path), i);
        byShortName.emplace_back(AssetShortName(path), i);
    }
    // Stable: among equal keys the first path in order wins.
    std::stable_sort(byStem.begin(), byStem.end(), [](const Key& a, const Key& b) { return a.first < b.first; });
    std::stable_sort(byShortName.begin(), byShortName.end(), [](const Key& a, const Key& b) { return a.first < b.first; });
}

std::shared_ptr<Bundle> Bundle::Open(std::unique_ptr<BundleSource> source, uint32_t expectedCrc,
                                     std::optional<uint32_t> knownCrc) {
    if (!source) throw BundleError("no bundle source");
    BundleIndex index = BundleIndex::Read(*source, expectedCrc, knownCrc);
    // make_shared cannot reach the private constructor.
    return std::shared_ptr<Bundle>(new Bundle(std::move(source), std::move(index)));
}

std::shared_ptr<Bundle> Bundle::LoadFromFile(const std::string& path, uint32_t expectedCrc) {
    return Open(BundleSource::OpenFile(path), expectedCrc);
}

std::shared_ptr<Bundle> Bundle::LoadFromMemory(std::vector<uint8_t> bytes, uint32_t expectedCrc) {
    return Open(BundleSource::FromBytes(std::move(bytes)), expectedCrc);
}

std::vector<std::string> Bundle::AllAssetNames() const {
    std::vector<std::string> names;
    if (!source) return names;
    names.reserve(index.Entries.size());
    for (const auto& e : index.Entries) names.push_back(e.Path);
    return names;
}

const BundleEntry* Bundle::Resolve(std::string_view name) const {
    if (!source || name.empty()) return nullptr;
    const std::string key = LowerAscii(name);
    // A full path beats a stem, and a stem beats a short name: with "ui/a" and "ui/a.txt" in the
    // bundle, "ui/a" means the first.
    if (const BundleEntry* e = index.Find(key)) return e;
    if (const BundleEntry* e = Lookup(byStem, index.Entries, key)) return e;
    return Lookup(byShortName, index.Entries, key);
}

bool Bundle::Contains(std::string_view name) const { return Resolve(name) != nullptr; }

// The map is keyed by full path, so each form of a name leads to the same object. A failed read or
// decode is not remembered: the next call tries again.
std::shared_ptr<Asset> Bundle::Load(const BundleEntry& entry) {
    if (auto it = loaded.find(entry.Path); it != loaded.end()) return it->second;
    std::shared_ptr<Asset> asset;
    try {
        // BundleIndex::Read has checked that Size fits in the file, which bounds this allocation.
        std::vector<uint8_t> bytes(entry.Size);
        source->Read(entry.Offset, bytes);
        asset = DecodeAsset(entry.Type, entry.Path, std::move(bytes));
    } catch (const std::exception& e) {
        Log::Error("cannot load asset \"" + entry.Path + "\" from bundle \"" + Name() + "\": " + e.what());
        return nullptr;
    }
    loaded.emplace(entry.Path, asset);
    return asset;
}

std::shared_ptr<Asset> Bundle::LoadAsset(std::string_view name) {
    const BundleEntry* entry = Resolve(name);
    if (!entry) {
        Log::Error("bundle \"" + Name() + "\" has no asset \"" + std::string(name) + "\"" + (source ? "" : " (unloaded)"));
        return nullptr;
    }
    return Load(*entry);
}

std::vector<std::shared_ptr<Asset>> Bundle::LoadAssetWithSubAssets(std::string_view name, AssetType type) {
    const BundleEntry* entry = Resolve(name);
    // A wrong type is ruled out before the content is read, and unlike LoadAsset this logs nothing
    // for a missing name.
    if (!entry || entry->Type != type) return {};
    auto asset = Load(*entry);
    if (!asset) return {};
    return {asset};
}

std::vector<std::shared_ptr<Asset>> Bundle::LoadAllAssets(AssetType type) {
    std::vector<std::shared_ptr<Asset>> out;
    if (!source) return out;
    // Assets that fail to load are left out, so the result can be shorter than the list of
    // matching entries.
    for (const auto& e : index.Entries)
        if (e.Type == type)
            if (auto asset = Load(e)) out.push_back(std::move(asset));
    return out;
}

std::vector<std::shared_ptr<Asset>> Bundle::LoadAllAssets() {
    std::vector<std::shared_ptr<Asset>> out;
    if (!source) return out;
    for (const auto& e : index.Entries)
        if (auto asset = Load(e)) out.push_back(std::move(asset));
    return out;
}

// Destroys only what is still in the map: after Unload(false), a later Unload(true) finds it empty
// and destroys nothing.
void Bundle::Unload(bool destroyLoadedObjects) {
    if (destroyLoadedObjects)
        for (auto& [path, asset] : loaded) asset->Destroy();
    loaded.clear();
    source.reset();
    index.Entries.clear();
    byStem.clear();
    byShortName.clear();
}

}  // namespace zorvan::engine
