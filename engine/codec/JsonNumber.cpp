/*
 * Builds the text of number refusals; doubles take the shortest form that reads back to the same
 * value, which fits the 32-byte buffer.
 */
#include "engine/codec/JsonNumber.h"

#include <charconv>

namespace zorvan::engine::codec::JsonNumber::detail {

void Refuse(const std::string& number, const char* type, const char* why) {
    throw std::out_of_range("JSON number " + number + " " + why + " for " + type);
}

std::string Text(double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace zorvan::engine::codec::JsonNumber::detail
