#pragma once
// Tuning of one KCP session. Both ends must agree on the conversation id; the rest may differ,
// but a server is usually tuned the same way, so these are deployment settings.
#include <cstdint>

namespace zorvan::engine {

struct KcpConfig {
    // Minimum RTO of 30 ms instead of 100 ms, and a timed-out segment's RTO grows by half
    // instead of doubling.
    bool NoDelay = false;
    // Protocol step in ms; clamped to 10..5000.
    uint32_t IntervalMs = 100;
    // A segment skipped by this many later acks is resent at once; 0 turns fast resend off.
    uint32_t FastResend = 0;
    // A segment is fast-resent at most this many times before only its RTO resends it; 0 = no limit.
    uint32_t FastResendLimit = 5;
    // Slow start and congestion avoidance; off sends up to the send and remote windows.
    bool CongestionWindow = true;
    uint32_t SendWindow = 32;      // segments; 1..65535
    uint32_t ReceiveWindow = 128;  // segments; up to 65535, below 128 counts as 128 (a message has up to 127 fragments)
    uint32_t Mtu = 1400;           // bytes per datagram, headers included; 50..65507
    // A segment sent this many times without an ack marks the session dead.
    uint32_t DeadLink = 20;
    // Acks leave right after the input that caused them instead of at the next step.
    bool AckNoDelay = false;
    // Send only queues; the next step transmits. Off transmits from Send at once.
    bool WriteDelay = true;

    // The usual low-latency profile: no-delay, 10 ms step, fast resend after 2 acks,
    // no congestion window, immediate acks, no write delay, a send window of 128 (through a
    // lossy 20 ms round trip, 32 segments in flight carry about a third of what 128 do).
    static KcpConfig Fast() {
        KcpConfig c;
        c.SendWindow = 128;
        c.NoDelay = true;
        c.IntervalMs = 10;
        c.FastResend = 2;
        c.CongestionWindow = false;
        c.AckNoDelay = true;
        c.WriteDelay = false;
        return c;
    }
};

}  // namespace zorvan::engine
