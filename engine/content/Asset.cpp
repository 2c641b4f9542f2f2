/*
 * Derives asset names from paths and turns stored bytes into the asset class their type calls for.
 * A manifest ignores the path, since its constructor sets a fixed name.
 */
#include "engine/content/Asset.h"

#include "engine/content/AssetBundleManifest.h"
#include "engine/content/Prefab.h"
#include "engine/content/TextAsset.h"

#include <stdexcept>

namespace zorvan::engine {

std::string AssetShortName(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = last.find_last_of('.');
    // A dot in first place is kept, so ".config" stays whole, while "ui/a.b.txt" gives "a.b".
    if (dot != std::string_view::npos && dot > 0) last = last.substr(0, dot);
    return std::string(last);
}

std::shared_ptr<Asset> DecodeAsset(AssetType type, std::string_view path, std::vector<uint8_t> bytes) {
    switch (type) {
        case AssetType::Bytes: return std::make_shared<TextAsset>(AssetShortName(path), std::move(bytes));
        case AssetType::Prefab: return Prefab::Parse(AssetShortName(path), bytes);
        case AssetType::Manifest: return AssetBundleManifest::Parse(bytes);
    }
    throw std::invalid_argument("unknown asset type");
}

}  // namespace zorvan::engine
