#pragma once
// Base64 with the standard alphabet ("+", "/") and "=" padding.
#include <string>
#include <string_view>

#include "engine/codec/Bytes.h"

namespace zorvan::engine::codec::Base64 {

std::string Encode(ByteView bytes);
// Strict: the length must be a multiple of 4, only alphabet characters, at most two "="
// and only at the end; whitespace is not skipped. Throws std::invalid_argument naming the
// first problem. Bits below the last full byte are ignored, as most decoders do.
Bytes Decode(std::string_view text);

}  // namespace zorvan::engine::codec::Base64
