/*
 * Checks that a socket's thread answers and shuts down the same way under different idle spins,
 * and that a negative spin is refused. The spin is set through static calls, not per socket, so
 * the fixture sets it before the test body creates its socket and restores the default afterwards.
 * The refusal test depends on that, as it expects the default to be in force.
 */
#include "engine/net/SocketThreads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/net/TcpSocket.h"
#include "tests/engine/net/LoopbackPeers.h"

namespace zorvan::engine {
namespace {

using namespace std::chrono_literals;
using testing::TcpTestServer;
using testing::ThreadCount;
using Bytes = std::vector<uint8_t>;

class IdleSpin : public ::testing::TestWithParam<std::chrono::microseconds> {
protected:
    void SetUp() override { SocketThreads::SetIdleSpin(GetParam()); }
    void TearDown() override { SocketThreads::SetIdleSpin(SocketThreads::DefaultIdleSpin); }
};

// Replies come back whether the socket thread sleeps at once or polls, and Close ends the
// thread at once even in the middle of a long poll.
TEST_P(IdleSpin, RepliesArriveAndCloseEndsTheThreadPromptly) {
    TcpTestServer server(TcpTestServer::Mode::Echo);
    // Counted once the server exists, so the later difference of one comes from the socket alone.
    const size_t before = ThreadCount();
    TcpSocket socket;
    std::promise<std::string> connected;
    socket.Connect("127.0.0.1", server.Port(), 2000ms, [&](const std::string& e, bool) { connected.set_value(e); });
    ASSERT_EQ(connected.get_future().get(), "");
    EXPECT_EQ(ThreadCount(), before + 1);
    Bytes buffer(64);
    for (uint8_t round = 0; round < 20; ++round) {
        socket.Write(Bytes(8, round));
        std::promise<size_t> got;
        socket.Read(buffer, [&](const std::string& e, size_t n) { got.set_value(e.empty() ? n : 0); });
        auto future = got.get_future();
        ASSERT_EQ(future.wait_for(5s), std::future_status::ready) << "round " << int(round);
        ASSERT_GT(future.get(), 0u);
        EXPECT_EQ(buffer[0], round);
    }
    const auto start = std::chrono::steady_clock::now();
    socket.Close();
    // With the 30s spin, a Close that waited for the poll to run out would go far past this bound.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(ThreadCount(), before);
}

// The count is in microseconds, so 30s is named 30000000us.
INSTANTIATE_TEST_SUITE_P(Waits, IdleSpin, ::testing::Values(0us, 100us, 30s),
                         [](const auto& info) { return std::to_string(info.param.count()) + "us"; });

TEST(SocketThreads, NegativeSpinIsRefused) {
    EXPECT_THROW(SocketThreads::SetIdleSpin(-1us), std::invalid_argument);
    EXPECT_EQ(SocketThreads::IdleSpin(), SocketThreads::DefaultIdleSpin);
}

}  // namespace
}  // namespace zorvan::engine
