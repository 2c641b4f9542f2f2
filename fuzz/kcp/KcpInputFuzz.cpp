// Feeds arbitrary datagrams to a KCP session that has data in flight, and checks that whatever
// it answers is well-formed. Input: one flag byte, then records of a 2-byte little-endian
// length, that many datagram bytes and one byte of clock advance.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "engine/net/kcp/Kcp.h"

namespace {

constexpr uint32_t Conv = 0x01020304;

void CheckOutput(std::span<const uint8_t> datagram, size_t mtu) {
    using namespace zorvan::engine;
    if (datagram.size() > mtu || datagram.size() < KcpHeaderSize) std::abort();
    for (size_t at = 0; at < datagram.size();) {
        if (datagram.size() - at < KcpHeaderSize) std::abort();
        const KcpHeader h = DecodeKcpHeader(datagram.data() + at);
        if (h.Conv != Conv || !IsKcpCommand(h.Cmd) || h.Len > datagram.size() - at - KcpHeaderSize) std::abort();
        at += KcpHeaderSize + h.Len;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zorvan::engine;
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    KcpConfig config = (flags & 1) ? KcpConfig::Fast() : KcpConfig{};
    if (flags & 2) config.Mtu = 200;
    config.CongestionWindow = (flags & 4) != 0;
    config.DeadLink = 3;
    Kcp kcp(Conv, config, [&](std::span<const uint8_t> d) { CheckOutput(d, config.Mtu); });

    uint32_t now = 1000;
    kcp.Update(now);
    // Same bytes for every input; only the session is new each time, so a run replays alike.
    static const std::vector<uint8_t> message(3000, 0x5A);
    static std::vector<uint8_t> received;
    kcp.Send(message);
    kcp.Send(std::span(message).first(10));
    kcp.Update(now += 10);

    received.resize(kcp.Mss() * 300);
    size_t at = 1;
    while (at + 2 <= size) {
        const size_t len = data[at] | (data[at + 1] << 8);
        at += 2;
        const size_t take = len < size - at ? len : size - at;
        kcp.Input(std::span(data + at, take));
        at += take;
        const uint32_t step = at < size ? data[at++] : 0;
        kcp.Update(now += step * 8);
        while (kcp.Recv(received) >= 0) {
        }
        kcp.Check(now);
    }
    return 0;
}
