/*
 * Writes bytes as pairs of hex digits, high nibble first, and reads them back. Decode checks that
 * the length is even, sizes the buffer, then has DecodeInto fill it and turns a reported offset
 * into an exception.
 */
#include "engine/codec/Hex.h"

#include <stdexcept>

namespace zorvan::engine::codec::Hex {

std::string Encode(ByteView bytes, Case letters) {
    const char* digits = letters == Case::Lower ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string out(bytes.size() * 2, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 0xF];
    }
    return out;
}

namespace {

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// The loop is driven by out, not text, so text must hold at least 2 * out.size() characters. Bytes
// before a bad digit stay written: "4aZ1" leaves 0x4a in out[0] and returns 2.
size_t DecodeInto(std::string_view text, std::span<uint8_t> out) {
    for (size_t i = 0; i < out.size(); ++i) {
        int high = DigitValue(text[2 * i]);
        int low = DigitValue(text[2 * i + 1]);
        if (high < 0) return 2 * i;
        if (low < 0) return 2 * i + 1;
        out[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return std::string_view::npos;
}

Bytes Decode(std::string_view text) {
    if (text.size() % 2 != 0)
        throw std::invalid_argument("hex text has an odd length (" + std::to_string(text.size()) + ")");
    Bytes out(text.size() / 2);
    if (size_t bad = DecodeInto(text, out); bad != std::string_view::npos)
        throw std::invalid_argument("hex text has a non-hex character at offset " + std::to_string(bad));
    return out;
}

}  // namespace zorvan::engine::codec::Hex
