#pragma once
// JSON texts of UtilsExtend over the engine's JSON codec (compact output, members in the
// order a type's to_json writes them). A type takes part through to_json / from_json for
// engine::codec::Json::Value.
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/codec/Json.h"

namespace zorvan::UtilsExtend {

namespace detail {
template <typename T>
inline constexpr bool IsText = std::is_convertible_v<const T&, std::string_view>;

// Pointers, smart pointers and optionals: tested for nothing, then dereferenced.
template <typename T>
concept IsNullable = std::is_pointer_v<T> || requires(const T& v) {
    static_cast<bool>(v);
    *v;
    typename T::element_type;
} || requires { typename T::value_type; requires std::is_same_v<T, std::optional<typename T::value_type>>; };

// Logs "<what>\n<json>" at error level.
void LogDecodeFailure(const std::exception& e, std::string_view json);
}  // namespace detail

// Text is returned as it is; anything else is written as JSON.
template <typename T>
std::string EncodeObject(const T& obj) {
    if constexpr (detail::IsText<T>)
        return std::string(std::string_view(obj));
    else
        return engine::codec::Json::Dump(engine::codec::Json::Value(obj));
}

// "" for nothing (nullptr, a null pointer, an empty optional), else EncodeObject of the value.
template <typename T>
std::string ToJson(const T& obj) {
    if constexpr (std::is_same_v<T, std::nullptr_t>) {
        return {};
    } else if constexpr (detail::IsText<T> && std::is_pointer_v<T>) {
        return obj ? std::string(obj) : std::string();
    } else if constexpr (detail::IsNullable<T>) {
        return obj ? EncodeObject(*obj) : std::string();
    } else {
        return EncodeObject(obj);
    }
}

// The EncodeObject texts of the elements joined by ",", with every leading and trailing ","
// removed at the end. format is not used.
template <typename List>
std::string Format(const List& list, std::string_view /*format*/ = {}) {
    std::string out;
    for (const auto& element : list) {
        out += EncodeObject(element);
        out += ',';
    }
    size_t first = out.find_first_not_of(',');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(',') - first + 1);
}

// T read from json; on any failure (malformed text, wrong shape) the error and the text are
// logged and T's default value is returned.
template <typename T>
T DecodeJson(std::string_view json) {
    try {
        return engine::codec::Json::Parse(json).get<T>();
    } catch (const std::exception& e) {
        detail::LogDecodeFailure(e, json);
        return T{};
    }
}

}  // namespace zorvan::UtilsExtend
