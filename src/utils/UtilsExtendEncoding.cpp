/*
 * Stateless conversions between bytes and text over the engine codecs. Only Base64 decoding adds
 * steps of its own: a strict attempt first, then a second one on a copy without blanks.
 */
#include "src/utils/UtilsExtendEncoding.h"

#include <stdexcept>
#include <string_view>

#include "engine/codec/Base64.h"
#include "engine/codec/Hex.h"
#include "engine/codec/Md5.h"
#include "engine/codec/Utf8.h"

namespace zorvan::UtilsExtend {

namespace codec = engine::codec;

namespace {
constexpr std::string_view Blanks = " \t\r\n";
}  // namespace

std::string ToBase64(codec::ByteView bys) { return codec::Base64::Encode(bys); }

codec::Bytes Base64ToBytes(const std::string& base64String) {
    // Texts without blanks, nearly all of them, decode in one strict pass.
    try {
        return codec::Base64::Decode(base64String);
    } catch (const std::invalid_argument&) {
        // With no blank to remove, a second attempt would fail on the same text, so the first
        // error goes on to the caller.
        if (base64String.find_first_of(Blanks) == std::string::npos) throw;
    }
    std::string compact;
    compact.reserve(base64String.size());
    for (char c : base64String)
        if (Blanks.find(c) == std::string_view::npos) compact += c;
    // Still strict, and outside the try: any flaw left after removing blanks reaches the caller.
    return codec::Base64::Decode(compact);
}

std::string ByesToHex(codec::ByteView by) { return codec::Hex::Encode(by, codec::Hex::Case::Lower); }

std::string MD5Encrypt(const std::string& strText) {
    codec::Md5::Digest digest = codec::Md5::Compute(codec::AsBytes(strText));
    return codec::Utf8::Repair(codec::AsText(digest));
}

}  // namespace zorvan::UtilsExtend
