/*
 * Runs a UDPNet client against the fixture's demo server over loopback, in some tests through a
 * UdpRelay that drops or delays datagrams. Send encodes and encrypts a message, the server echoes
 * it, and the handler that Record installed files the payload under its message id. Results arrive
 * only while the test pumps frames, so each test states a condition to PumpUntil and checks the
 * recorded lists afterwards. Connect and disconnect callbacks feed the shared counters. Heartbeat
 * time comes from the fixture's clock and moves when a test advances it, so long intervals cost no
 * real waiting.
 */
#include "src/net/UDPNet.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "demo/server/UdpRelay.h"
#include "src/net/FrameWriter.h"
#include "tests/src/net/FrameTestSupport.h"
#include "tests/src/net/NetFixture.h"

namespace zorvan {
namespace {

using namespace std::chrono_literals;
using test::ToBytes;

// Linux lists one directory per thread of the process under /proc/self/task. The figure includes
// the threads of the server and of the test runner, so it is useful only as a difference from an
// earlier count.
size_t ThreadCount() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

class UDPNetTest : public test::NetFixture {
protected:
    // The client goes first, while the relay and the server it talks to still exist. Left to the
    // destructors, the relay would go before the client, and both only after NetFixture::TearDown
    // had run.
    void TearDown() override {
        if (client) client->CloseAll();
        client.reset();
        relay.reset();
        NetFixture::TearDown();
    }

    UDPNet::Options FastOptions() {
        UDPNet::Options options;
        options.Heartbeat.Tick = 5ms;
        // With the fixture's clock the 25 second heartbeat interval passes by clock->Advance,
        // while the 5 ms tick decides how soon the client notices.
        options.Heartbeat.Clock = clock;
        return options;
    }

    void Connect(int port, UDPNet::Options options) {
        // The callback counts instead of setting a flag, so a second connect notice for the same
        // session would show up as 2.
        client = UDPNet::NewInstance("127.0.0.1", port, host, [this] { ++connected; }, options);
        // The handler reads client, which is why it is installed after the assignment. It copies
        // the reason at the moment of the report, so each entry belongs to its own disconnect.
        client->OnDisconnected([this] { disconnects.push_back(client->DisconnectReason()); });
    }
    void Connect() { Connect(server->UdpPort(), FastOptions()); }

    void Send(int32_t id, const Bytes& message) {
        client->SendDataToServer(FrameWriter::EncodeKcpFrame(id, message, &test::TestKeys()));
    }

    // The server learns of a session from its first datagram: one echo round trip.
    bool Established(std::vector<Bytes>& echoes) {
        // The caller must already have passed Echo to Record and hand in that same list, or the
        // wait can't end. The list is emptied afterwards, so the test counts its own echoes from
        // zero.
        Send(demo::DemoMessage::Echo, ToBytes("hello"));
        const bool ok = PumpUntil([&] { return !echoes.empty(); });
        echoes.clear();
        return ok;
    }

    // Returns a reference into a std::map, which stays valid when other ids are added, so a test
    // can hold the echo list while it starts recording broadcasts.
    std::vector<Bytes>& Record(int32_t id) {
        client->RegisterFunc(id, [this, id](const Bytes& data) {
            // Checked for every message: handlers must run on the thread that pumps frames, not on
            // a network thread.
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            received[id].push_back(data);
        });
        return received[id];
    }

    void StartRelay(demo::UdpRelayOptions options) {
        // The target is filled in here, so callers describe only the link. The server must be
        // running by now, and Connect needs relay->Port(), so the order is server, relay, client.
        options.TargetPort = server->UdpPort();
        relay = std::make_unique<demo::UdpRelay>(options);
        relay->Start();
    }

