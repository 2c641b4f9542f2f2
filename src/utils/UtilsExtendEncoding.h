#pragma once
// Base64, hexadecimal and MD5 texts of UtilsExtend, over the engine codecs.
#include <string>

#include "engine/codec/Bytes.h"

namespace zorvan::UtilsExtend {

// Standard alphabet with "+", "/" and "=" padding.
std::string ToBase64(engine::codec::ByteView bys);
// Blanks (space, tab, CR, LF) are skipped, as the platform's decoder does; any other flaw
// throws std::invalid_argument.
engine::codec::Bytes Base64ToBytes(const std::string& base64String);
// Two lower-case digits per byte, no separators; "" for no bytes.
std::string ByesToHex(engine::codec::ByteView by);
// The 16 MD5 digest bytes of the text, decoded back as UTF-8 with every invalid sequence
// replaced by U+FFFD: lossy and not hexadecimal, but the text peers compare against.
std::string MD5Encrypt(const std::string& strText);

}  // namespace zorvan::UtilsExtend
