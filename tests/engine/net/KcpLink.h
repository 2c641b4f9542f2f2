#pragma once
// Two KCP cores joined by a simulated datagram link with seeded loss, duplication and random
// delay (which reorders), on a manual millisecond clock: every run is reproducible.
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <span>
#include <vector>

#include "engine/net/kcp/Kcp.h"

namespace zorvan::engine::testing {

struct LinkConditions {
    double Loss = 0;
    double Duplicate = 0;
    uint32_t MinDelayMs = 1;
    uint32_t MaxDelayMs = 1;
};

struct Datagram {
    uint32_t SentAt;
    int From;  // 0 = A, 1 = B
    std::vector<uint8_t> Bytes;
};

class KcpLink {
public:
    KcpLink(const KcpConfig& configA, const KcpConfig& configB, LinkConditions conditions, uint32_t seed,
            uint32_t startMs = 1000, uint32_t conv = 0x12345678)
        : conditions(conditions),
          random(seed),
          now(startMs),
          A(conv, configA, [this](std::span<const uint8_t> d) { Carry(0, d); }),
          B(conv, configB, [this](std::span<const uint8_t> d) { Carry(1, d); }) {}

    KcpLink(const KcpLink&) = delete;
    KcpLink& operator=(const KcpLink&) = delete;

    // Advances the clock one millisecond at a time, updating both ends and delivering due datagrams.
    void Step(uint32_t ms) {
        // Calls made between steps (Send, Recv) may change what is due, as they would wake an event loop.
        wakeA = A.Check(now);
        wakeB = B.Check(now);
        for (uint32_t i = 0; i < ms; ++i) {
            ++ticks;
            ++now;  // wraps like a real millisecond counter
            if (!PaceByCheck || static_cast<int32_t>(now - wakeA) >= 0) Wake(A, wakeA);
            if (!PaceByCheck || static_cast<int32_t>(now - wakeB) >= 0) Wake(B, wakeB);
            DeliverDue();
        }
    }

    // Steps until `done` holds; false when `limitMs` passes first.
    bool RunUntil(const std::function<bool()>& done, uint32_t limitMs) {
        for (uint32_t t = 0; t < limitMs; ++t) {
            if (done()) return true;
            Step(1);
        }
        return done();
    }

    static std::vector<std::vector<uint8_t>> Drain(Kcp& kcp) {
        std::vector<std::vector<uint8_t>> messages;
        for (int size = kcp.PeekSize(); size >= 0; size = kcp.PeekSize()) {
            std::vector<uint8_t> message(static_cast<size_t>(size));
            if (kcp.Recv(message) != size) break;
            messages.push_back(std::move(message));
        }
        return messages;
    }

    // Return false to drop a datagram before the link's own dice.
    std::function<bool(const Datagram&)> Filter;
    std::vector<Datagram> Trace;  // every datagram either end emitted
    // Update an end only when the time its Check gave has come or a datagram arrives, as an
    // event loop sleeping on Check would.
    bool PaceByCheck = false;
    LinkConditions conditions;
    std::mt19937 random;
    uint32_t now;
    Kcp A;
    Kcp B;

private:
    void Carry(int from, std::span<const uint8_t> bytes) {
        Datagram d{now, from, std::vector<uint8_t>(bytes.begin(), bytes.end())};
        Trace.push_back(d);
        if (Filter && !Filter(d)) return;
        std::uniform_real_distribution<double> dice(0.0, 1.0);
        if (dice(random) < conditions.Loss) return;
        const int copies = dice(random) < conditions.Duplicate ? 2 : 1;
        std::uniform_int_distribution<uint32_t> delay(conditions.MinDelayMs, conditions.MaxDelayMs);
        for (int c = 0; c < copies; ++c) inFlight.emplace(ticks + delay(random), d);
    }

    void Wake(Kcp& end, uint32_t& wakeAt) {
        end.Update(now);
        wakeAt = end.Check(now);
    }

    void DeliverDue() {
        while (!inFlight.empty() && inFlight.begin()->first <= ticks) {
            Datagram d = std::move(inFlight.begin()->second);
            inFlight.erase(inFlight.begin());
            Kcp& to = d.From == 0 ? B : A;
            if (PaceByCheck) to.Update(now);  // the clock the input sees
            to.Input(d.Bytes);
            if (PaceByCheck) (d.From == 0 ? wakeB : wakeA) = to.Check(now);
        }
    }

    uint32_t wakeA = 0;
    uint32_t wakeB = 0;
    uint64_t ticks = 0;                          // link time: never wraps
    std::multimap<uint64_t, Datagram> inFlight;  // by due tick, ties in send order
};

}  // namespace zorvan::engine::testing