    std::shared_ptr<UDPNet> client;
    std::unique_ptr<demo::UdpRelay> relay;
    int connected = 0;
    std::vector<std::string> disconnects;
    std::map<int32_t, std::vector<Bytes>> received;
    const std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(UDPNetTest, EchoAndBroadcastDispatchedOnTheMainThread) {
    Connect();
    auto& echoes = Record(demo::DemoMessage::Echo);
    auto& broadcasts = Record(demo::DemoMessage::Broadcast);
    ASSERT_TRUE(PumpUntil([&] { return connected == 1; }));
    // Larger than one KCP datagram and than the first receive array.
    Bytes big(5000);
    // 7 is odd, so the pattern repeats only every 256 bytes (i = 37 gives 259, stored as 3). Data
    // shifted by anything but a multiple of 256 fails the comparison.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    Send(demo::DemoMessage::Echo, ToBytes("over kcp"));
    Send(demo::DemoMessage::Echo, big);
    Send(demo::DemoMessage::Broadcast, ToBytes("everyone"));
    // Order is checked within each id only; nothing here depends on whether the broadcast
    // overtakes an echo.
    ASSERT_TRUE(PumpUntil([&] { return echoes.size() == 2 && broadcasts.size() == 1; }));
    EXPECT_EQ(echoes[0], ToBytes("over kcp"));
    EXPECT_EQ(echoes[1], big);
    EXPECT_EQ(broadcasts[0], ToBytes("everyone"));
    EXPECT_EQ(connected, 1);
    EXPECT_TRUE(disconnects.empty());
}

TEST_F(UDPNetTest, LossyReorderingLinkLosesNothingAndKeepsOrder) {
    demo::UdpRelayOptions link;
    link.Loss = 0.1;
    // Delays that vary up to 15 ms let later datagrams overtake earlier ones, so the receiver has
    // to put them back in order as well as recover the lost ones.
    link.MaxDelay = 15ms;
    link.Seed = 3;
    StartRelay(link);
    Connect(relay->Port(), FastOptions());
    auto& echoes = Record(demo::DemoMessage::Echo);
    ASSERT_TRUE(PumpUntil([&] { return connected == 1; }));
    std::vector<Bytes> sent;
    for (int i = 0; i < 300; ++i) {
        sent.push_back(ToBytes("message " + std::to_string(i)));
        Send(demo::DemoMessage::Echo, sent.back());
    }
    ASSERT_TRUE(PumpUntil([&] { return echoes.size() == sent.size(); }, 30000ms)) << echoes.size();
    // Comparing the whole lists catches a missing, repeated, damaged or swapped message at once.
    EXPECT_EQ(echoes, sent);
    // Without a single drop the test would pass and prove nothing about recovery.
    EXPECT_GT(relay->Dropped(), 0u);
    EXPECT_TRUE(disconnects.empty());
}

TEST_F(UDPNetTest, TenMebibytesThroughTenPercentLoss) {
    engine::KcpConfig wide = engine::KcpConfig::Fast();
    wide.SendWindow = 512;
    wide.ReceiveWindow = 512;
    demo::GameServerOptions serverOptions;
    serverOptions.Key = test::DemoKey;
    serverOptions.Iv = test::DemoIv;
    serverOptions.Kcp = wide;
    // Replaces the fixture's server with one that has the same wide windows as the client. It has
    // to be started before StartRelay, which reads the port of the current server.
    server = std::make_unique<demo::GameServer>(serverOptions);
    server->Start();
    demo::UdpRelayOptions link;
    link.Loss = 0.1;
    link.Seed = 5;
    StartRelay(link);
    UDPNet::Options options = FastOptions();
    options.Kcp = wide;
    Connect(relay->Port(), options);
    size_t bytes = 0;
    size_t next = 0;
    bool inOrder = true;
    // The handler holds references to locals of this test, so frames may be pumped only while the
    // test body runs.
    client->RegisterFunc(demo::DemoMessage::Echo, [&](const Bytes& data) {
        // The first byte carries the message number and the last one a fixed mark, so a swapped or
        // cut message is noticed without keeping 10 MiB. The size is tested first, which keeps
        // data[0] from being read on an empty payload, and one failure keeps inOrder false for
        // good.
        inOrder = inOrder && data.size() == 65536 && data[0] == static_cast<uint8_t>(next) && data.back() == 0x5A;
        ++next;
        bytes += data.size();
    });
    ASSERT_TRUE(PumpUntil([&] { return connected == 1; }));
    constexpr size_t Messages = 160;  // 10 MiB in 64 KiB messages
    for (size_t i = 0; i < Messages; ++i) {
        // 160 messages stay below 256, so the number fits in a byte without wrapping and each
        // message has its own fill.
        Bytes chunk(65536, static_cast<uint8_t>(i));
        chunk.back() = 0x5A;
        Send(demo::DemoMessage::Echo, chunk);
    }
    ASSERT_TRUE(PumpUntil([&] { return next == Messages; }, 120000ms))
        << next << " echoed, server got " << server->Stats().MessagesReceived << ", relay forwarded "
        << relay->Forwarded() << " dropped " << relay->Dropped() << ", connected " << client->IsConnected() << " "
        << client->DisconnectReason();
    EXPECT_EQ(bytes, size_t{10} << 20);
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(disconnects.empty());
}

TEST_F(UDPNetTest, PeerThatStopsAcknowledgingIsReportedDead) {
    StartRelay({});
    UDPNet::Options options = FastOptions();
    // KCP gives up on a link once one segment has been sent this many times, so a low count makes
    // the failure come quickly.
    options.Kcp.DeadLink = 4;
    Connect(relay->Port(), options);
    auto& echoes = Record(demo::DemoMessage::Echo);
    Send(demo::DemoMessage::Echo, ToBytes("ping"));
    // The answered ping proves that the session worked before the link is cut.
    ASSERT_TRUE(PumpUntil([&] { return echoes.size() == 1; }));
    relay->SetLoss(1.0);
    // Something must be waiting for an acknowledgement: the dead link is found by resending, and
    // an idle session has nothing to resend.
    Send(demo::DemoMessage::Echo, ToBytes("into the void"));
    ASSERT_TRUE(PumpUntil([&] { return !disconnects.empty(); }, 20000ms));
    // Pumping on gives a second report the chance to appear; exactly one is allowed.
    PumpFor(30ms);
    ASSERT_EQ(disconnects.size(), 1u);
    // rfind with position 0 tests for a prefix, since more text may follow these words in the
    // reason.
    EXPECT_EQ(disconnects[0].rfind("session dead", 0), 0u) << disconnects[0];
    EXPECT_FALSE(client->IsConnected());
}

TEST_F(UDPNetTest, ReconnectMakesAFreshSessionAndEndsTheOldThreads) {
    // Taken while the server already runs and before the client exists, so any surplus later
    // belongs to the client.
    const size_t baseline = ThreadCount();
    Connect();
    auto& echoes = Record(demo::DemoMessage::Echo);
    ASSERT_TRUE(PumpUntil([&] { return connected == 1; }));
    // The server must know the session before the close below. Otherwise its session count could
    // already be zero and the wait for the close frame would prove nothing.
    ASSERT_TRUE(Established(echoes));
    // Connected: nothing changes.
    UDPNet::Updater* first = client->Component();
    const uint16_t firstPort = client->LocalPort();
    client->Reconnect(nullptr);
    EXPECT_EQ(client->Component(), first);
    EXPECT_EQ(client->LocalPort(), firstPort);

    client->CloseAll();
    // Compared without pumping: CloseAll has to return with the client's threads already ended.
    EXPECT_EQ(ThreadCount(), baseline);
    ASSERT_TRUE(PumpUntil([&] { return server->Stats().KcpSessions == 0; }));  // the close frame arrived
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "close"));

