/*
 * Writes and reads the 24-byte KCP header byte by byte with shifts, so the layout stays
 * little-endian whatever the host's byte order, and the buffer needs no alignment. EncodeKcpHeader
 * and DecodeKcpHeader must keep the same offsets: 0, 4, 5, 6, 8, 12, 16 and 20. Nothing here holds
 * state.
 */
#include "engine/net/kcp/KcpWire.h"

namespace zorvan::engine {

namespace {

void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t Get32(const uint8_t* p) {
    // Each byte is widened before its shift, because a byte of 128 or more shifted left by 24 does
    // not fit a signed int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

void EncodeKcpHeader(const KcpHeader& h, uint8_t* out) {
    Put32(out, h.Conv);
    out[4] = h.Cmd;
    out[5] = h.Frg;
    Put16(out + 6, h.Wnd);
    Put32(out + 8, h.Ts);
    Put32(out + 12, h.Sn);
    Put32(out + 16, h.Una);
    Put32(out + 20, h.Len);
}

KcpHeader DecodeKcpHeader(const uint8_t* in) {
    KcpHeader h;
    h.Conv = Get32(in);
    h.Cmd = in[4];
    h.Frg = in[5];
    h.Wnd = Get16(in + 6);
    h.Ts = Get32(in + 8);
    h.Sn = Get32(in + 12);
    h.Una = Get32(in + 16);
    h.Len = Get32(in + 20);
    return h;
}

bool IsKcpCommand(uint8_t cmd) {
    // A range check is enough because the commands are contiguous, 81 to 84.
    return cmd >= static_cast<uint8_t>(KcpCommand::Push) && cmd <= static_cast<uint8_t>(KcpCommand::WindowTell);
}

std::optional<uint32_t> PeekKcpConv(std::span<const uint8_t> datagram) {
    if (datagram.size() < KcpHeaderSize) return std::nullopt;
    return Get32(datagram.data());
}

}  // namespace zorvan::engine
