#pragma once
// Hexadecimal text of bytes, two digits per byte, no separators.
#include <string>
#include <string_view>

#include "engine/codec/Bytes.h"

namespace zorvan::engine::codec::Hex {

enum class Case { Lower, Upper };

std::string Encode(ByteView bytes, Case letters = Case::Lower);
// Accepts either case. Throws std::invalid_argument on an odd length or a non-hex character.
Bytes Decode(std::string_view text);
// Decodes text of exactly 2 * out.size() digits into out. Returns the offset of the first
// non-hex character, or std::string_view::npos when all were digits.
size_t DecodeInto(std::string_view text, std::span<uint8_t> out);

}  // namespace zorvan::engine::codec::Hex
