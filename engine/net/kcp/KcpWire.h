#pragma once
// The KCP segment as it travels: a 24-byte little-endian header followed by `Len` payload bytes.
// Several segments may share one datagram.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace zorvan::engine {

enum class KcpCommand : uint8_t {
    Push = 81,         // data
    Ack = 82,          // acknowledges one segment (Sn) and echoes its timestamp (Ts)
    WindowProbe = 83,  // asks the peer to tell its receive window
    WindowTell = 84,   // answers a probe; the window travels in every header anyway
};

struct KcpHeader {
    uint32_t Conv = 0;  // conversation id: first four bytes of every datagram
    uint8_t Cmd = 0;
    uint8_t Frg = 0;    // fragments still to come in this message (counts down to 0)
    uint16_t Wnd = 0;   // sender's free receive window, in segments
    uint32_t Ts = 0;    // sender's clock (ms) when sent; an ack echoes the acked segment's Ts
    uint32_t Sn = 0;
    uint32_t Una = 0;   // every sn below this has been received by the sender of the header
    uint32_t Len = 0;   // payload bytes after the header

    bool operator==(const KcpHeader&) const = default;
};

inline constexpr size_t KcpHeaderSize = 24;

void EncodeKcpHeader(const KcpHeader& header, uint8_t* out);
// Reads KcpHeaderSize bytes; checks nothing (see Kcp::Input for validation).
KcpHeader DecodeKcpHeader(const uint8_t* in);
bool IsKcpCommand(uint8_t cmd);

// Conversation id of a datagram, so a server can route it before any session exists;
// empty when the datagram is shorter than a header.
std::optional<uint32_t> PeekKcpConv(std::span<const uint8_t> datagram);

}  // namespace zorvan::engine
