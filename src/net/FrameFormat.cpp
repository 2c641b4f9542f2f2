/*
 * Builds whole frames and converts single integers on top of the header's unchecked read and write
 * functions, adding the size checks those leave to their callers.
 */
#include "src/net/FrameFormat.h"

#include <stdexcept>
#include <string>

namespace zorvan::NetFrame {

Bytes IntoBytesBigEnd(int32_t num) {
    Bytes out(4);
    WriteInt32(out.data(), num);
    return out;
}

int32_t BytesToIntBigEnd(std::span<const uint8_t> data) {
    if (data.size() < 4)
        throw std::invalid_argument("an int32 needs 4 bytes, got " + std::to_string(data.size()));
    return ReadInt32(data.data());
}

Bytes BuildFrame(int32_t msgId, std::span<const uint8_t> payload) {
    if (payload.size() > static_cast<size_t>(MaxPayloadLength))
        throw std::length_error("payload of " + std::to_string(payload.size()) + " bytes exceeds the frame limit of " +
                                std::to_string(MaxPayloadLength));
    Bytes out(HeaderLength + payload.size());
    // The length field counts the id but not itself: a 10-byte payload writes 14 in a frame of 18
    // bytes. The limit check above keeps the sum within int32.
    WriteInt32(out.data(), static_cast<int32_t>(TCPMsgIdLen + payload.size()));
    WriteInt32(out.data() + TCPDataLen, msgId);
    std::copy(payload.begin(), payload.end(), out.begin() + HeaderLength);
    return out;
}

}  // namespace zorvan::NetFrame
