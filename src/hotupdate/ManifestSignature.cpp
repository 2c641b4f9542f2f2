/*
 * Signs a manifest as one line of Base64 text and checks such text against a public key. Problem
 * returns an empty string when the signature holds and a readable reason otherwise.
 */
#include "src/hotupdate/ManifestSignature.h"

#include <stdexcept>

#include "engine/codec/Base64.h"

namespace zorvan::ManifestSignature {

namespace codec = engine::codec;

std::string Sign(const codec::Ed25519::PrivateKey& key, std::string_view manifest) {
    return codec::Base64::Encode(key.Sign(codec::AsBytes(manifest))) + "\n";
}

std::string Problem(const codec::Ed25519::PublicKey& key, std::string_view manifest, std::string_view signatureText) {
    // Strips trailing whitespace, including the newline Sign appends, before decoding; text of
    // nothing but whitespace becomes empty.
    const size_t end = signatureText.find_last_not_of(" \t\r\n");
    signatureText = end == std::string_view::npos ? std::string_view() : signatureText.substr(0, end + 1);
    if (signatureText.empty()) return "签名文件为空";
    codec::Bytes signature;
    try {
        signature = codec::Base64::Decode(signatureText);
    } catch (const std::invalid_argument& e) {
        return std::string("签名不是 Base64：") + e.what();
    }
    // Checked before Verify so that a truncated signature is reported by its length, not as a
    // mismatch.
    if (signature.size() != codec::Ed25519::SignatureSize)
        return "签名长度 " + std::to_string(signature.size()) + " 字节，应为 " +
               std::to_string(codec::Ed25519::SignatureSize) + " 字节";
    if (!key.Verify(codec::AsBytes(manifest), signature)) return "签名与清单内容或发布公钥不符";
    return {};
}

}  // namespace zorvan::ManifestSignature
