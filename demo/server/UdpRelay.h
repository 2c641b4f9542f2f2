#pragma once
// A UDP relay between clients and a server that loses, delays and reorders datagrams on
// purpose, for testing and measuring KCP over a bad link. Each client gets its own upstream
// socket, so the server sees one source port per client as it would without the relay.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace zorvan::demo {

struct UdpRelayOptions {
    std::string Host = "127.0.0.1";
    uint16_t TargetPort = 0;
    // Share of datagrams dropped in each direction, 0..1.
    double Loss = 0;
    // Each datagram waits a random time in this range; different waits reorder them.
    std::chrono::milliseconds MinDelay{0};
    std::chrono::milliseconds MaxDelay{0};
    uint32_t Seed = 1;
};

class UdpRelay {
public:
    explicit UdpRelay(UdpRelayOptions options);
    ~UdpRelay();
    UdpRelay(const UdpRelay&) = delete;
    UdpRelay& operator=(const UdpRelay&) = delete;

    // Binds an ephemeral port and starts the relay's thread.
    void Start();
    void Stop();
    uint16_t Port() const;
    // 1 makes both directions go silent.
    void SetLoss(double loss);
    uint64_t Forwarded() const;
    uint64_t Dropped() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl;
};

}  // namespace zorvan::demo
