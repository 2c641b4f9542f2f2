/*
 * Checks a type byte by range: AssetType must stay gapless, with Manifest last.
 */
#include "engine/content/BundleFormat.h"

namespace zorvan::engine {

bool IsKnownAssetType(uint8_t value) {
    return value >= static_cast<uint8_t>(AssetType::Bytes) && value <= static_cast<uint8_t>(AssetType::Manifest);
}

}  // namespace zorvan::engine
