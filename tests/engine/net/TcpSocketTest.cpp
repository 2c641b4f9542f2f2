/*
 * Drives a TcpSocket against loopback peers from connect through reads and writes to close,
 * including failures and misuse. Handlers run on the socket's own thread, so they pass results to
 * the test thread through promises, atomics or an Inbox, and the test waits there with a time
 * limit. One helper turns the asynchronous connect into a blocking call, another keeps a read
 * going until the stream ends. The server's mode decides whether the peer echoes, swallows, closes
 * or resets, and thread counts show when a socket's thread has gone.
 */
#include "engine/net/TcpSocket.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/net/CaseName.h"
#include "tests/engine/net/LoopbackPeers.h"

namespace zorvan::engine {
namespace {

using namespace std::chrono_literals;
using testing::Eventually;
using testing::Inbox;
using testing::TcpTestServer;
using testing::ThreadCount;
using Bytes = std::vector<uint8_t>;

// Connects and returns the connect handler's error text; `setUp` gets its flag.
std::string ConnectAndWait(TcpSocket& socket, const std::string& host, int port,
                           std::chrono::milliseconds timeout = 2000ms, bool* setUp = nullptr) {
    std::promise<std::pair<std::string, bool>> result;
    socket.Connect(host, port, timeout,
                   [&](const std::string& error, bool beforeConnect) { result.set_value({error, beforeConnect}); });
    auto future = result.get_future();
    // This limit lies above the default 2000ms connect timeout, so a timeout reported by the
    // socket itself gets here first.
    if (future.wait_for(5s) != std::future_status::ready) return "no connect callback";
    const auto [error, beforeConnect] = future.get();
    if (setUp) *setUp = beforeConnect;
    return error;
}

// Keeps a read running, collecting everything into `inbox` until the stream ends or fails.
void ReadAll(TcpSocket& socket, Bytes& buffer, Inbox& inbox, std::string& error) {
    // The next read is started from inside the handler of the last one, so one read is outstanding
    // at a time; a second one beside it would throw, as MisuseIsRefused shows.
    socket.Read(buffer, [&](const std::string& e, size_t n) {
        if (!e.empty() || n == 0) {
            // The text is stored before MarkEnded, so a test thread woken by WaitEnded finds it in
            // place. It stays empty when the peer closed in good order, which shows as zero bytes
            // without an error.
            error = e;
            inbox.MarkEnded();
            return;
        }
        inbox.Append(buffer.data(), n);
        ReadAll(socket, buffer, inbox, error);
    });
}

uint16_t ClosedPort() {
    asio::io_context io;
    // Port 0 lets the system pick a free port. Once it is released nothing listens there, so a
    // connect is refused unless another process takes the port first.
    asio::ip::tcp::acceptor probe(io, {asio::ip::make_address("127.0.0.1"), 0});
    return probe.local_endpoint().port();  // closed again when `probe` goes
}

TEST(TcpSocket, EchoesWritesQueuedBeforeAndAfterTheConnect) {
    TcpTestServer server(TcpTestServer::Mode::Echo);
    TcpSocket socket;
    Bytes sent;
    std::promise<std::string> connected;
    socket.Connect("127.0.0.1", server.Port(), 2000ms, [&](const std::string& e, bool) {
        EXPECT_EQ(socket.SetNoDelay(true), "");
        connected.set_value(e);
    });
    // These writes may run before the connect completes and then have to wait in the queue. Frame
    // i is 100 + i bytes of value i, 6225 bytes in all, so a lost, swapped or shortened frame
    // shows in the comparison.
    for (uint8_t i = 0; i < 50; ++i) {
        Bytes frame(100 + i, i);
        sent.insert(sent.end(), frame.begin(), frame.end());
        socket.Write(std::move(frame));
    }
    ASSERT_EQ(connected.get_future().get(), "");
    EXPECT_TRUE(socket.IsConnected());
    Bytes big(300000);
    // Modulo 256 this runs 0, 7, 14 up to 252, then 3, and passes through all 256 byte values
    // before it repeats, so a misplaced piece stands out.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    sent.insert(sent.end(), big.begin(), big.end());
    socket.Write(big);

    Bytes buffer(4096);
    Inbox echoed;
    std::string error;
    ReadAll(socket, buffer, echoed, error);
    ASSERT_TRUE(echoed.WaitBytes(sent.size()));
    EXPECT_TRUE(echoed.Bytes() == sent);
}

TEST(TcpSocket, ConnectFailuresHaveClearTexts) {
    // A listener whose accept queue is full leaves new connects hanging.
    asio::io_context io;
    asio::ip::tcp::acceptor full(io, {asio::ip::make_address("127.0.0.1"), 0});
    // The constructor already listens with a long queue; listening again with 0 cuts it to the
    // shortest the system grants, so a few connects fill it.
    full.listen(0);
    std::vector<asio::ip::tcp::socket> fillers;
    for (int i = 0; i < 4; ++i) {
        fillers.emplace_back(io);
        // Starting an asynchronous connect sends the SYN; `io` never runs, nothing completes.
        fillers.back().async_connect(full.local_endpoint(), [](const std::error_code&) {});
    }
    // Gives the kernel time to put the connects into the queue before the timeout case relies on
    // it being full.
    std::this_thread::sleep_for(100ms);
    const uint16_t closed = ClosedPort();
    const int fullPort = full.local_endpoint().port();

    struct Case {
        std::string host;
        // Wider than a real port on purpose: 70000 squeezed into 16 bits would become 4464 and
        // pass as valid.
        int port;
        std::chrono::milliseconds timeout;
        std::string expected;
        bool setUp;  // failed before any connect began
    };
    // An empty label is refused by the resolver itself: no query leaves the machine.
    const std::vector<Case> cases = {
        {"127.0.0.1", closed, 2000ms, "connection refused: 127.0.0.1:" + std::to_string(closed), false},
        {"no..such.host", 80, 2000ms, "host not found: no..such.host:80", true},
        {"127.0.0.1", fullPort, 300ms, "connect timed out: 127.0.0.1:" + std::to_string(fullPort), false},
        {"127.0.0.1", 0, 2000ms, "port out of range: 127.0.0.1:0", true},
        {"127.0.0.1", 70000, 2000ms, "port out of range: 127.0.0.1:70000", true},
        {"", 80, 2000ms, "empty host: :80", true},
        {"127.0.0.1", closed, 0ms, "connect timeout must be positive: 127.0.0.1:" + std::to_string(closed), true},
    };
    for (const Case& c : cases) {
        TcpSocket socket;
        // Starts as the opposite of the expected flag, so if no handler runs and the flag stays
        // unwritten, the check below fails.
        bool setUp = !c.setUp;
        EXPECT_EQ(ConnectAndWait(socket, c.host, c.port, c.timeout, &setUp), c.expected);
        EXPECT_EQ(setUp, c.setUp) << c.expected;
        EXPECT_FALSE(socket.IsConnected());
    }
}

TEST(TcpSocket, NamesResolve) {
    TcpTestServer server(TcpTestServer::Mode::Echo);
    TcpSocket socket;
    EXPECT_EQ(ConnectAndWait(socket, "localhost", server.Port()), "");
}

struct PeerEndCase {
    const char* name;
    TcpTestServer::Mode mode;
    // The error text of the last read; empty for an orderly close, where the read ends with zero
    // bytes instead.
    std::string expected;
};

class TcpPeerEnd : public ::testing::TestWithParam<PeerEndCase> {};

TEST_P(TcpPeerEnd, ReadReportsHowTheStreamEnded) {
    TcpTestServer server(GetParam().mode);
    TcpSocket socket;
    ASSERT_EQ(ConnectAndWait(socket, "127.0.0.1", server.Port()), "");
    Bytes buffer(1024);
    Inbox inbox;
    std::string error;
    ReadAll(socket, buffer, inbox, error);
    ASSERT_TRUE(inbox.WaitEnded());
    EXPECT_EQ(error, GetParam().expected);
    EXPECT_TRUE(inbox.Bytes().empty());
    // Both endings clear the connected state without a Close from this side.
    EXPECT_FALSE(socket.IsConnected());
}

INSTANTIATE_TEST_SUITE_P(Modes, TcpPeerEnd,
                         ::testing::Values(PeerEndCase{"Close", TcpTestServer::Mode::Close, ""},
                                           PeerEndCase{"Reset", TcpTestServer::Mode::Reset, "connection reset by peer"}),
                         testing::CaseName());

TEST(TcpSocket, WriteFailureIsReportedOnceAndLaterWritesAreDropped) {
    TcpTestServer server(TcpTestServer::Mode::Reset);
    TcpSocket socket;
    std::atomic<int> failures{0};
    std::string text;
    socket.OnWriteError([&](const std::string& e) {
        // Stored before the atomic counter goes up, so the test thread can read the text without a
        // lock once it sees a failure counted.
        text = e;
        ++failures;
    });
    ASSERT_EQ(ConnectAndWait(socket, "127.0.0.1", server.Port()), "");
    // The first writes may still be accepted before the reset is noticed, so the test goes on
    // writing until a failure surfaces.
    ASSERT_TRUE(Eventually([&] {
        socket.Write(Bytes(1000, 1));
        return failures > 0;
    }));
    // Had these been sent or reported, the counter would rise above 1 within the pause that
    // follows.
    for (int i = 0; i < 20; ++i) socket.Write(Bytes(1000, 2));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(text, "connection reset by peer");
    EXPECT_FALSE(socket.IsConnected());
}

TEST(TcpSocket, CloseSendsTheFarewellAfterQueuedBytesAndEndsItsThread) {
    TcpTestServer server(TcpTestServer::Mode::Sink);
    const size_t before = ThreadCount();
    {
        TcpSocket socket;
        ASSERT_EQ(ConnectAndWait(socket, "127.0.0.1", server.Port()), "");
        EXPECT_EQ(ThreadCount(), before + 1);
        socket.Write(Bytes(200000, 0x11));
        ASSERT_TRUE(server.Received.WaitBytes(1));  // the write is under way
        const Bytes farewell{4, 0, 0, 0, 0, 0, 0, 0};
        socket.Close(farewell, 2000ms);
        // Checked without waiting: a Close called from another thread returns with the socket's
        // thread already ended.
        EXPECT_EQ(ThreadCount(), before);
        EXPECT_FALSE(socket.IsConnected());
        socket.Write(Bytes(10, 1));  // dropped, no crash
        socket.Close();              // idempotent
    }
    ASSERT_TRUE(server.Received.WaitEnded());
    const Bytes got = server.Received.Bytes();
    // 200000 queued bytes plus the 8 of the farewell; the 10 bytes written after Close must not
    // show up.
    ASSERT_EQ(got.size(), 200008u);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 200000), Bytes(200000, 0x11));
    EXPECT_EQ(Bytes(got.end() - 8, got.end()), (Bytes{4, 0, 0, 0, 0, 0, 0, 0}));
}

