// KCP hot paths: the protocol core streaming 1 KiB messages through an in-memory link with
// loss, and a round trip through KcpUdpSession over loopback UDP. Each run reports heap
// allocations per message once warm.
#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include <random>
#include <vector>

#include "engine/net/KcpUdpSession.h"
#include "engine/net/kcp/Kcp.h"
#include "bench/support/AllocCounter.h"
#include "tests/engine/net/LoopbackPeers.h"

namespace {

using zorvan::engine::Kcp;
using zorvan::engine::KcpConfig;
using zorvan::engine::KcpUdpSession;

// Datagrams between two cores, each dropped with the given probability; buffers are reused.
class MemoryLink {
public:
    MemoryLink(double loss, uint32_t seed) : loss(loss), random(seed) {}

    void Carry(int to, std::span<const uint8_t> d) {
        if (dice(random) < loss) return;
        if (count == queue.size()) return;  // a full link drops, like any other
        std::vector<uint8_t>& slot = Take();
        slot.assign(d.begin(), d.end());
        queue[(head + count++) % queue.size()] = {to, &slot};
    }

    template <typename Deliver>
    void Drain(Deliver&& deliver) {
        // Inputs may emit more datagrams; those wait for the next drain.
        for (size_t n = count; n > 0; --n) {
            auto [to, bytes] = queue[head];
            head = (head + 1) % queue.size();
            --count;
            deliver(to, *bytes);
            spare.push_back(bytes);
        }
    }

private:
    std::vector<uint8_t>& Take() {
        if (spare.empty()) {
            all.emplace_back();
            all.back().reserve(1500);
            return all.back();
        }
        std::vector<uint8_t>* s = spare.back();
        spare.pop_back();
        return *s;
    }

    double loss;
    std::mt19937 random;
    std::uniform_real_distribution<double> dice{0.0, 1.0};
    std::deque<std::vector<uint8_t>> all;  // grows only while warming up
    std::vector<std::vector<uint8_t>*> spare;
    std::vector<std::pair<int, std::vector<uint8_t>*>> queue = std::vector<std::pair<int, std::vector<uint8_t>*>>(8192);
    size_t head = 0;
    size_t count = 0;
};

void BM_KcpCoreStream(benchmark::State& state) {
    const double loss = static_cast<double>(state.range(0)) / 100.0;
    KcpConfig config = KcpConfig::Fast();
    config.SendWindow = 128;
    MemoryLink link(loss, 17);
    Kcp a(1, config, [&](std::span<const uint8_t> d) { link.Carry(1, d); });
    Kcp b(1, config, [&](std::span<const uint8_t> d) { link.Carry(0, d); });
    const std::vector<uint8_t> message(1024, 0x42);
    std::vector<uint8_t> received(2048);
    uint32_t now = 0;
    uint64_t delivered = 0;
    auto tick = [&] {
        ++now;
        a.Update(now);
        b.Update(now);
        link.Drain([&](int to, std::span<const uint8_t> d) { (to == 0 ? a : b).Input(d); });
        while (b.Recv(received) > 0) ++delivered;
    };
    auto pump = [&] {
        // Keep the sender's queue short, as a paced stream would.
        if (a.WaitSnd() < 2 * config.SendWindow) a.Send(message);
        tick();
    };
    // Warm long enough for heavy loss to reach its high-water mark of buffered segments.
    for (int i = 0; i < 300000; ++i) pump();
    const uint64_t deliveredBefore = delivered;
    const zorvan::bench::AllocationScope heap;
    for (auto _ : state) pump();
    const uint64_t messages = delivered - deliveredBefore;
    state.SetItemsProcessed(static_cast<int64_t>(messages));
    state.SetBytesProcessed(static_cast<int64_t>(messages * message.size()));
    state.counters["allocs/msg"] =
        messages ? static_cast<double>(heap.Count()) / static_cast<double>(messages) : 0;
    state.counters["resends/msg"] =
        messages ? static_cast<double>(a.TimeoutResends() + a.FastResends()) / static_cast<double>(delivered) : 0;
}
BENCHMARK(BM_KcpCoreStream)->Arg(0)->Arg(5)->Arg(20)->ArgName("loss%");

void BM_KcpUdpRoundTrip(benchmark::State& state) {
    const KcpConfig config = KcpConfig::Fast();
    zorvan::engine::testing::KcpEchoServer peer(7, config);
    KcpUdpSession session(7, config);
    session.Connect("127.0.0.1", peer.Port());
    const std::vector<uint8_t> message(1024, 0x42);
    std::vector<uint8_t> reply(2048);
    auto roundTrip = [&] {
        session.Send(message);
        while (session.Receive(reply) < 0) session.WaitReceivable(std::chrono::milliseconds(100));
    };
    for (int i = 0; i < 2000; ++i) roundTrip();
    const zorvan::bench::AllocationScope heap;
    uint64_t trips = 0;
    for (auto _ : state) {
        roundTrip();
        ++trips;
    }
    state.SetItemsProcessed(static_cast<int64_t>(trips));
    // Counts both ends: the session and the peer run in this process.
    state.counters["allocs/trip"] =
        trips ? static_cast<double>(heap.Count()) / static_cast<double>(trips) : 0;
}
BENCHMARK(BM_KcpUdpRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
