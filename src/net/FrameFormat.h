#pragma once
// Wire layout shared by the TCP and KCP channels: little-endian int32 length (4 + payload
// bytes), little-endian int32 message id, payload.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace zorvan {

using Bytes = std::vector<uint8_t>;

namespace NetFrame {

inline constexpr int TCPDataLen = 4;
inline constexpr int TCPMsgIdLen = 4;
inline constexpr int HeaderLength = TCPDataLen + TCPMsgIdLen;
inline constexpr int ReceiveBufferSize = 3145728;
// Largest length field: a whole frame never exceeds the receive buffer.
inline constexpr int MaxPacketDataLength = ReceiveBufferSize - TCPDataLen;
inline constexpr int MaxPayloadLength = MaxPacketDataLength - TCPMsgIdLen;
inline constexpr int heartBeatId = 10;
inline constexpr int closeId = 0;

inline constexpr std::array<uint8_t, 8> heartBeatBytes{4, 0, 0, 0, 10, 0, 0, 0};
inline constexpr std::array<uint8_t, 8> closeBytes{4, 0, 0, 0, 0, 0, 0, 0};

// The 4 bytes of num in little-endian order (the name is historical; so is the order).
Bytes IntoBytesBigEnd(int32_t num);
// Little-endian int32 from the first 4 bytes; fewer than 4 bytes throw std::invalid_argument.
int32_t BytesToIntBigEnd(std::span<const uint8_t> data);

// Unchecked little-endian reads and writes for code that has already checked the bounds.
inline int32_t ReadInt32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
inline void WriteInt32(uint8_t* p, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

// A whole frame: header for msgId and the payload as given (already encoded by the caller).
// A payload above MaxPayloadLength throws std::length_error.
Bytes BuildFrame(int32_t msgId, std::span<const uint8_t> payload);

}  // namespace NetFrame
}  // namespace zorvan
