/*
 * Parses JSON text under a nesting cap and writes values back as text; the library's parse
 * exceptions come out as std::invalid_argument.
 */
#include "engine/codec/Json.h"

#include <stdexcept>

namespace zorvan::engine::codec::Json {

Value Parse(std::string_view text) {
    bool tooDeep = false;
    auto guard = [&](int depth, nlohmann::detail::parse_event_t, Value&) {
        // Kept as a flag because returning false only discards a value: the parser raises no error
        // for it, so the check after parsing must.
        if (depth >= MaxDepth) tooDeep = true;  // depth counts the enclosing containers
        return !tooDeep;
    };
    try {
        Value value = Value::parse(text.begin(), text.end(), guard);
        if (tooDeep) throw std::invalid_argument("JSON nesting exceeds the limit of " + std::to_string(MaxDepth) + " levels");
        return value;
    } catch (const Value::exception& e) {
        throw std::invalid_argument(e.what());
    }
}

std::string Dump(const Value& value, int indent) {
    return value.dump(indent, ' ', false, Value::error_handler_t::replace);
}

}  // namespace zorvan::engine::codec::Json