// A buffer larger than the kernel takes at once leaves partly from the writer's thread; the
// rest must still go whole, before later writes and before a farewell, also when the close
// comes from the socket's own thread before the rest was handed on.
TEST(TcpSocket, BufferPartlySentAtOnceStaysWholeAndInOrder) {
    // 8388608 bytes, far more than a socket's send buffer normally takes in one call.
    constexpr size_t Big = 8u << 20;
    const Bytes farewell{4, 0, 0, 0, 0, 0, 0, 0};
    for (const bool closeAtOnce : {false, true}) {
        SCOPED_TRACE(closeAtOnce ? "closed from the connect handler" : "written out");
        TcpTestServer server(TcpTestServer::Mode::Sink);
        {
            TcpSocket socket;
            std::promise<void> connected;
            socket.Connect("127.0.0.1", server.Port(), 2000ms, [&](const std::string& e, bool) {
                EXPECT_EQ(e, "");
                socket.Write(Bytes(Big, 0x22));
                socket.Write(Bytes(10, 0x33));
                // Here Close runs on the socket's own thread, with most of the big buffer probably
                // still unsent, so the remainder, and then the farewell, must go out within the 5s
                // given.
                if (closeAtOnce) socket.Close(farewell, 5000ms);
                connected.set_value();
            });
            ASSERT_EQ(connected.get_future().wait_for(5s), std::future_status::ready);
            if (!closeAtOnce) {
                // Waiting for all 8388618 bytes leaves nothing queued when Close is called, so in
                // this round the middle part must be exactly the small write.
                ASSERT_TRUE(server.Received.WaitBytes(Big + 10, 10s));
                socket.Close(farewell, 5000ms);
            }
        }
        ASSERT_TRUE(server.Received.WaitEnded(10s));
        const Bytes got = server.Received.Bytes();
        // The least that may arrive is the big buffer and the farewell, 8388616 bytes. Stopping
        // here on less also keeps the iterator arithmetic below within the data.
        ASSERT_GE(got.size(), Big + farewell.size());
        EXPECT_EQ(Bytes(got.begin(), got.begin() + Big), Bytes(Big, 0x22));
        EXPECT_EQ(Bytes(got.end() - 8, got.end()), farewell);
        // The small write may be dropped by the close, never cut.
        const Bytes middle(got.begin() + Big, got.end() - 8);
        if (!closeAtOnce || !middle.empty()) {
            EXPECT_EQ(middle, Bytes(10, 0x33));
        }
    }
}

