/*
 * Builds outgoing frames in an order the reader has to reverse: flag and perhaps gzip the body,
 * encrypt it, then put the header in front.
 */
#include "src/net/FrameWriter.h"

#include "src/net/Compress.h"
#include "src/net/PayloadCipher.h"

namespace zorvan::FrameWriter {

namespace {

Bytes FlaggedBody(std::span<const uint8_t> message, BodyCompression compression) {
    switch (compression) {
    case BodyCompression::Auto: return Compress::CompressPayload(message);
    case BodyCompression::Always: {
        Bytes body = Compress::CompressData(message);
        // The flag byte goes in front of the gzip data, so 100 compressed bytes give a body of
        // 101.
        body.insert(body.begin(), Compress::FlagCompress);
        return body;
    }
    case BodyCompression::Never: break;
    }
    Bytes body{Compress::FlagNone};
    body.insert(body.end(), message.begin(), message.end());
    return body;
}

}  // namespace

Bytes EncodeTcpFrame(int32_t msgId, std::span<const uint8_t> message, const CipherKeys* keys,
                     BodyCompression compression) {
    Bytes body = FlaggedBody(message, compression);
    // The flag is encrypted together with the message, so a receiver must decrypt before it knows
    // whether to inflate.
    if (keys) body = PayloadCipher::Encrypt(body, *keys);
    return NetFrame::BuildFrame(msgId, body);
}

Bytes EncodeKcpFrame(int32_t msgId, std::span<const uint8_t> message, const CipherKeys* keys) {
    if (!keys || message.empty()) return NetFrame::BuildFrame(msgId, message);
    return NetFrame::BuildFrame(msgId, PayloadCipher::Encrypt(message, *keys));
}

}  // namespace zorvan::FrameWriter
