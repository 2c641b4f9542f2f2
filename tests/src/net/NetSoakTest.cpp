// Soak of both clients against the demo game server: many connect, echo, close cycles on one
// client, the way game logic reconnects. Whatever a cycle opens it must give back: file
// descriptors, threads and heap end where they started.
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtime's count of live heap bytes (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "engine/core/Log.h"
#include "src/net/FrameWriter.h"
#include "src/net/TcpNet.h"
#include "src/net/UDPNet.h"
#include "tests/src/net/FrameTestSupport.h"
#include "tests/src/net/NetFixture.h"

namespace zorvan {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A short form by default, so the suite stays quick (a thread start costs ThreadSanitizer
// some tens of milliseconds); ZORVAN_SOAK_CYCLES sets the count (the soak label runs 1000).
int Cycles() {
#if defined(__SANITIZE_THREAD__)
    constexpr int ShortForm = 40;
#else
    constexpr int ShortForm = 100;
#endif
    const char* text = std::getenv("ZORVAN_SOAK_CYCLES");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : ShortForm;
}
constexpr int WarmUpCycles = 20;
// Allowed heap growth over the cycles: above what pools and allocator bookkeeping drift by
// (a few KiB); a receive buffer, a session or a thread kept per cycle is far above it.
constexpr size_t HeapSlack = size_t{256} << 10;

size_t Entries(const char* dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

// Bytes the program holds on the heap: the sanitizers keep freed blocks in quarantine, so
// ask their allocator; otherwise malloc's own count, mapped chunks included.
size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

size_t ResidentBytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

struct Usage {
    size_t fds = 0;
    size_t threads = 0;
    size_t heap = 0;
    size_t rss = 0;

    static Usage Now() {
        return {Entries("/proc/self/fd") - 1,  // the directory listing's own descriptor
                Entries("/proc/self/task"), HeapInUse(), ResidentBytes()};
    }
};

class NetSoak : public test::NetFixture {
protected:
    void SetUp() override {
        NetFixture::SetUp();
        // Thousands of log lines would be growth of the test's own making.
        engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
    }

    // Frames, without moving the clock, until pred holds; false after the real-time limit.
    template <typename F>
    bool Spin(F&& pred, std::chrono::milliseconds limit = 5000ms) {
        const auto end = Clock::now() + limit;
        while (!pred()) {
            if (Clock::now() > end) return false;
            Step(1, 0);
            std::this_thread::yield();
        }
        return true;
    }

    // Cycles of connect (the first by NewInstance, then by Reconnect, as game logic does), one
    // echo and CloseAll. Reports the usage at the start (after a warm-up) and at the end, each
    // time once the server holds no connection of the client (its state shares this process).
    template <typename Client, typename RegisterEcho>
    void Soak(const char* name, int port, const Bytes& frame, RegisterEcho registerEcho,
              const std::function<bool()>& serverIdle) {
        int connected = 0;
        int echoes = 0;
        bool failed = false;
        std::shared_ptr<Client> client;
        auto cycle = [&] {
            if (!client) {
                client = Client::NewInstance("127.0.0.1", port, host, [&] { ++connected; });
                registerEcho(*client, [&](const Bytes& data) { echoes += data == payload; });
                client->OnDisconnected([&] { failed = true; });
            } else {
                client->Reconnect([&] { ++connected; });
            }
            const int before = echoes;
            if (!Spin([&] { return connected > 0 || failed; }) || failed) return false;
            connected = 0;
            client->SendDataToServer(frame);
            if (!Spin([&] { return echoes > before || failed; }) || failed) return false;
            client->CloseAll();
            return true;
        };
        for (int i = 0; i < WarmUpCycles; ++i) ASSERT_TRUE(cycle()) << name << " warm-up cycle " << i;
        ASSERT_TRUE(Spin(serverIdle));
        Step(2, 0);  // deferred destroys of the warm-up
        const Usage start = Usage::Now();
        const int cycles = Cycles();
        const auto began = Clock::now();
        for (int i = 0; i < cycles; ++i) ASSERT_TRUE(cycle()) << name << " cycle " << i;
        const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
        EXPECT_TRUE(Spin(serverIdle)) << name;
        Step(2, 0);
        // Threads of the last close may still be on their way out.
        Usage end = Usage::Now();
        // So may the buffers they free on the way: a loaded machine schedules them late.
        for (int i = 0; i < 400 && (end.threads > start.threads || end.fds > start.fds ||
                                    end.heap > start.heap + HeapSlack);
             ++i) {
            std::this_thread::sleep_for(5ms);
            end = Usage::Now();
        }
        std::printf("%s: %d cycles in %.2f s; fds %zu -> %zu, threads %zu -> %zu, heap %zu -> %zu bytes, "
                    "rss %zu -> %zu KiB\n",
                    name, cycles, seconds, start.fds, end.fds, start.threads, end.threads, start.heap, end.heap,
                    start.rss >> 10, end.rss >> 10);
        EXPECT_LT(seconds, 60.0) << name;
        EXPECT_LE(end.fds, start.fds) << name;
        EXPECT_LE(end.threads, start.threads) << name;
        EXPECT_LE(end.heap, start.heap + HeapSlack) << name;
    }

    const Bytes payload = test::ToBytes("soak");
};

TEST_F(NetSoak, TcpConnectSendCloseCyclesLeaveNothingBehind) {
    Soak<TcpNet>(
        "tcp", server->TcpPort(), FrameWriter::EncodeTcpFrame(demo::DemoMessage::Echo, payload, &test::TestKeys()),
        [](TcpNet& c, TcpNet::Handler h) { c.RegistFunc(demo::DemoMessage::Echo, std::move(h)); },
        [&] { return server->Stats().TcpConnections == 0; });
}

TEST_F(NetSoak, KcpConnectSendCloseCyclesLeaveNothingBehind) {
    Soak<UDPNet>(
        "kcp", server->UdpPort(), FrameWriter::EncodeKcpFrame(demo::DemoMessage::Echo, payload, &test::TestKeys()),
        [](UDPNet& c, UDPNet::Handler h) { c.RegisterFunc(demo::DemoMessage::Echo, std::move(h)); },
        [&] { return server->Stats().KcpSessions == 0; });  // every close frame arrived
}

}  // namespace
}  // namespace zorvan