    int again = 0;
    // The new callback takes the place of the one given to Connect, which is why connected is
    // still 1 at the end.
    client->Reconnect([&] { ++again; });
    ASSERT_TRUE(PumpUntil([&] { return again == 1; }));
    EXPECT_NE(client->Component(), first);
    EXPECT_NE(client->LocalPort(), firstPort);
    Send(demo::DemoMessage::Echo, ToBytes("fresh"));
    ASSERT_TRUE(PumpUntil([&] { return echoes.size() == 1; }));
    EXPECT_EQ(echoes[0], ToBytes("fresh"));
    const demo::GameServerStats stats = server->Stats();
    EXPECT_EQ(stats.KcpSessionsCreated, 2);
    // Only the new port is listed although two sessions were created, so the old one is gone on
    // the server too.
    EXPECT_EQ(stats.KcpPeerPorts, std::vector<uint16_t>{client->LocalPort()});
    EXPECT_EQ(connected, 1);
    EXPECT_TRUE(disconnects.empty());

    client->CloseAll();
    EXPECT_EQ(ThreadCount(), baseline);
}

TEST_F(UDPNetTest, UnansweredHeartbeatsDisconnectAndClose) {
    server->SetReplyHeartbeats(false);
    Connect();
    ASSERT_TRUE(PumpUntil([&] { return connected == 1; }));
    // The first heartbeat leaves one tick after connecting, then one every 25 seconds.
    ASSERT_TRUE(PumpUntil([&] { return server->Stats().HeartbeatsReceived == 1; }));
    // Three unanswered heartbeats are tolerated and the fourth ends the session: the check at the
    // top of the last round still finds no disconnect after three. Waiting for each arrival before
    // advancing again ties one heartbeat to one interval.
    for (int sent = 2; sent <= 4; ++sent) {
        EXPECT_TRUE(disconnects.empty());
        clock->Advance(25.0);
        ASSERT_TRUE(PumpUntil([&] { return server->Stats().HeartbeatsReceived == sent; }));
    }
    // No further advance is needed; the fourth heartbeat itself brings the timeout.
    ASSERT_TRUE(PumpUntil([&] { return !disconnects.empty(); }));
    EXPECT_EQ(disconnects, std::vector<std::string>{"heartbeat timeout"});
    EXPECT_FALSE(client->IsConnected());
    ASSERT_TRUE(PumpUntil([&] { return server->Stats().KcpSessions == 0; }));
}

TEST_F(UDPNetTest, AnsweredHeartbeatsKeepTheSession) {
    Connect();
    ASSERT_TRUE(PumpUntil([&] { return server->Stats().HeartbeatsReceived == 1; }));
    // Six heartbeats go past the four that end an unanswered session.
    for (int sent = 2; sent <= 6; ++sent) {
        clock->Advance(25.0);
        ASSERT_TRUE(PumpUntil([&] { return server->Stats().HeartbeatsReceived == sent; }));
        // The reply must have reset the counter before time moves on, or replies still on their
        // way would count as missing.
        ASSERT_TRUE(PumpUntil([&] { return client->Component()->HeartBeatNoReply() == 0; }));
    }
    EXPECT_TRUE(disconnects.empty());
}

// The frame length counts the 4-byte message id and the payload but not itself: 9 is 4 + 5 bytes.
// Five bytes are no multiple of the 8-byte DES block, so that frame costs only its payload, while
// a length of 2 can't even hold the id and ends the connection.
TEST_F(UDPNetTest, BrokenChannelAndUndecryptablePayloads) {
    Connect();
    auto& echoes = Record(demo::DemoMessage::Echo);
    ASSERT_TRUE(PumpUntil([&] { return connected == 1; }));
    ASSERT_TRUE(Established(echoes));
    // Not a whole DES block: logged, delivered without data.
    server->SendRawToKcpClients(test::RawFrame(9, demo::DemoMessage::Echo, {1, 2, 3, 4, 5}));
    ASSERT_TRUE(PumpUntil([&] { return echoes.size() == 1; }));
    EXPECT_TRUE(echoes[0].empty());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "decrypt failed"));
    EXPECT_TRUE(disconnects.empty());
    // A length with no room for the message id breaks the channel.
    server->SendRawToKcpClients(test::RawFrame(2, 1));
    ASSERT_TRUE(PumpUntil([&] { return !disconnects.empty(); }));
    PumpFor(20ms);
    EXPECT_EQ(disconnects, std::vector<std::string>{"invalid frame"});
}

