#include "src/utils/UtilsExtendEncoding.h"

#include <algorithm>

#include "engine/codec/Base64.h"
#include "engine/codec/Hex.h"
#include "engine/codec/Md5.h"
#include "engine/codec/Utf8.h"

namespace zorvan::UtilsExtend {

namespace codec = engine::codec;

std::string ToBase64(codec::ByteView bys) { return codec::Base64::Encode(bys); }

codec::Bytes Base64ToBytes(const std::string& base64String) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    if (std::none_of(base64String.begin(), base64String.end(), blank)) return codec::Base64::Decode(base64String);
    std::string compact;
    compact.reserve(base64String.size());
    std::copy_if(base64String.begin(), base64String.end(), std::back_inserter(compact), [&](char c) { return !blank(c); });
    return codec::Base64::Decode(compact);
}

std::string ByesToHex(codec::ByteView by) { return codec::Hex::Encode(by, codec::Hex::Case::Lower); }

std::string MD5Encrypt(const std::string& strText) {
    codec::Md5::Digest digest = codec::Md5::Compute(codec::AsBytes(strText));
    return codec::Utf8::Repair(codec::AsText(digest));
}

}  // namespace zorvan::UtilsExtend
