/*
 * Runs KcpUdpSession over real loopback UDP against a KcpEchoServer, each with a thread of its
 * own, so results are awaited with time limits and not stepped by a simulated clock. A test
 * registers OnDead where it needs it, calls Connect, sends, and reads the echo through
 * WaitReceivable, PeekSize and Receive. Failures are provoked by silencing the server, closing the
 * session or giving it a name that cannot resolve, and are then observed through the handler,
 * DeadReason and the thread count.
 */
#include "engine/net/KcpUdpSession.h"

#include <gtest/gtest.h>

#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/kcp/Kcp.h"
#include "tests/engine/net/LoopbackPeers.h"

namespace zorvan::engine {
namespace {

using namespace std::chrono_literals;
using testing::Eventually;
using testing::KcpEchoServer;
using testing::ThreadCount;
using Bytes = std::vector<uint8_t>;

// Both ends must use the same number, as Kcp rejects a datagram with a foreign conv.
constexpr uint32_t Conv = 0x5EED;

// Tests that wait for a death pass a small deadLink, so the resends run out within their time
// limit.
KcpConfig TestConfig(uint32_t deadLink = 20) {
    KcpConfig c = KcpConfig::Fast();
    c.DeadLink = deadLink;
    return c;
}

// Receives the next message, growing the buffer when it is larger.
Bytes ReceiveOne(KcpUdpSession& session, std::chrono::milliseconds limit = 3000ms) {
    // A timeout yields an empty message, so callers compare the result with something that is not
    // empty.
    if (!session.WaitReceivable(limit)) return {};
    // PeekSize is negative when no message is ready; without the max that value would turn into a
    // huge vector size.
    Bytes message(std::max(session.PeekSize(), 0));
    EXPECT_EQ(session.Receive(message), static_cast<int>(message.size()));
    return message;
}

TEST(KcpUdpSession, EchoesMessagesWholeAndInOrder) {
    KcpEchoServer server(Conv, TestConfig());
    KcpUdpSession session(Conv, TestConfig());
    session.Connect("127.0.0.1", server.Port());
    EXPECT_TRUE(session.IsConnected());
    EXPECT_NE(session.LocalPort(), 0);
    std::mt19937 random(5);
    std::vector<Bytes> sent;
    // Every sixth message may reach 8000 bytes, enough for several fragments; the others stay at
    // or below 600.
    for (int i = 0; i < 60; ++i) {
        // Up to several fragments: one send is one receive.
        Bytes m(1 + random() % (i % 6 == 0 ? 8000 : 600));
        for (auto& b : m) b = static_cast<uint8_t>(random());
        sent.push_back(m);
        session.Send(m);
    }
    for (const Bytes& expected : sent) {
        const Bytes got = ReceiveOne(session);
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
    }
    Bytes none(10);
    // Exactly as many messages came back as were sent; a repeated echo would show up here or in
    // the wait that follows.
    EXPECT_EQ(session.Receive(none), Kcp::NoMessage);
    EXPECT_FALSE(session.WaitReceivable(20ms));
    session.Update();
    EXPECT_TRUE(session.IsConnected());
    EXPECT_EQ(session.DeadReason(), "");
}

TEST(KcpUdpSession, SmallBufferLeavesTheMessageForALargerOne) {
    KcpEchoServer server(Conv, TestConfig());
    KcpUdpSession session(Conv, TestConfig());
    session.Connect("127.0.0.1", server.Port());
    session.Send(Bytes(3000, 9));
    ASSERT_TRUE(session.WaitReceivable(3000ms));
    Bytes small(1200);
    // Even with 1200 bytes of room nothing is handed over in part; the full 3000 bytes stay queued
    // for the next read.
    EXPECT_EQ(session.Receive(small), Kcp::BufferTooSmall);
    EXPECT_EQ(session.PeekSize(), 3000);
    EXPECT_EQ(ReceiveOne(session), Bytes(3000, 9));
}

TEST(KcpUdpSession, PeerThatVanishesIsReportedDeadOnce) {
    KcpEchoServer server(Conv, TestConfig());
    KcpUdpSession session(Conv, TestConfig(5));
    // Atomic because the handler and the test body can run on different threads.
    std::atomic<int> deaths{0};
    std::promise<std::string> reason;
    session.OnDead([&](const std::string& why, bool connecting) {
        EXPECT_FALSE(connecting);
        // A promise can be set only once and throws the second time, so a repeated report is just
        // counted and caught by the final check.
        if (deaths++ == 0) reason.set_value(why);
    });
    session.Connect("127.0.0.1", server.Port());
    session.Send(Bytes{1, 2, 3});
    // The echo proves the session was fully up, which is why the handler expects connecting to be
    // false.
    ASSERT_EQ(ReceiveOne(session), (Bytes{1, 2, 3}));

    server.Silence();
    session.Send(Bytes{4});
    auto future = reason.get_future();
    ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(future.get(), "dead link: no acknowledgement after 5 transmissions");
    EXPECT_FALSE(session.IsConnected());
    EXPECT_EQ(session.DeadReason(), "dead link: no acknowledgement after 5 transmissions");
    EXPECT_FALSE(session.WaitReceivable(10ms));
    try {
        session.Send(Bytes{5});
        FAIL() << "a dead session must refuse to send";
    } catch (const std::runtime_error& e) {
        // Send puts its own prefix before the stored reason, so the caller learns why the session
        // ended without asking for DeadReason.
        EXPECT_EQ(std::string(e.what()), "kcp session is dead: dead link: no acknowledgement after 5 transmissions");
    }
    // Leaves time for a second report to arrive before the count is checked.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(deaths, 1);
}

TEST(KcpUdpSession, CloseEndsItsThreadAndWakesWaiters) {
    KcpEchoServer server(Conv, TestConfig());
    // Taken once the server's thread is running, so the session's thread is the only one added by
    // the next count.
    const size_t before = ThreadCount();
    KcpUdpSession session(Conv, TestConfig());
    session.Connect("127.0.0.1", server.Port());
    EXPECT_EQ(ThreadCount(), before + 1);
    std::atomic<bool> woke{false};
    // Started after the count above, since this thread would otherwise be counted too. It is
    // joined before the last count.
    std::thread waiter([&] {
        session.WaitReceivable(10s);
        woke = true;
    });
    // Gives the waiter time to be blocked inside WaitReceivable when Close is called.
    std::this_thread::sleep_for(20ms);
    session.Close();
    waiter.join();
    EXPECT_TRUE(woke);
    EXPECT_EQ(ThreadCount(), before);
    EXPECT_FALSE(session.IsConnected());
    EXPECT_EQ(session.DeadReason(), "");
    EXPECT_THROW(session.Send(Bytes{1}), std::runtime_error);
    // A second Close on a closed session must simply return.
    session.Close();
}

TEST(KcpUdpSession, CloseFromTheDeadHandlerDoesNotDeadlock) {
    KcpEchoServer server(Conv, TestConfig());
    server.Silence();
    const size_t before = ThreadCount();
    KcpUdpSession session(Conv, TestConfig(3));
    std::promise<void> handled;
    session.OnDead([&](const std::string&, bool) {
        // Close runs inside the handler here, so it cannot wait for the handler's own thread to
        // finish. That thread may outlive the call, which is why the count is polled at the end
        // and not compared once.
        session.Close();
        handled.set_value();
    });
    session.Connect("127.0.0.1", server.Port());
    session.Send(Bytes{1});
    ASSERT_EQ(handled.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(Eventually([&] { return ThreadCount() == before; }));
}

TEST(KcpUdpSession, EachSessionGetsItsOwnLocalPort) {
    KcpEchoServer server(Conv, TestConfig());
    uint16_t first = 0;
    {
        KcpUdpSession session(Conv, TestConfig());
        session.Connect("127.0.0.1", server.Port());
        session.Send(Bytes{1});
        // Waiting for the echo makes sure the server has noted this client's port before the
        // session goes away.
        ASSERT_EQ(ReceiveOne(session), Bytes{1});
        first = session.LocalPort();
    }
    KcpUdpSession again(Conv, TestConfig());
    again.Connect("localhost", server.Port());
    again.Send(Bytes{2});
    EXPECT_NE(again.LocalPort(), first);
    // The server keeps one Kcp for all clients and already took sn 0 from the first session, so
    // this session's sn 0 is old to it and is not echoed. The port list is therefore what shows
    // the datagram arrived.
    ASSERT_TRUE(Eventually([&] { return server.ClientPorts().size() == 2; }));
    EXPECT_EQ(server.ClientPorts(), (std::vector<uint16_t>{first, again.LocalPort()}));
}

// A name is looked up on the session's thread: Connect returns at once, and a name that does
// not resolve ends the session through its handler. An empty label is refused by the
// resolver itself, so no query leaves the machine.
TEST(KcpUdpSession, NamesResolveOffTheCallersThread) {
    KcpUdpSession unresolved(Conv, TestConfig());
    std::promise<std::pair<std::string, bool>> died;
    unresolved.OnDead([&](const std::string& reason, bool connecting) { died.set_value({reason, connecting}); });
    ASSERT_NO_THROW(unresolved.Connect("no..such.host", 4000));
    unresolved.Send(Bytes{1});  // waits in the protocol meanwhile
    auto verdict = died.get_future();
    ASSERT_EQ(verdict.wait_for(5s), std::future_status::ready);
    // The flag is true because the session died before it had an address to send to, and the
    // reason names both host and port.
    EXPECT_EQ(verdict.get(), std::make_pair(std::string("host not found: no..such.host:4000"), true));
    EXPECT_FALSE(unresolved.IsConnected());
    EXPECT_EQ(unresolved.DeadReason(), "host not found: no..such.host:4000");
    // Without a resolved address the session never gets a local port.
    EXPECT_EQ(unresolved.LocalPort(), 0);
}

TEST(KcpUdpSession, BadArgumentsAreRefused) {
    KcpUdpSession session(Conv, TestConfig());
    EXPECT_THROW(session.Send(Bytes{1}), std::runtime_error) << "not connected yet";
    EXPECT_THROW(session.Connect("127.0.0.1", 0), std::invalid_argument);
    // 65536 cut to 16 bits would be 0, so the range has to be checked on the wider value.
    EXPECT_THROW(session.Connect("127.0.0.1", 65536), std::invalid_argument);
    EXPECT_THROW(session.Connect("", 4000), std::invalid_argument);

    KcpEchoServer server(Conv, TestConfig());
    KcpUdpSession connected(Conv, TestConfig());
    connected.Connect("127.0.0.1", server.Port());
    EXPECT_THROW(connected.Connect("127.0.0.1", server.Port()), std::logic_error);
    EXPECT_THROW(connected.Send(Bytes(connected.MaxMessageSize() + 1)), std::length_error);
    // Neither the second Connect nor the oversized message may harm the running session.
    EXPECT_TRUE(connected.IsConnected());
    // The lambda is called on the spot to build the config within the expression. The bad Mtu must
    // already be refused by the constructor, before any Connect.
    EXPECT_THROW(KcpUdpSession(Conv, [] {
                     KcpConfig c;
                     c.Mtu = 10;
                     return c;
                 }()),
                 std::invalid_argument);
}

}  // namespace
}  // namespace zorvan::engine
