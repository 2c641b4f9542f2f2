#pragma once
// JSON through nlohmann-json. Objects keep their members in insertion order, so records
// are written with members in declaration order, as the update manifest needs.
#include <cstddef>
#include <cstdint>
#include <vector>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/codec/JsonNumber.h"

namespace zorvan::engine::codec::Json {

// Insertion-ordered, and every conversion to an arithmetic type range-checked (JsonNumber.h).
using Value = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t, std::uint64_t,
                                   double, std::allocator, CheckedSerializer>;

// Nesting deeper than this is refused: no record of ours comes close, and unbounded
// depth would make writing the value back recurse without limit.
inline constexpr int MaxDepth = 256;

// Throws std::invalid_argument carrying the reader's message (position and cause).
Value Parse(std::string_view text);
// Compact text by default; indent >= 0 pretty-prints. Invalid UTF-8 in strings is written
// as U+FFFD rather than failing.
std::string Dump(const Value& value, int indent = -1);

}  // namespace zorvan::engine::codec::Json
