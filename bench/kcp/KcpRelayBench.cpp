// KCP through a lossy relay (10 ± 5 ms each way, 5 % reordered) on a simulated clock, both ends
// tuned as a server usually is: no-delay, 10 ms step, fast resend after 2, windows 128/128.
// The figures are protocol behaviour, not CPU time: datagrams and retransmissions for a stream
// of echoed game frames, bulk throughput, and the latency of one frame in flight. The peer
// figures are the targets: those another KCP implementation, set up the same way, reached over
// a relay of the same kind.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "bench/kcp/LossyRelay.h"

namespace {

using zorvan::bench::LossyRelay;
using zorvan::bench::RelayConditions;
using zorvan::engine::Kcp;
using zorvan::engine::KcpConfig;

// Profile 0 is the shipped one: messages and acks leave at once. Profile 1 is the peer's own
// schedule: both wait for the next 10 ms step and leave together.
KcpConfig RelayConfig(uint32_t sendWindow, int64_t profile = 0) {
    KcpConfig config = KcpConfig::Fast();
    if (profile == 1) {
        config.AckNoDelay = false;
        config.WriteDelay = true;
    }
    config.SendWindow = sendWindow;
    config.ReceiveWindow = 128;
    return config;
}

RelayConditions WithLoss(int64_t percent) {
    RelayConditions c;
    c.Loss = static_cast<double>(percent) / 100.0;
    return c;
}

// Each figure is over several seeded runs: one run's dynamics swing too much to compare.
constexpr uint32_t Seeds = 5;
constexpr int FrameCount = 3000;
constexpr size_t FrameBytes = 128;
constexpr uint32_t FramePaceMs = 10;  // a client syncing its state 100 times a second
constexpr double PeerDatagrams = 3800;
constexpr double PeerResends = 775;

// The client sends a frame every 10 ms; the server echoes each one as it arrives.
void BM_KcpRelayFrames(benchmark::State& state) {
    const std::vector<uint8_t> frame(FrameBytes, 0x5a);
    std::vector<uint8_t> received(2048);
    for (auto _ : state) {
        double datagrams = 0, ackOnly = 0, resends = 0;
        for (uint32_t seed = 1; seed <= Seeds; ++seed) {
            LossyRelay relay(RelayConfig(128, state.range(1)), WithLoss(state.range(0)), seed);
            int sent = 0;
            int echoed = 0;
            auto onInput = [&](int end) {
                for (int n = relay.Kcp(end).Recv(received); n >= 0; n = relay.Kcp(end).Recv(received)) {
                    if (end == 1)
                        relay.Send(1, std::span<const uint8_t>(received.data(), static_cast<size_t>(n)));
                    else
                        ++echoed;
                }
            };
            uint32_t nextSend = relay.Now();
            for (uint32_t limit = 600000; echoed < FrameCount && limit > 0; --limit) {
                if (sent < FrameCount && static_cast<int32_t>(relay.Now() - nextSend) >= 0) {
                    relay.Send(0, frame);
                    ++sent;
                    nextSend += FramePaceMs;
                }
                relay.Tick(onInput);
            }
            if (echoed < FrameCount) state.SkipWithError("frames were not all echoed");
            datagrams += static_cast<double>(relay.Datagrams(0)) / Seeds;
            ackOnly += static_cast<double>(relay.AckOnlyDatagrams(0)) / Seeds;
            resends += static_cast<double>(relay.Resends(0)) / Seeds;
        }
        state.counters["client_datagrams"] = datagrams;
        state.counters["client_ack_only"] = ackOnly;
        state.counters["client_resends"] = resends;
        state.counters["datagrams_per_frame"] = datagrams / FrameCount;
        state.counters["datagrams_over_peer"] = datagrams / PeerDatagrams;
        state.counters["resends_over_peer"] = resends / PeerResends;
    }
}
BENCHMARK(BM_KcpRelayFrames)->ArgNames({"loss%", "profile"})->Args({10, 0})->Args({10, 1})->Iterations(1)->Unit(benchmark::kMillisecond);

// 1 KiB messages as fast as the windows let them through, for 20 simulated seconds.
void BM_KcpRelayBulk(benchmark::State& state) {
    const uint32_t window = static_cast<uint32_t>(state.range(1));
    const std::vector<uint8_t> message(1024, 0x42);
    std::vector<uint8_t> received(2048);
    constexpr uint32_t DurationMs = 20000;
    for (auto _ : state) {
        double delivered = 0, datagrams = 0, timeouts = 0, fast = 0;
        for (uint32_t seed = 1; seed <= Seeds; ++seed) {
            LossyRelay relay(RelayConfig(window), WithLoss(state.range(0)), seed);
            uint64_t got = 0;
            auto onInput = [&](int end) {
                if (end == 1)
                    while (relay.Kcp(1).Recv(received) >= 0) ++got;
            };
            for (uint32_t t = 0; t < DurationMs; ++t) {
                while (relay.Kcp(0).WaitSnd() < 2 * window) relay.Send(0, message);
                relay.Tick(onInput);
            }
            delivered += static_cast<double>(got);
            datagrams += static_cast<double>(relay.Datagrams(0));
            timeouts += static_cast<double>(relay.Kcp(0).TimeoutResends());
            fast += static_cast<double>(relay.Kcp(0).FastResends());
        }
        state.counters["KiB_per_s"] = delivered * 1000.0 / DurationMs / Seeds;
        state.counters["client_datagrams_per_msg"] = delivered > 0 ? datagrams / delivered : 0;
        state.counters["timeout_resends_per_msg"] = delivered > 0 ? timeouts / delivered : 0;
        state.counters["fast_resends_per_msg"] = delivered > 0 ? fast / delivered : 0;
    }
}
BENCHMARK(BM_KcpRelayBulk)
    ->ArgNames({"loss%", "snd_wnd"})
    ->ArgsProduct({{10, 30}, {32, 64, 128}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// One frame in flight: the next is sent when the echo of the last one is back.
void BM_KcpRelayLatency(benchmark::State& state) {
    const double peerP99 = state.range(0) == 10 ? 123 : 335;
    const std::vector<uint8_t> frame(FrameBytes, 0x5a);
    std::vector<uint8_t> received(2048);
    constexpr size_t Trips = 2000;
    std::vector<uint32_t> trips;
    trips.reserve(Trips * Seeds);
    for (auto _ : state) {
        trips.clear();
        for (uint32_t seed = 1; seed <= Seeds; ++seed) {
            LossyRelay relay(RelayConfig(128, state.range(1)), WithLoss(state.range(0)), seed);
            bool back = false;
            auto onInput = [&](int end) {
                for (int n = relay.Kcp(end).Recv(received); n >= 0; n = relay.Kcp(end).Recv(received)) {
                    if (end == 1)
                        relay.Send(1, std::span<const uint8_t>(received.data(), static_cast<size_t>(n)));
                    else
                        back = true;
                }
            };
            for (size_t i = 0; i < Trips; ++i) {
                const uint32_t sentAt = relay.Now();
                back = false;
                relay.Send(0, frame);
                for (uint32_t limit = 120000; !back && limit > 0; --limit) relay.Tick(onInput);
                if (!back) break;
                trips.push_back(relay.Now() - sentAt);
            }
        }
        if (trips.size() < Trips * Seeds) {
            state.SkipWithError("an echo never came back");
            break;
        }
        std::sort(trips.begin(), trips.end());
        const double p99 = trips[trips.size() * 99 / 100];
        state.counters["p50_ms"] = trips[trips.size() / 2];
        state.counters["p99_ms"] = p99;
        state.counters["p99_over_peer"] = p99 / peerP99;
    }
}
BENCHMARK(BM_KcpRelayLatency)
    ->ArgNames({"loss%", "profile"})
    ->ArgsProduct({{10, 30}, {0, 1}})
    ->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
