#pragma once
// Two KCP cores, a client (A) and a server (B), joined through a simulated relay on a manual
// millisecond clock: each datagram is lost with a given probability and waits 10 ± 5 ms each
// way; datagrams keep their order except a share that is held back behind later ones. Each end
// runs as the session's thread does: it steps when its Check time comes, and a datagram
// arriving or a message sent brings its clock up to date in the same call. Runs are reproducible.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <span>
#include <vector>

#include "engine/net/kcp/Kcp.h"

namespace zorvan::bench {

struct RelayConditions {
    double Loss = 0;
    double Reorder = 0.05;
    uint32_t MinDelayMs = 5;
    uint32_t MaxDelayMs = 15;
};

class LossyRelay {
public:
    LossyRelay(const engine::KcpConfig& config, RelayConditions conditions, uint32_t seed)
        : conditions(conditions),
          random(seed),
          client(1, config, [this](std::span<const uint8_t> d) { Carry(0, d); }),
          server(1, config, [this](std::span<const uint8_t> d) { Carry(1, d); }) {
        client.Update(now);
        server.Update(now);
    }

    LossyRelay(const LossyRelay&) = delete;
    LossyRelay& operator=(const LossyRelay&) = delete;

    // Sends as KcpUdpSession::Send does: the clock and the message in one call.
    void Send(int end, std::span<const uint8_t> message) {
        engine::Kcp& kcp = end == 0 ? client : server;
        kcp.Send(message, now);
        wake[end] = kcp.Check(now);
    }

    // One millisecond: due steps, then due datagrams; `onInput(end)` runs after each input.
    template <typename OnInput>
    void Tick(OnInput&& onInput) {
        ++now;
        for (int end = 0; end < 2; ++end)
            if (static_cast<int32_t>(now - wake[end]) >= 0) {
                Kcp(end).Update(now);
                wake[end] = Kcp(end).Check(now);
            }
        while (!inFlight.empty() && inFlight.begin()->first <= now) {
            auto node = inFlight.extract(inFlight.begin());
            const int to = 1 - node.mapped().from;
            Kcp(to).Input(node.mapped().bytes, now);
            onInput(to);
            wake[to] = Kcp(to).Check(now);
        }
    }

    engine::Kcp& Kcp(int end) { return end == 0 ? client : server; }
    uint32_t Now() const { return now; }
    uint64_t Datagrams(int end) const { return sent[end]; }
    // Datagrams that carried acknowledgements and nothing else.
    uint64_t AckOnlyDatagrams(int end) const { return ackOnly[end]; }
    uint64_t Resends(int end) {
        return Kcp(end).TimeoutResends() + Kcp(end).FastResends();
    }

private:
    struct Datagram {
        int from;
        std::vector<uint8_t> bytes;
    };

    void Carry(int from, std::span<const uint8_t> bytes) {
        ++sent[from];
        if (OnlyAcks(bytes)) ++ackOnly[from];
        if (dice(random) < conditions.Loss) return;
        std::uniform_int_distribution<uint32_t> delay(conditions.MinDelayMs, conditions.MaxDelayMs);
        uint32_t due = now + delay(random);
        if (dice(random) < conditions.Reorder) {
            due += delay(random);  // overtaken by the ones sent after it
        } else {
            due = std::max(due, lastInOrder[from]);
            lastInOrder[from] = due;
        }
        inFlight.emplace(due, Datagram{from, std::vector<uint8_t>(bytes.begin(), bytes.end())});
    }

    static bool OnlyAcks(std::span<const uint8_t> bytes) {
        for (size_t at = 0; at + engine::KcpHeaderSize <= bytes.size();) {
            const engine::KcpHeader h = engine::DecodeKcpHeader(bytes.data() + at);
            if (h.Cmd != static_cast<uint8_t>(engine::KcpCommand::Ack)) return false;
            at += engine::KcpHeaderSize + h.Len;
        }
        return true;
    }

    RelayConditions conditions;
    std::mt19937 random;
    std::uniform_real_distribution<double> dice{0.0, 1.0};
    uint32_t now = 1000;
    engine::Kcp client;
    engine::Kcp server;
    uint32_t wake[2] = {0, 0};
    uint64_t sent[2] = {0, 0};
    uint64_t ackOnly[2] = {0, 0};
    uint32_t lastInOrder[2] = {0, 0};
    std::multimap<uint32_t, Datagram> inFlight;  // by due ms, ties in send order
};

}  // namespace zorvan::bench