TEST(TcpSocket, NoHandlerRunsAfterClose) {
    TcpTestServer server(TcpTestServer::Mode::Sink);
    std::atomic<int> calls{0};
    {
        TcpSocket socket;
        ASSERT_EQ(ConnectAndWait(socket, "127.0.0.1", server.Port()), "");
        Bytes buffer(100);
        // Still pending when the socket closes: Close drops it without calling the handler, not
        // even with an error.
        socket.Read(buffer, [&](const std::string&, size_t) { ++calls; });
        socket.OnWriteError([&](const std::string&) { ++calls; });
        socket.Close();
    }
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(calls, 0);
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Closed right after the connect starts: on loopback the connect may win the race and
        // its handler run before Close returns, but never once Close has returned.
        std::atomic<int> connects{0};
        int atClose = 0;
        {
            TcpSocket socket;
            socket.Connect("127.0.0.1", server.Port(), 2000ms, [&](const std::string&, bool) { ++connects; });
            socket.Close();
            // Either 0 or 1 is fine here; what counts is that the number no longer changes during
            // the next 5ms.
            atClose = connects;
        }
        std::this_thread::sleep_for(5ms);
        EXPECT_EQ(connects, atClose);
    }
}

TEST(TcpSocket, MayBeClosedAndDestroyedFromItsOwnHandler) {
    TcpTestServer server(TcpTestServer::Mode::Echo);
    const size_t before = ThreadCount();
    std::promise<void> done;
    auto socket = std::make_shared<TcpSocket>();
    socket->Connect("127.0.0.1", server.Port(), 2000ms, [&](const std::string& e, bool) {
        EXPECT_EQ(e, "");
        socket->Close();
        // This destroys the socket while its handler is still running. The handler's captures must
        // outlive that, since the next line still reaches the promise through them.
        socket.reset();  // the last owner goes on the socket's own thread
        done.set_value();
    });
    ASSERT_EQ(done.get_future().wait_for(3s), std::future_status::ready);
    // A thread cannot join itself, so it ends some time after the handler returns and the count
    // has to be polled.
    EXPECT_TRUE(Eventually([&] { return ThreadCount() == before; }));
}

