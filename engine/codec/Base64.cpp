#include "engine/codec/Base64.h"

#include <array>
#include <stdexcept>

namespace zorvan::engine::codec::Base64 {

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t Invalid = 0xFF;

constexpr std::array<uint8_t, 256> MakeDecodeTable() {
    std::array<uint8_t, 256> table{};
    table.fill(Invalid);
    for (uint8_t i = 0; i < 64; ++i) table[static_cast<uint8_t>(Alphabet[i])] = i;
    return table;
}

constexpr auto DecodeTable = MakeDecodeTable();

[[noreturn]] void Reject(const std::string& why) { throw std::invalid_argument("invalid Base64 text: " + why); }

}  // namespace

std::string Encode(ByteView bytes) {
    std::string out((bytes.size() + 2) / 3 * 4, '=');
    size_t o = 0, i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        out[o++] = Alphabet[v >> 18];
        out[o++] = Alphabet[(v >> 12) & 63];
        out[o++] = Alphabet[(v >> 6) & 63];
        out[o++] = Alphabet[v & 63];
    }
    if (size_t rest = bytes.size() - i; rest > 0) {
        uint32_t v = uint32_t(bytes[i]) << 16 | (rest == 2 ? uint32_t(bytes[i + 1]) << 8 : 0u);
        out[o++] = Alphabet[v >> 18];
        out[o++] = Alphabet[(v >> 12) & 63];
        if (rest == 2) out[o] = Alphabet[(v >> 6) & 63];
    }
    return out;
}

Bytes Decode(std::string_view text) {
    if (text.size() % 4 != 0) Reject("length " + std::to_string(text.size()) + " is not a multiple of 4");
    size_t padding = 0;
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    const size_t digits = text.size() - padding;
    Bytes out(text.size() / 4 * 3 - padding);

    auto value = [&](size_t at) -> uint32_t {
        uint8_t v = DecodeTable[static_cast<uint8_t>(text[at])];
        if (v == Invalid) Reject("character at offset " + std::to_string(at) + " is not in the alphabet");
        return v;
    };

    size_t o = 0, i = 0;
    for (; i + 4 <= digits; i += 4) {
        uint32_t v = value(i) << 18 | value(i + 1) << 12 | value(i + 2) << 6 | value(i + 3);
        out[o++] = static_cast<uint8_t>(v >> 16);
        out[o++] = static_cast<uint8_t>(v >> 8);
        out[o++] = static_cast<uint8_t>(v);
    }
    if (padding > 0) {
        uint32_t v = value(i) << 18 | value(i + 1) << 12 | (padding == 1 ? value(i + 2) << 6 : 0u);
        out[o++] = static_cast<uint8_t>(v >> 16);
        if (padding == 1) out[o] = static_cast<uint8_t>(v >> 8);
    }
    return out;
}

}  // namespace zorvan::engine::codec::Base64
