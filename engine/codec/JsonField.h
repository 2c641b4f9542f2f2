#pragma once
// A number of outside JSON read as T for readers that name the field in their errors. The
// range check itself is Json::Value's (JsonNumber.h); this only insists on a number (the
// library would take true as 1) and turns every refusal into std::invalid_argument
// "<what>: <reason>".
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/codec/Json.h"

namespace zorvan::engine::codec::Json {

template <typename T>
    requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
T NumberField(const Value& value, std::string_view what) {
    if (!value.is_number())
        throw std::invalid_argument(std::string(what) + ": expected a number, got " + value.type_name());
    try {
        return value.get<T>();
    } catch (const std::out_of_range& e) {
        throw std::invalid_argument(std::string(what) + ": " + e.what());
    }
}

}  // namespace zorvan::engine::codec::Json
