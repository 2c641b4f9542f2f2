#pragma once
// UTF-8 text: code points in and out, validation, the byte-order mark, and repair of
// invalid sequences with U+FFFD (one replacement per maximal invalid subpart, the
// practice Unicode recommends, so counts agree with other decoders).
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/codec/Bytes.h"

namespace zorvan::engine::codec::Utf8 {

inline constexpr char32_t Replacement = 0xFFFD;
inline constexpr std::string_view Bom = "\xEF\xBB\xBF";

// Appends the encoding of one code point; surrogates and values above U+10FFFF become U+FFFD.
void Append(std::string& out, char32_t codePoint);
std::string Encode(std::u32string_view codePoints);
// Every maximal invalid subpart decodes as one U+FFFD.
std::u32string Decode(std::string_view text);

bool IsValid(std::string_view text);
// Valid UTF-8 with each invalid subpart replaced; valid text comes back unchanged.
std::string Repair(std::string_view text);
// Code points as Decode would produce them.
size_t CodePointCount(std::string_view text);

bool HasBom(std::string_view text);
std::string_view StripBom(std::string_view text);

// Bytes to text: a leading byte-order mark is honoured (dropped), invalid sequences repaired.
std::string FromBytes(ByteView bytes);
// Text to bytes, optionally behind a byte-order mark.
Bytes ToBytes(std::string_view text, bool withBom = false);

}  // namespace zorvan::engine::codec::Utf8
