#include "engine/content/BundleFormat.h"

namespace zorvan::engine {

bool IsKnownAssetType(uint8_t value) {
    return value >= static_cast<uint8_t>(AssetType::Bytes) && value <= static_cast<uint8_t>(AssetType::Manifest);
}

std::string_view AssetTypeName(AssetType type) {
    switch (type) {
        case AssetType::Bytes: return "Bytes";
        case AssetType::Prefab: return "Prefab";
        case AssetType::Manifest: return "Manifest";
    }
    return "Unknown";
}

}  // namespace zorvan::engine
