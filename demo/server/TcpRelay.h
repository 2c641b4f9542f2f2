#pragma once
// A TCP proxy between clients and a server that holds every chunk of bytes back for a random
// time, the TCP counterpart of UdpRelay for comparing the two over the same kind of link.
// The stream keeps its order: a chunk never leaves before the one read ahead of it. Loss does
// not apply (TCP would only retransmit it). Each client gets its own upstream connection; when
// either side ends its stream, the other side's stream ends after what is on its way.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace zorvan::demo {

struct TcpRelayOptions {
    std::string Host = "127.0.0.1";
    uint16_t TargetPort = 0;
    std::chrono::milliseconds MinDelay{0};
    std::chrono::milliseconds MaxDelay{0};
    uint32_t Seed = 1;
};

class TcpRelay {
public:
    explicit TcpRelay(TcpRelayOptions options);
    ~TcpRelay();
    TcpRelay(const TcpRelay&) = delete;
    TcpRelay& operator=(const TcpRelay&) = delete;

    // Listens on an ephemeral port and starts the relay's thread.
    void Start();
    // Closes every connection and ends the thread. Idempotent.
    void Stop();
    uint16_t Port() const;
    uint64_t BytesForwarded() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl;
};

}  // namespace zorvan::demo
