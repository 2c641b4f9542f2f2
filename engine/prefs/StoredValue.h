#pragma once
// Values as the game sees them, and as one row of the store file holds them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "engine/codec/Bytes.h"

namespace zorvan::engine::detail {

using PrefValue = std::variant<int, float, std::string>;

// The SQLite storage classes the store writes: INTEGER, REAL, TEXT, BLOB.
using StoredValue = std::variant<int64_t, double, std::string, codec::Bytes>;

using StoredRow = std::pair<std::string, StoredValue>;

// How values take their stored form; the protected store seals them.
class ValueCodec {
public:
    virtual ~ValueCodec() = default;
    virtual StoredValue Encode(std::string_view key, const PrefValue& value) const = 0;
    // Empty for a stored value that cannot be read back; the codec logs why.
    virtual std::optional<PrefValue> Decode(std::string_view key, const StoredValue& stored) const = 0;
};

}  // namespace zorvan::engine::detail
