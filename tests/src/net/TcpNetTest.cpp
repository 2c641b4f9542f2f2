/*
 * Runs a TcpNet client against a real loopback server and checks dispatch, heartbeats, disconnect
 * reasons, reconnects and closing. Socket work happens in real time while heartbeat time moves
 * only through clock->Advance, so tests wait for a counter with PumpUntil and use PumpFor to show
 * that nothing more follows. Callbacks leave their results in the fixture's connected, disconnects
 * and received, which the tests then compare. A client has to exist before a handler can be
 * registered on it, so Connect comes before Record.
 */
#include "src/net/TcpNet.h"

#include <gtest/gtest.h>

#include <thread>

#include "demo/server/TcpRelay.h"
#include "engine/runtime/Application.h"
#include "src/net/FrameWriter.h"
#include "tests/src/net/FrameTestSupport.h"
#include "tests/src/net/NetFixture.h"

namespace zorvan {
namespace {

using namespace std::chrono_literals;
using test::ToBytes;

class TcpNetTest : public test::NetFixture {
protected:
    // The client closes first, while the server it talks to still exists; the base class then
    // destroys the server. The back-end flag is static and would otherwise carry over into the
    // next test.
    void TearDown() override {
        if (client) client->CloseAll();
        client.reset();
        TcpNet::SetOnBackEnd(false);
        NetFixture::TearDown();
    }

    // Connects to the demo server; heartbeats tick fast and read the fixture's clock.
    void Connect(int port = -1) {
        TcpNet::Options options;
        // With a 5 ms tick, an advance of the manual clock is noticed within a few real
        // milliseconds, so a 25 second interval costs almost no test time.
        options.Heartbeat.Tick = 5ms;
        options.Heartbeat.Clock = clock;
        // A negative port selects the demo server; the relay test passes its own port instead.
        client = TcpNet::NewInstance("127.0.0.1", port < 0 ? server->TcpPort() : port, host,
                                     [this] { ++connected; }, options);
        // The callback reads the reason through the client member, so it can only run after
        // NewInstance has returned and the member is assigned.
        client->OnDisconnected([this] { disconnects.push_back(client->DisconnectReason()); });
    }

    // The counter is not reset here, so a test that connects a second client must zero it first or
    // this returns at once.
    bool WaitConnected() {
        return PumpUntil([&] { return connected > 0; });
    }

    // Encrypts with the same key text the fixture gives the server. Tests without encryption have
    // to build their frames themselves.
    void Send(int32_t id, const std::string& text) {
        client->SendDataToServer(FrameWriter::EncodeTcpFrame(id, ToBytes(text), &test::TestKeys()));
    }

    // Connected, and known to the server: one echo round trip.
    bool Established(std::vector<std::string>& echoes) {
        // The connect callback alone doesn't prove that the server has registered the client; an
        // answered echo does. The vector passed in must be the one recording the Echo id, or the
        // wait runs into its limit.
        if (!WaitConnected()) return false;
        Send(demo::DemoMessage::Echo, "hello");
        const bool ok = PumpUntil([&] { return !echoes.empty(); });
        // Drops the probe's answer, so later checks count only what the test itself sends.
        echoes.clear();
        return ok;
    }

    // Returns a reference into the map, which stays valid while other ids are added but not after
    // received.clear(). The handler looks its entry up again on each call and also checks that
    // dispatch stays on the main thread.
    std::vector<std::string>& Record(int32_t id) {
        client->RegistFunc(id, [this, id](const Bytes& data) {
            EXPECT_EQ(std::this_thread::get_id(), mainThread);
            received[id].emplace_back(data.begin(), data.end());
        });
        return received[id];
    }

