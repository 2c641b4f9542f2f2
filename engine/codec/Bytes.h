#pragma once
// Byte buffers as every codec takes and returns them, and zero-copy views between text and bytes.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zorvan::engine::codec {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

inline ByteView AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

inline std::string_view AsText(ByteView bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline std::string ToString(ByteView bytes) { return std::string(AsText(bytes)); }

}  // namespace zorvan::engine::codec
