#pragma once
// One KCP conversation: reliable, ordered messages over an unreliable datagram link.
// The core does no I/O and reads no clock: the caller feeds received datagrams to Input,
// passes the time in ms to Update, and ships every datagram handed to the output callback.
// Not thread-safe: one caller at a time.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "engine/net/kcp/KcpConfig.h"
#include "engine/net/kcp/KcpWire.h"

namespace zorvan::engine {

enum class KcpInputResult {
    Ok,
    Truncated,         // shorter than a header, or trailing bytes that are not a whole header
    ForeignConv,       // a segment of another conversation
    BadCommand,
    BadLength,         // Len runs past the end of the datagram
    BadFragment,       // more fragments than a receive window can reassemble
};

const char* KcpInputResultText(KcpInputResult result);

class Kcp {
public:
    // Called with each datagram to transmit; the bytes are valid only during the call.
    using Output = std::function<void(std::span<const uint8_t> datagram)>;

    static constexpr int NoMessage = -1;       // Recv / PeekSize: no whole message yet
    static constexpr int BufferTooSmall = -2;  // Recv: the next message is larger than the buffer

    // Throws std::invalid_argument for settings out of range or an empty output.
    Kcp(uint32_t conv, const KcpConfig& config, Output output);
    ~Kcp();
    Kcp(const Kcp&) = delete;
    Kcp& operator=(const Kcp&) = delete;

    // Queues one message (split into fragments of Mss() bytes). False, queuing nothing, when
    // it needs more fragments than a receive window holds (see MaxMessageSize).
    // Without write delay the message is transmitted at once.
    bool Send(std::span<const uint8_t> message);
    // Update(nowMs) and Send in one: a step that falls due leaves in the same datagrams.
    bool Send(std::span<const uint8_t> message, uint32_t nowMs);
    // Copies the next whole message into `out` and returns its size, or NoMessage,
    // or BufferTooSmall (the message stays queued).
    int Recv(std::span<uint8_t> out);
    int PeekSize() const;

    // Checks the whole datagram first: a malformed one changes nothing.
    // Without write delay, data the acks let into the window and due fast resends leave at once,
    // packed with the acks.
    KcpInputResult Input(std::span<const uint8_t> datagram);
    // Update(nowMs) and Input in one, so the step and the answer to the input share datagrams.
    KcpInputResult Input(std::span<const uint8_t> datagram, uint32_t nowMs);

    // Advances the clock (ms, wrapping) and runs the protocol step when it is due, or when a
    // retransmission is (see Check).
    void Update(uint32_t nowMs);
    // When Update has next work to do (<= now means at once); no later than one interval ahead.
    uint32_t Check(uint32_t nowMs) const;
    // Transmits pending acks, probes and data now, at the time of the last Update. Before the
    // first Update only acks leave: data needs the clock for its timestamps.
    void Flush();

    // Segments not yet acknowledged, queued or in flight.
    size_t WaitSnd() const;
    // A segment went DeadLink times without an ack: the peer is gone.
    bool IsDead() const;

    uint32_t Conv() const;
    // Payload bytes per fragment: Mtu minus one header.
    size_t Mss() const;
    size_t MaxMessageSize() const;
    // The largest message a session with these settings carries (127 fragments of Mtu minus
    // one header), known before a session exists.
    static size_t MaxMessageSizeFor(const KcpConfig& config);
    // Current retransmission timeout in ms.
    uint32_t Rto() const;
    // The peer's free receive window as last advertised.
    uint32_t RemoteWindow() const;
    // Retransmissions caused by RTO expiry, and by duplicate acks.
    uint64_t TimeoutResends() const;
    uint64_t FastResends() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace zorvan::engine
