// The clients on loopback against the demo server: TcpNet round trips beside a bare asio echo
// pair, and a stream of 1 KiB messages over KCP through a lossy relay beside TcpNet through
// the TCP relay.
#include <benchmark/benchmark.h>

#include <asio.hpp>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "demo/server/GameServer.h"
#include "demo/server/TcpRelay.h"
#include "demo/server/UdpRelay.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/Player.h"
#include "engine/net/SocketThreads.h"
#include "src/net/FrameWriter.h"
#include "src/net/NetSettings.h"
#include "src/net/TcpNet.h"
#include "src/net/UDPNet.h"

namespace zorvan {
namespace {

using Clock = std::chrono::steady_clock;
// Both ends need the same pair: Stage gives it to NetSettings and to the server's options, and
// Keys() encodes the benchmark frames with it.
constexpr const char* Key = "k3y-8chr";
constexpr const char* Iv = "iv-8char";

const CipherKeys& Keys() {
    static const CipherKeys keys = CipherKeys::FromText(Key, Iv);
    return keys;
}

// A player, the demo server and a host node for one benchmark; socket threads (the server's
// included) poll for `idleSpinUs` after each completion.
struct Stage {
    // Spin, log level and keys are static settings shared by the process, so they are in place
    // before the server starts and before a benchmark creates its client.
    explicit Stage(int64_t idleSpinUs = engine::SocketThreads::DefaultIdleSpin.count()) {
        engine::SocketThreads::SetIdleSpin(std::chrono::microseconds(idleSpinUs));
        engine::Log::SetStderrLevel(engine::LogLevel::Error);
        NetSettings::SetKeys(Key, Iv);
        demo::GameServerOptions options;
        options.Key = Key;
        options.Iv = Iv;
        server = std::make_unique<demo::GameServer>(options);
        server->Start();
        player.Start();
        host = engine::Node::Create("bench");
    }
    // The spin outlives the Stage, so the default is put back; otherwise a run with Arg(0) would
    // leave its value to code that runs later.
    ~Stage() { engine::SocketThreads::SetIdleSpin(engine::SocketThreads::DefaultIdleSpin); }
    // Runs player frames on the calling thread until done() holds. The condition is tested before
    // each frame, so one that is already true costs no frame. The limit is checked only between
    // frames, so one long frame can overrun it.
    template <typename F>
    bool PumpUntil(F&& done, std::chrono::seconds limit = std::chrono::seconds(10)) {
        const auto end = Clock::now() + limit;
        while (!done()) {
            if (Clock::now() > end) return false;
            player.Frame();
        }
        return true;
    }

