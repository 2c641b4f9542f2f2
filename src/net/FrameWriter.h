#pragma once
// Whole frames with encoded payloads, as the server sends them and as the game protocol
// expects them from clients: over TCP a flagged body (optionally gzip), over KCP the bare
// message; both DES-encrypted when keys are given. Control frames stay bare headers.
#include <span>

#include "src/net/FrameFormat.h"
#include "src/net/NetSettings.h"

namespace zorvan::FrameWriter {

enum class BodyCompression {
    Auto,    // gzip from 64 bytes up when it saves space
    Never,   // flag 0
    Always,  // flag 1, whatever the size
};

// Throws std::length_error when the encoded payload does not fit a frame.
Bytes EncodeTcpFrame(int32_t msgId, std::span<const uint8_t> message, const CipherKeys* keys,
                     BodyCompression compression = BodyCompression::Auto);
// An empty message stays an empty payload (never encrypted).
Bytes EncodeKcpFrame(int32_t msgId, std::span<const uint8_t> message, const CipherKeys* keys);

}  // namespace zorvan::FrameWriter