    std::shared_ptr<TcpNet> client;
    int connected = 0;
    // One entry per callback, so comparing the whole vector checks both the reason and that it
    // came only once.
    std::vector<std::string> disconnects;
    std::map<int32_t, std::vector<std::string>> received;
    const std::thread::id mainThread = std::this_thread::get_id();
};

TEST_F(TcpNetTest, DispatchesByMessageIdOnTheMainThread) {
    Connect();
    auto& echoes = Record(demo::DemoMessage::Echo);
    auto& broadcasts = Record(demo::DemoMessage::Broadcast);
    // Queued while connecting: they leave in order once the connect completes.
    Send(demo::DemoMessage::Echo, "first");
    Send(demo::DemoMessage::Echo, "second");
    int invokes = 0;
    // No frame has been pumped since Connect and handlers run on the main thread, so this hook is
    // in place before the first dispatch.
    client->SetReceiveInvoke([&] { ++invokes; });
    ASSERT_TRUE(WaitConnected());
    EXPECT_EQ(client->State(), ConnectionState::Connected);
    EXPECT_EQ(client->GetNetUrl(), "127.0.0.1:" + std::to_string(server->TcpPort()));
    const std::string large(100000, 'x');  // travels gzip-compressed
    Send(demo::DemoMessage::Echo, large);
    Send(demo::DemoMessage::Broadcast, "to all");
    ASSERT_TRUE(PumpUntil([&] { return echoes.size() == 3 && broadcasts.size() == 1; }));
    EXPECT_EQ(echoes, (std::vector<std::string>{"first", "second", large}));
    EXPECT_EQ(broadcasts, std::vector<std::string>{"to all"});
    // Once per dispatched message: three echoes and one broadcast make 4.
    EXPECT_EQ(invokes, 4);
    EXPECT_EQ(connected, 1);
    EXPECT_TRUE(disconnects.empty());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "服务器连接成功"));
}

TEST_F(TcpNetTest, UnregisteredIdIsAWarningAndThrowingHandlerKeepsTheRest) {
    Connect();
    // The round trip matters here because a broadcast reaches only clients the server already
    // knows.
    ASSERT_TRUE(Established(Record(demo::DemoMessage::Echo)));
    int calls = 0;
    client->RegistFunc(demo::DemoMessage::Echo, [&](const Bytes&) {
        if (++calls == 1) throw std::runtime_error("handler failed");
    });
    // Sent ahead of the echoes on the same stream, so the warning for 77 is already logged when
    // the second echo has been handled.
    server->BroadcastMessage(77, ToBytes("who?"));
    Send(demo::DemoMessage::Echo, "a");
    Send(demo::DemoMessage::Echo, "b");
    ASSERT_TRUE(PumpUntil([&] { return calls == 2; }));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "消息id ->77 没有注册"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Exception, "handler failed"));
    EXPECT_TRUE(disconnects.empty());
}

TEST_F(TcpNetTest, HeartbeatEveryIntervalOnTheDrivenClock) {
    Connect();
    ASSERT_TRUE(WaitConnected());
    // Around ten ticks pass in 50 ms, yet none may send a heartbeat while the manual clock stands
    // still.
    PumpFor(50ms);
    EXPECT_EQ(server->Stats().HeartbeatsReceived, 0);
    clock->Advance(24.5);
    PumpFor(50ms);
    EXPECT_EQ(server->Stats().HeartbeatsReceived, 0);
    // 24.5 + 1.0 = 25.5 seconds, just past the 25 second interval, so exactly one heartbeat is
    // due.
    clock->Advance(1.0);
    ASSERT_TRUE(PumpUntil([&] { return server->Stats().HeartbeatsReceived == 1; }));
    // The server answers, so the counter goes back to 0 and nothing fails.
    ASSERT_TRUE(PumpUntil([&] { return client->Component()->HeartBeatNoReply() == 0; }));
    // Each heartbeat is awaited before the clock moves again; several advances in a row could be
    // seen by a single tick and yield fewer heartbeats. The totals run from 2 to 6.
    for (int i = 0; i < 5; ++i) {
        clock->Advance(25.0);
        ASSERT_TRUE(PumpUntil([&] { return server->Stats().HeartbeatsReceived == 2 + i; }));
    }
    EXPECT_TRUE(disconnects.empty());
}