    engine::Player player;
    std::unique_ptr<demo::GameServer> server;
    engine::Node* host = nullptr;
};

void BM_TcpNetRoundTrip(benchmark::State& state) {
    Stage stage(state.range(0));
    bool connected = false;
    auto client = TcpNet::NewInstance("127.0.0.1", stage.server->TcpPort(), stage.host, [&] { connected = true; });
    int replies = 0;
    client->RegistFunc(demo::DemoMessage::Echo, [&](const Bytes&) { ++replies; });
    if (!stage.PumpUntil([&] { return connected; })) state.SkipWithError("no connection");
    // Encoded once, outside the timed loop, so the figure covers sending and dispatch but not
    // building the request.
    const Bytes frame = FrameWriter::EncodeTcpFrame(demo::DemoMessage::Echo, Bytes(32, 'r'), &Keys());
    for (auto _ : state) {
        // One message is in flight at a time: with 5 replies counted, the pump waits for exactly 6
        // before the next send.
        const int want = replies + 1;
        client->SendDataToServer(frame);
        if (!stage.PumpUntil([&] { return replies == want; })) state.SkipWithError("no reply");
    }
    state.SetItemsProcessed(state.iterations());
    client->CloseAll();
}
// Wall time is used because much of a round trip is spent on socket threads, which the calling
// thread's CPU time would miss.
BENCHMARK(BM_TcpNetRoundTrip)->ArgName("idle_spin_us")->Arg(0)->Arg(100)->UseRealTime();

// A blocking asio client sending the echo frame and reading its reply, one at a time; closes
// when done.
void BlockingRoundTrips(benchmark::State& state, const asio::ip::tcp::endpoint& to) {
    asio::io_context io;
    asio::ip::tcp::socket client(io);
    client.connect(to);
    client.set_option(asio::ip::tcp::no_delay(true));
    const Bytes frame = FrameWriter::EncodeTcpFrame(demo::DemoMessage::Echo, Bytes(32, 'r'), &Keys());
    // The read below blocks until this buffer is full, so it relies on the echo being as long as
    // the frame sent.
    Bytes reply(frame.size());
    for (auto _ : state) {
        asio::write(client, asio::buffer(frame));
        asio::read(client, asio::buffer(reply));
    }
    state.SetItemsProcessed(state.iterations());
}

// The floor: a blocking asio client and a one-thread asio echo server, the same frame bytes.
void BM_AsioEchoPair(benchmark::State& state) {
    using asio::ip::tcp;
    asio::io_context io;
    // Port 0 lets the system choose a free port. The acceptor already listens once constructed, so
    // the client can connect before the thread reaches accept().
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    std::thread server([&] {
        tcp::socket peer = acceptor.accept();
        peer.set_option(tcp::no_delay(true));
        std::array<uint8_t, 4096> buffer{};
        asio::error_code ec;
        for (;;) {
            // Returns whatever has arrived, so a frame may be echoed in pieces; the client's
            // asio::read gathers them.
            const size_t n = peer.read_some(asio::buffer(buffer), ec);
            if (ec) return;
            asio::write(peer, asio::buffer(buffer.data(), n), ec);
            if (ec) return;
        }
    });
    BlockingRoundTrips(state, acceptor.local_endpoint());
    // The client's socket closes when BlockingRoundTrips returns, which ends the server's read
    // with an error and lets the thread finish. Joining before that would wait forever.
    server.join();
}
BENCHMARK(BM_AsioEchoPair)->UseRealTime();

// The same blocking client against the demo server: what the server adds, apart from TcpNet.
void BM_AsioClientGameServer(benchmark::State& state) {
    using asio::ip::tcp;
    // Only the server is used from the stage: no player frame runs during the loop, so the replies
    // come from other threads.
    Stage stage(state.range(0));
    BlockingRoundTrips(state, tcp::endpoint(asio::ip::make_address("127.0.0.1"), stage.server->TcpPort()));
}
BENCHMARK(BM_AsioClientGameServer)->ArgName("idle_spin_us")->Arg(0)->Arg(100)->UseRealTime();

// A stream of 1 KiB echo messages with a bounded number in flight: throughput and the 99th
// percentile of the round trip.
template <typename Client, typename Encode>
void Stream(benchmark::State& state, Stage& stage, Client& client, Encode encode) {
    constexpr int Messages = 2000;
    constexpr int InFlight = 16;
    std::vector<Clock::time_point> sentAt(Messages);
    std::vector<double> latencies;
    int received = 0;
    // The first four bytes of each message carry its sequence number, which finds the send time in
    // sentAt.
    client.RegisterHandler([&](const Bytes& data) {
        int seq = 0;
        std::memcpy(&seq, data.data(), sizeof seq);
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sentAt[seq]).count());
        ++received;
    });
    for (auto _ : state) {
        latencies.clear();
        received = 0;
        int sent = 0;
        const auto start = Clock::now();
        // The condition is also the sender: PumpUntil calls it before every frame, so the window
        // is refilled once per frame after the echoes have been counted.
        const bool done = stage.PumpUntil(
            [&] {
                // With 40 sent and 25 received, 15 are in flight and one more goes out; at 16
                // sending stops until an echo is counted.
                while (sent < Messages && sent - received < InFlight) {
                    Bytes message(1024, 'k');
                    std::memcpy(message.data(), &sent, sizeof sent);
                    sentAt[sent] = Clock::now();
                    client.Send(encode(message));
                    ++sent;
                }
                return received == Messages;
            },
            std::chrono::seconds(120));
        if (!done) {
            state.SkipWithError("stream stalled");
            return;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // The callers use manual time, so this interval is what gets reported, without connecting
        // or sorting.
        state.SetIterationTime(seconds);
        std::sort(latencies.begin(), latencies.end());
        // 2000 messages of 1 KiB are about 1.95 MiB, so a run of 0.5 s gives about 3.9 MiB/s,
        // counted one way.
        state.counters["MiB_per_s"] = Messages * 1024.0 / (1 << 20) / seconds;
        state.counters["p50_ms"] = latencies[latencies.size() / 2];
        // For 2000 sorted samples this is index 1980, with 19 samples after it.
        state.counters["p99_ms"] = latencies[latencies.size() * 99 / 100];
    }
}

// Gives UDPNet the two calls Stream makes; TcpClient does the same for TcpNet, whose registration
// method has another name.
struct UdpClient {
    std::shared_ptr<UDPNet> net;
    void RegisterHandler(MessageHandler h) { net->RegisterFunc(demo::DemoMessage::Echo, std::move(h)); }
    void Send(const Bytes& frame) { net->SendDataToServer(frame); }
};

struct TcpClient {
    std::shared_ptr<TcpNet> net;
    void RegisterHandler(MessageHandler h) { net->RegistFunc(demo::DemoMessage::Echo, std::move(h)); }
    void Send(const Bytes& frame) { net->SendDataToServer(frame); }
};

// The client is pointed at the relay's port and the relay at the server's. The argument is a
// percentage, so 5 becomes a loss of 0.05. Unlike the TCP case, sending starts without waiting for
// a connection callback.
void BM_KcpStreamThroughRelay(benchmark::State& state) {
    Stage stage;
    demo::UdpRelayOptions link;
    link.TargetPort = stage.server->UdpPort();
    link.Loss = static_cast<double>(state.range(0)) / 100.0;
    demo::UdpRelay relay(link);
    relay.Start();
    UdpClient client{UDPNet::NewInstance("127.0.0.1", relay.Port(), stage.host, nullptr)};
    Stream(state, stage, client,
           [](const Bytes& m) { return FrameWriter::EncodeKcpFrame(demo::DemoMessage::Echo, m, &Keys()); });
    client.net->CloseAll();
}
// One iteration is already a full stream of 2000 messages.
BENCHMARK(BM_KcpStreamThroughRelay)->Arg(0)->Arg(5)->Arg(20)->Iterations(1)->UseManualTime();

// Arg 1: through the TCP relay, the same path the KCP stream takes (no loss, no delay).
void BM_TcpNetStream(benchmark::State& state) {
    Stage stage;
    std::unique_ptr<demo::TcpRelay> relay;
    // Starts as the server's own port and is replaced by the relay's when one is used, so the
    // client code below is the same for both paths.
    uint16_t port = stage.server->TcpPort();
    if (state.range(0) == 1) {
        demo::TcpRelayOptions link;
        link.TargetPort = port;
        relay = std::make_unique<demo::TcpRelay>(link);
        relay->Start();
        port = relay->Port();
    }
    bool connected = false;
    TcpClient client{TcpNet::NewInstance("127.0.0.1", port, stage.host, [&] { connected = true; })};
    if (!stage.PumpUntil([&] { return connected; })) state.SkipWithError("no connection");
    Stream(state, stage, client,
           [](const Bytes& m) { return FrameWriter::EncodeTcpFrame(demo::DemoMessage::Echo, m, &Keys()); });
    client.net->CloseAll();
}
BENCHMARK(BM_TcpNetStream)->ArgName("relayed")->Arg(0)->Arg(1)->Iterations(1)->UseManualTime();

}  // namespace
}  // namespace zorvan

BENCHMARK_MAIN();
