#pragma once
// One content release: its number and, per bundle, the 128-bit content hash, CRC and size.
// The same records are read from the update server, the packaged folder and the cached copy.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/codec/Hash128.h"
#include "src/hotupdate/NameMap.h"

namespace zorvan {

struct UpdateItem {
    std::string Name;
    std::string Hash;  // 32 hex digits; selects the cached version of the bundle
    uint32_t CRC = 0;
    int64_t Size = 0;  // negative counts as 0

    // Larger than any bundle a device could hold: a manifest listing more is refused.
    static constexpr int64_t MaxSize = int64_t{1} << 40;

    // Throws std::invalid_argument when Hash is not 32 hex digits.
    engine::codec::Hash128 GetHash() const;
    // Hash texts equal ignoring case; false for null.
    bool HasSameHash(const UpdateItem* other) const;
};

using UpdateItemPtr = std::shared_ptr<UpdateItem>;

// Bundle items in stored order, looked up by name ignoring case. A manifest just read may
// hold colliding keys and null items; validation re-keys it by Name.
using UpdateItemMap = NameMap<UpdateItemPtr>;

struct UpdateManifest {
    int32_t Version = 0;
    std::optional<UpdateItemMap> Items;  // empty = null in the JSON form

    // Item count, 0 when Items is null.
    size_t ItemCount() const { return Items ? Items->Count() : 0; }
};

using UpdateManifestPtr = std::shared_ptr<UpdateManifest>;

namespace UpdateManifestJson {

// Longest manifest text accepted; a release of thousands of bundles stays far below it.
constexpr size_t MaxManifestBytes = 16u << 20;

// The JSON form: {"Version":n,"Items":{key:{"Name","Hash","CRC","Size"}}}, members in this order.
std::string Write(const UpdateManifest& manifest);
// Reads the JSON form without validating it (entries keep their keys and nulls); null for
// the JSON literal null. Throws std::invalid_argument with the reader's message for text that
// is not that form (wrong member types, numbers out of range, over MaxManifestBytes).
UpdateManifestPtr Read(std::string_view json);

}  // namespace UpdateManifestJson

}  // namespace zorvan