TEST_F(UDPNetTest, FailedConnectReportsOnTheNextFrameAndCloses) {
    Connect();
    ASSERT_TRUE(PumpUntil([&] { return connected == 1; }));
    client->CloseAll();
    // One port below and one above the usable range of 1 to 65535. Lists and log are emptied each
    // round, so each port is judged on its own.
    for (int port : {0, 70000}) {
        SCOPED_TRACE(port);
        disconnects.clear();
        log.Clear();
        client->ChangeAddrPort("127.0.0.1", port);
        client->Reconnect([this] { ++connected; });
        // The error is logged inside Reconnect, while the callback waits for the next frame.
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "连接超时，服务器没有响应！线程终结"));
        EXPECT_TRUE(disconnects.empty()) << "reported inside Reconnect";
        EXPECT_FALSE(client->IsConnected());
        Step(1, 0);
        EXPECT_EQ(disconnects, std::vector<std::string>{"connect setup failed"});
        EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "network disconnected: connect setup failed"));
        PumpFor(10ms);
        EXPECT_EQ(disconnects.size(), 1u);
        // The callback handed to the failing Reconnect never ran; the 1 is from the first,
        // successful connect.
        EXPECT_EQ(connected, 1);
    }
}

// Game logic that reconnects from its disconnect callback: each failed attempt is reported
// on the next frame, so the stack never grows with the attempts.
TEST_F(UDPNetTest, ReconnectingFromTheCallbackAfterFailedConnectsDoesNotRecurse) {
    constexpr int Attempts = 10000;
    int attempts = 0;
    int depth = 0;
    int deepest = 0;
    Connect();
    ASSERT_TRUE(PumpUntil([&] { return connected == 1; }));
    client->CloseAll();
    engine::Log::SetSink([](engine::LogLevel, std::string_view) {});  // 30,000 lines otherwise
    client->ChangeAddrPort("127.0.0.1", 0);
    client->OnDisconnected([&] {
        // Depth rises on entry and falls on exit, so deepest passes 1 only if a report arrives
        // while the callback is still running.
        deepest = std::max(deepest, ++depth);
        // The call below makes the first attempt and each report but the last starts another:
        // reports 1 to 9,999 reconnect, and the 10,000th stops the chain.
        if (++attempts < Attempts) client->Reconnect(nullptr);
        --depth;
    });
    client->Reconnect(nullptr);
    // One report per frame is expected. The ten spare frames allow a little slack, and the bound
    // ends the loop if the reports stop coming.
    for (int frame = 0; frame < Attempts + 10 && attempts < Attempts; ++frame) Step(1, 0);
    EXPECT_EQ(attempts, Attempts);
    EXPECT_EQ(deepest, 1);
    PumpFor(10ms);
    EXPECT_EQ(attempts, Attempts);
}