TEST(TcpSocket, ConcurrentWritersKeepEachWritersOrder) {
    TcpTestServer server(TcpTestServer::Mode::Sink);
    TcpSocket socket;
    ASSERT_EQ(ConnectAndWait(socket, "127.0.0.1", server.Port()), "");
    constexpr int Writers = 4;
    constexpr uint32_t PerWriter = 500;
    std::vector<std::thread> writers;
    for (int w = 0; w < Writers; ++w)
        writers.emplace_back([&socket, w] {
            for (uint32_t i = 0; i < PerWriter; ++i) {
                // Byte 0 names the writer, bytes 1 to 3 stay zero and bytes 4 to 7 hold the
                // sequence number in host byte order, which is enough as both ends are in this
                // process.
                Bytes record(8);
                record[0] = static_cast<uint8_t>(w);
                std::memcpy(record.data() + 4, &i, 4);
                socket.Write(std::move(record));
            }
        });
    for (auto& t : writers) t.join();
    ASSERT_TRUE(server.Received.WaitBytes(Writers * PerWriter * 8));
    const Bytes got = server.Received.Bytes();
    std::vector<uint32_t> next(Writers, 0);
    // Stepping by 8 works because records arrive whole. If two writes were mixed, the writer byte
    // or the number would be off and a check below would fail.
    for (size_t at = 0; at + 8 <= got.size(); at += 8) {
        uint32_t seq;
        std::memcpy(&seq, got.data() + at + 4, 4);
        ASSERT_LT(got[at], Writers);
        // Writers may interleave freely, but each has its own counter. With next[2] at 7, a record
        // from writer 2 must carry 7 and moves the counter to 8; a gap, a repeat or a swap fails.
        ASSERT_EQ(seq, next[got[at]]++) << "writer " << int(got[at]);
    }
    // The loop proves order but not completeness; this shows that all 500 records of every writer
    // came.
    EXPECT_EQ(next, std::vector<uint32_t>(Writers, PerWriter));
}

TEST(TcpSocket, MisuseIsRefused) {
    TcpTestServer server(TcpTestServer::Mode::Sink);
    TcpSocket socket;
    Bytes buffer(10);
    EXPECT_THROW(socket.Read(buffer, [](const std::string&, size_t) {}), std::logic_error);
    ASSERT_EQ(ConnectAndWait(socket, "127.0.0.1", server.Port()), "");
    EXPECT_THROW(socket.Connect("127.0.0.1", server.Port(), 100ms, [](const std::string&, bool) {}), std::logic_error);
    // Refused from the test thread on an open connection, while the echo test makes the same call
    // inside the connect handler and succeeds.
    EXPECT_THROW(socket.SetNoDelay(true), std::logic_error);
    // With no room to read into, a count of zero could not be told from the end of the stream.
    EXPECT_THROW(socket.Read({}, [](const std::string&, size_t) {}), std::invalid_argument);
    // The sink is expected to send nothing, so this read stays pending and the next one collides
    // with it.
    socket.Read(buffer, [](const std::string&, size_t) {});
    EXPECT_THROW(socket.Read(buffer, [](const std::string&, size_t) {}), std::logic_error);
}

}  // namespace
}  // namespace zorvan::engine