TEST_F(TcpNetTest, UnansweredHeartbeatsEndTheConnectionOnce) {
    server->SetReplyHeartbeats(false);
    Connect();
    ASSERT_TRUE(WaitConnected());
    // The check at the top of each round shows that one, two and three unanswered heartbeats are
    // tolerated. After the fourth the connection ends without another advance of the clock.
    for (int sent = 1; sent <= 4; ++sent) {
        EXPECT_TRUE(disconnects.empty()) << sent;
        clock->Advance(25.0);
        ASSERT_TRUE(PumpUntil([&] { return server->Stats().HeartbeatsReceived == sent; }));
    }
    ASSERT_TRUE(PumpUntil([&] { return !disconnects.empty(); }));
    PumpFor(30ms);
    EXPECT_EQ(disconnects, std::vector<std::string>{"heartbeat timeout"});
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "network disconnected: heartbeat timeout"));
    EXPECT_EQ(client->State(), ConnectionState::Disconnected);
}

TEST_F(TcpNetTest, OutOfFocusHeartbeatsGoOnWithoutTimeout) {
    server->SetReplyHeartbeats(false);
    Connect();
    ASSERT_TRUE(WaitConnected());
    player->SendApplicationFocus(false);
    // Six unanswered heartbeats go past the four that end a connection in focus, so the limit
    // can't be applying here.
    for (int sent = 1; sent <= 6; ++sent) {
        clock->Advance(25.0);
        ASSERT_TRUE(PumpUntil([&] { return server->Stats().HeartbeatsReceived == sent; }));
    }
    EXPECT_TRUE(disconnects.empty());
    // Back in focus: one heartbeat at once, and the counter starts again from 0.
    player->SendApplicationFocus(true);
    ASSERT_TRUE(PumpUntil([&] { return server->Stats().HeartbeatsReceived == 7; }));
    // The server still doesn't answer, so this zero comes from regaining focus and not from a
    // reply.
    EXPECT_EQ(client->Component()->HeartBeatNoReply(), 0);
    EXPECT_TRUE(disconnects.empty());
}