TEST_F(UDPNetTest, NamesResolveWithoutBlockingTheConnect) {
    client = UDPNet::NewInstance("localhost", server->UdpPort(), host, [this] { ++connected; }, FastOptions());
    client->OnDisconnected([this] { disconnects.push_back(client->DisconnectReason()); });
    auto& echoes = Record(demo::DemoMessage::Echo);
    // Sent before any frame is pumped. The message has to wait for the lookup and then go out, not
    // be lost.
    Send(demo::DemoMessage::Echo, ToBytes("before the lookup ended"));
    ASSERT_TRUE(PumpUntil([&] { return echoes.size() == 1; }));
    EXPECT_EQ(echoes[0], ToBytes("before the lookup ended"));
    EXPECT_EQ(connected, 1);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "服务器连接成功"));
    client->CloseAll();

    // An empty label is refused by the resolver itself: no query leaves the machine.
    log.Clear();
    client->ChangeAddrPort("no..such.host", 4000);
    client->Reconnect([this] { ++connected; });
    ASSERT_TRUE(PumpUntil([&] { return !disconnects.empty(); }));
    EXPECT_EQ(disconnects, std::vector<std::string>{"connect setup failed"});
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "host not found: no..such.host:4000"));
    // The log was cleared after the first connect, so this speaks only of the failed lookup.
    EXPECT_FALSE(log.Contains(engine::LogLevel::Info, "服务器连接成功"));
    EXPECT_EQ(connected, 1);
}

TEST_F(UDPNetTest, OversizeFrameIsRefusedAndTheChannelKeepsWhatWasQueued) {
    Connect();
    auto& echoes = Record(demo::DemoMessage::Echo);
    ASSERT_TRUE(PumpUntil([&] { return connected == 1; }));
    const size_t limit = client->MaxFrameSize();
    // KCP puts a 24-byte header on each segment, leaving Mtu - 24 bytes for data, and the limit is
    // 127 such segments.
    EXPECT_EQ(limit, 127u * (engine::KcpConfig::Fast().Mtu - 24));
    // The largest payload whose encrypted frame still fits, and one block more.
    const size_t fits = (limit - 8) / 8 * 8 - 8;
    Send(demo::DemoMessage::Echo, ToBytes("queued before"));
    Send(demo::DemoMessage::Echo, Bytes(fits, 0x11));
    Send(demo::DemoMessage::Echo, Bytes(fits + 8, 0x22));
    Send(demo::DemoMessage::Echo, ToBytes("sent after"));
    // Three echoes for four sends: the refused frame leaves no gap that holds up the message after
    // it.
    ASSERT_TRUE(PumpUntil([&] { return echoes.size() == 3; }));
    EXPECT_EQ(echoes[0], ToBytes("queued before"));
    EXPECT_EQ(echoes[1], Bytes(fits, 0x11));
    EXPECT_EQ(echoes[2], ToBytes("sent after"));
    EXPECT_TRUE(disconnects.empty());
    EXPECT_TRUE(client->IsConnected());
    // The logged size is the payload of fits + 8, one block of padding and the 8-byte header.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "frame of " + std::to_string(fits + 8 + 8 + 8) +
                                                          " bytes not sent: a KCP message carries at most " +
                                                          std::to_string(limit) + " bytes"));
}

}  // namespace
}  // namespace zorvan
