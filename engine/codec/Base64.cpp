/*
 * Converts bytes to padded Base64 text and back with lookup tables built at compile time. Encode
 * turns each 3 bytes into two 12-bit indexes into Pairs. Decode ORs four entries of Decoding into
 * 24 bits and gathers their error marks, so a bad character is looked for only after the whole
 * text has been converted.
 */
#include "engine/codec/Base64.h"

#include <cstring>
#include <stdexcept>

namespace zorvan::engine::codec::Base64 {

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters per 12 input bits halves the table lookups of encoding.
struct PairTable {
    char pairs[4096][2];
};

constexpr PairTable MakePairTable() {
    PairTable table{};
    for (int i = 0; i < 4096; ++i) {
        table.pairs[i][0] = Alphabet[i >> 6];
        table.pairs[i][1] = Alphabet[i & 63];
    }
    return table;
}

// Per position in a quantum, each character's 6 bits already shifted into place; an invalid
// character sets bit 24, so one test covers a whole run of quanta.
struct DecodeTables {
    uint32_t shifted[4][256];
};

constexpr uint32_t BadBit = 1u << 24;

// Starts with each entry marked bad and then fills in the 64 valid characters. The shifts are 18,
// 12, 6 and 0, so ORing one entry from each position rebuilds the 24-bit group. "=" stays bad,
// which rejects it anywhere but in the padding that Decode strips.
constexpr DecodeTables MakeDecodeTables() {
    DecodeTables tables{};
    for (int position = 0; position < 4; ++position)
        for (int c = 0; c < 256; ++c)
            tables.shifted[position][c] = BadBit;
    for (uint32_t v = 0; v < 64; ++v)
        for (int position = 0; position < 4; ++position)
            tables.shifted[position][static_cast<uint8_t>(Alphabet[v])] = v << (18 - 6 * position);
    return tables;
}

constexpr PairTable Pairs = MakePairTable();
constexpr DecodeTables Decoding = MakeDecodeTables();

[[noreturn]] void Reject(const std::string& why) { throw std::invalid_argument("invalid Base64 text: " + why); }

// Slow path that finds the offset for the message. The table for position 0 is enough, as all four
// mark the same characters bad.
[[noreturn]] void RejectCharacterIn(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i)
        if (Decoding.shifted[0][static_cast<uint8_t>(text[i])] & BadBit)
            Reject("character at offset " + std::to_string(i) + " is not in the alphabet");
    Reject("unexpected character");
}

}  // namespace

std::string Encode(ByteView bytes) {
    // Prefilled with "=", so the tail code writes only real characters and the padding is already
    // there.
    std::string text((bytes.size() + 2) / 3 * 4, '=');
    const uint8_t* in = bytes.data();
    const uint8_t* const end = in + bytes.size() / 3 * 3;
    char* out = text.data();
    for (; in != end; in += 3, out += 4) {
        // "Man" is 0x4D616E: the upper 12 bits, 0x4D6, look up "TW" and the lower 12, 0x16E, look
        // up "Fu".
        const uint32_t v = uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
        std::memcpy(out, Pairs.pairs[v >> 12], 2);
        std::memcpy(out + 2, Pairs.pairs[v & 0xFFF], 2);
    }
    if (const size_t rest = bytes.size() % 3; rest > 0) {
        // Missing bytes count as zero bits: "M" becomes "TQ==" and "Ma" becomes "TWE=".
        const uint32_t v = uint32_t(in[0]) << 16 | (rest == 2 ? uint32_t(in[1]) << 8 : 0u);
        std::memcpy(out, Pairs.pairs[v >> 12], 2);
        if (rest == 2) out[2] = Alphabet[(v >> 6) & 63];
    }
    return text;
}

Bytes Decode(std::string_view text) {
    if (text.size() % 4 != 0) Reject("length " + std::to_string(text.size()) + " is not a multiple of 4");
    size_t padding = 0;
    // The length is a non-zero multiple of 4 here, so the second-last character exists.
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
    Bytes bytes(text.size() / 4 * 3 - padding);

    const auto* in = reinterpret_cast<const uint8_t*>(text.data());
    // Full quanta; the last one is handled apart when it carries padding.
    const size_t full = text.size() / 4 - (padding > 0 ? 1 : 0);
    uint8_t* out = bytes.data();
    uint32_t seen = 0;
    for (size_t q = 0; q < full; ++q, in += 4, out += 3) {
        const uint32_t v = Decoding.shifted[0][in[0]] | Decoding.shifted[1][in[1]] | Decoding.shifted[2][in[2]] |
                           Decoding.shifted[3][in[3]];
        seen |= v;
        out[0] = static_cast<uint8_t>(v >> 16);
        out[1] = static_cast<uint8_t>(v >> 8);
        out[2] = static_cast<uint8_t>(v);
    }
    if (padding > 0) {
        uint32_t v = Decoding.shifted[0][in[0]] | Decoding.shifted[1][in[1]];
        if (padding == 1) v |= Decoding.shifted[2][in[2]];
        seen |= v;
        out[0] = static_cast<uint8_t>(v >> 16);
        if (padding == 1) out[1] = static_cast<uint8_t>(v >> 8);
    }
    // Bytes made from bad characters may already be in the buffer, but the throw discards it.
    if (seen & BadBit) RejectCharacterIn(text.substr(0, text.size() - padding));
    return bytes;
}

}  // namespace zorvan::engine::codec::Base64