TEST_F(TcpNetTest, ServerFaultsEndInOneDisconnectWithItsReason) {
    Bytes half = FrameWriter::EncodeTcpFrame(1, ToBytes("cut short"), &test::TestKeys());
    half.resize(half.size() / 2);
    Bytes badPadding = FrameWriter::EncodeTcpFrame(1, ToBytes("tampered"), &test::TestKeys());
    // Only the last payload byte changes. The header keeps its correct length, so the frame is cut
    // out of the stream normally and fails in decryption.
    badPadding.back() ^= 0x33;
    // The cases share one server and the last one stops it, so a new case has to go before that
    // one.
    struct Case {
        const char* name;
        std::function<void(demo::GameServer&)> fault;
        const char* reason;
    } cases[] = {
        {"closing mid-frame",
         [&](demo::GameServer& s) {
             s.SendRawToTcpClients(half);
             s.DropTcpClients();
         },
         "remote closed"},
        {"length 3", [](demo::GameServer& s) { s.SendRawToTcpClients(test::RawFrame(3, 1)); },
         "invalid frame or decrypt failed"},
        {"length above the maximum",
         [](demo::GameServer& s) { s.SendRawToTcpClients(test::RawFrame(NetFrame::MaxPacketDataLength + 1, 1)); },
         "invalid frame or decrypt failed"},
        {"bad padding", [&](demo::GameServer& s) { s.SendRawToTcpClients(badPadding); },
         "invalid frame or decrypt failed"},
        {"gone", [](demo::GameServer& s) { s.Stop(); }, "remote closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Left over from the previous case, a count of 1 would let WaitConnected succeed before
        // the new client has connected.
        connected = 0;
        disconnects.clear();
        Connect();
        auto& echoes = Record(1);
        ASSERT_TRUE(Established(echoes));
        c.fault(*server);
        ASSERT_TRUE(PumpUntil([&] { return !disconnects.empty(); }));
        PumpFor(20ms);
        EXPECT_EQ(disconnects, std::vector<std::string>{c.reason});
        // Neither the half frame nor the damaged one may reach a handler, even in part.
        EXPECT_TRUE(echoes.empty());
        EXPECT_EQ(client->State(), ConnectionState::Disconnected);
        // After the failure nothing is sent.
        Send(1, "dropped");
        client->CloseAll();
        client.reset();
        received.clear();
    }
}

TEST_F(TcpNetTest, ReconnectFromTheDisconnectCallbackKeepsTheNewConnection) {
    Connect();
    auto& echoes = Record(1);
    ASSERT_TRUE(Established(echoes));
    int reconnected = 0;
    // This replaces the recorder set in Connect, so disconnects stays empty here. Closing in
    // TearDown raises no disconnect callback, so no further attempt starts once the locals
    // captured here are gone.
    client->OnDisconnected([&] { client->Reconnect([&] { ++reconnected; }); });
    server->DropTcpClients();
    ASSERT_TRUE(PumpUntil([&] { return reconnected == 1; }));
    EXPECT_EQ(client->State(), ConnectionState::Connected);
    // The handler was registered before the drop and still receives this, so registrations survive
    // a reconnect.
    Send(1, "after reconnect");
    ASSERT_TRUE(PumpUntil([&] { return echoes.size() == 1; }));
    EXPECT_EQ(echoes[0], "after reconnect");
    // The first connection and one reconnect; a higher count would mean the callback had started
    // extra attempts.
    EXPECT_EQ(server->Stats().TcpAccepted, 2);
}

TEST_F(TcpNetTest, StaleAttemptsAndRecordsNeverReachTheNewConnection) {
    Connect();
    auto& echoes = Record(1);
    // The first attempt's completion arrives after the second started: it closes itself.
    int second = 0;
    // Called before any frame is pumped, so the first attempt can't have reported its success yet.
    client->Reconnect([&] { ++second; });
    ASSERT_TRUE(PumpUntil([&] { return second == 1; }));
    EXPECT_EQ(connected, 0);
    // The server may briefly hold both connections; waiting for 1 shows that the outdated one was
    // closed.
    ASSERT_TRUE(PumpUntil([&] { return server->Stats().TcpConnections == 1; }));
    // Messages in flight on the old connection are dropped with it.
    Send(1, "old");
    const int oldVersion = client->ConnectionVersion();
    // No frame runs between sending "old" and this call, so its echo can't be dispatched before
    // the connection version changes.
    client->Reconnect([&] { ++second; });
    ASSERT_TRUE(PumpUntil([&] { return second == 2; }));
    EXPECT_GT(client->ConnectionVersion(), oldVersion);
    Send(1, "new");
    ASSERT_TRUE(PumpUntil([&] { return !echoes.empty(); }));
    PumpFor(30ms);
    EXPECT_EQ(echoes, std::vector<std::string>{"new"});
    // Replacing a connection through Reconnect doesn't count as a disconnect.
    EXPECT_TRUE(disconnects.empty());
}

TEST_F(TcpNetTest, CloseAllStopsDispatchAndCallbacks) {
    Connect();
    auto& echoes = Record(1);
    ASSERT_TRUE(WaitConnected());
    Send(1, "late");
    client->CloseAll();
    // Long enough for the echo of "late" to come back if the closed client were still reading.
    PumpFor(50ms);
    EXPECT_TRUE(echoes.empty());
    EXPECT_TRUE(disconnects.empty());
    EXPECT_EQ(client->Component(), nullptr);
    EXPECT_EQ(client->State(), ConnectionState::Disconnected);
    ASSERT_TRUE(PumpUntil([&] { return server->Stats().TcpConnections == 0; }));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "network is closed!"));
}

