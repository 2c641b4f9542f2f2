#pragma once
// Serialised enumerations: stored as their number; a number outside 0..last is ignored so a
// damaged prefab keeps the default instead of an undefined value.
#include <cstdint>
#include <string_view>

#include "engine/core/FieldVisitor.h"

namespace zorvan::engine::detail {

template <typename E>
void VisitEnum(FieldVisitor& visitor, std::string_view name, E& value, int32_t last) {
    auto v = static_cast<int32_t>(value);
    visitor.Field(name, v);
    if (v >= 0 && v <= last) value = static_cast<E>(v);
}

}  // namespace zorvan::engine::detail