// Refused connects and failed setups take the same path to the caller: one callback with its
// reason and one warning. Port 70000 is beyond the TCP maximum of 65535.
TEST_F(TcpNetTest, FailedConnectsReportOnce) {
    struct Case {
        const char* name;
        std::string addr;
        int port;
        const char* reason;
    } cases[] = {
        {"refused", "127.0.0.1", 1, "connect failed"},
        // Never reached a server: the attempt could not even be set up.
        {"bad port", "127.0.0.1", 70000, "connect setup failed"},
        {"port 0", "127.0.0.1", 0, "connect setup failed"},
        {"name that does not resolve (no query leaves the machine)", "no..such.host", 4000, "connect setup failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        disconnects.clear();
        // The warning texts are compared as a complete list, so lines from the previous case must
        // be gone.
        log.Clear();
        client = TcpNet::NewInstance(c.addr, c.port, host, [this] { ++connected; });
        // Registered after NewInstance, and still called when setup fails at once: the failure is
        // reported during a later frame, not from inside NewInstance.
        client->OnDisconnected([this] { disconnects.push_back(client->DisconnectReason()); });
        ASSERT_TRUE(PumpUntil([&] { return !disconnects.empty(); }));
        PumpFor(20ms);
        EXPECT_EQ(disconnects, std::vector<std::string>{c.reason});
        EXPECT_EQ(log.Texts(engine::LogLevel::Warning),
                  std::vector<std::string>{"network disconnected: " + std::string(c.reason)});
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "连接超时，服务器没有响应！"));
        EXPECT_EQ(connected, 0);
        client->CloseAll();
    }
}

TEST_F(TcpNetTest, EmptyAddressAsksTheApplicationToQuit) {
    client = TcpNet::NewInstance("", 1, host, nullptr);
    // Checked without pumping, so the request is made inside NewInstance itself.
    EXPECT_TRUE(engine::Application::QuitRequested());
    EXPECT_EQ(client->State(), ConnectionState::Disconnected);
}

TEST_F(TcpNetTest, PlainPayloadsWhenEncryptionIsOff) {
    demo::GameServerOptions plain;
    auto clear = std::make_unique<demo::GameServer>(plain);
    clear->Start();
    client = TcpNet::NewInstance("127.0.0.1", clear->TcpPort(), host, [this] { ++connected; });
    // Must be off before the first reply arrives, because these bodies are not encrypted. Nothing
    // is requested until the connect completes, so this is early enough.
    client->needCode = false;
    auto& echoes = Record(1);
    ASSERT_TRUE(WaitConnected());
    client->SendDataToServer(FrameWriter::EncodeTcpFrame(1, ToBytes("clear text"), nullptr));
    ASSERT_TRUE(PumpUntil([&] { return echoes.size() == 1; }));
    EXPECT_EQ(echoes[0], "clear text");
    // This server is a local and is destroyed before TearDown runs, so the client is closed here
    // first.
    client->CloseAll();
    client.reset();
}

// The relay holds every chunk back for its own random time; the stream must still arrive whole
// and in order, and a server that goes ends the client's connection through the relay.
TEST_F(TcpNetTest, ThroughTheDelayingRelayOrderIsKeptAndTheEndPassesOn) {
    demo::TcpRelayOptions link;
    link.TargetPort = server->TcpPort();
    link.MinDelay = 1ms;
    link.MaxDelay = 15ms;
    demo::TcpRelay relay(link);
    relay.Start();
    Connect(relay.Port());
    auto& echoes = Record(demo::DemoMessage::Echo);
    ASSERT_TRUE(WaitConnected());
    constexpr int Messages = 60;
    for (int i = 0; i < Messages; ++i) {
        // Lengths grow by 97 per message, up to 59 * 97 = 5723 filler characters, so any swap,
        // loss or cut shows in the comparison. Pumping on every seventh message mixes sends queued
        // together with sends spread over time.
        Send(demo::DemoMessage::Echo, "m" + std::to_string(i) + std::string(static_cast<size_t>(i) * 97, 'x'));
        if (i % 7 == 0) PumpFor(2ms);
    }
    ASSERT_TRUE(PumpUntil([&] { return echoes.size() == Messages; }));
    for (int i = 0; i < Messages; ++i)
        EXPECT_EQ(echoes[static_cast<size_t>(i)], "m" + std::to_string(i) + std::string(static_cast<size_t>(i) * 97, 'x'));
    EXPECT_GT(relay.BytesForwarded(), 0u);

    server->Stop();
    ASSERT_TRUE(PumpUntil([&] { return disconnects.size() == 1; }));
    // Both the server and the relay take part in the shutdown, so this leaves time for a second
    // report to show up.
    PumpFor(50ms);
    EXPECT_EQ(disconnects.size(), 1u);
}

}  // namespace
}  // namespace zorvan
