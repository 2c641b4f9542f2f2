#pragma once
// Loopback peers for the socket tests: a scripted TCP server and a KCP echo server over UDP,
// each on an ephemeral port with an io_context thread of its own.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ip/udp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include "engine/net/kcp/Kcp.h"

namespace zorvan::engine::testing {

using namespace std::chrono_literals;

inline bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 3000ms) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Threads of this process: shows that a socket's thread really ended. A joined thread can
// stay listed for a moment, so the count is read until it holds still.
inline size_t ThreadCount() {
    auto count = [] {
        size_t n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
        return n;
    };
    size_t last = count();
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(2ms);
        const size_t now = count();
        if (now == last) return now;
        last = now;
    }
    return last;
}

// Bytes and events gathered on one thread, awaited on another.
class Inbox {
public:
    void Append(const uint8_t* data, size_t size) {
        std::lock_guard<std::mutex> guard(mutex);
        bytes.insert(bytes.end(), data, data + size);
        changed.notify_all();
    }
    void MarkEnded() {
        std::lock_guard<std::mutex> guard(mutex);
        ended = true;
        changed.notify_all();
    }
    bool WaitBytes(size_t count, std::chrono::milliseconds limit = 3000ms) {
        std::unique_lock<std::mutex> guard(mutex);
        return changed.wait_for(guard, limit, [&] { return bytes.size() >= count; });
    }
    bool WaitEnded(std::chrono::milliseconds limit = 3000ms) {
        std::unique_lock<std::mutex> guard(mutex);
        return changed.wait_for(guard, limit, [&] { return ended; });
    }
    std::vector<uint8_t> Bytes() const {
        std::lock_guard<std::mutex> guard(mutex);
        return bytes;
    }

private:
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint8_t> bytes;
    bool ended = false;
};

class TcpTestServer {
public:
    enum class Mode {
        Echo,   // writes back whatever arrives
        Sink,   // keeps what arrives in Received, notes the end of the stream
        Close,  // closes each connection shortly after accepting it
        Reset,  // resets each connection shortly after accepting it
    };

    explicit TcpTestServer(Mode mode) : mode(mode) {
        acceptor.open(asio::ip::tcp::v4());
        acceptor.bind({asio::ip::make_address("127.0.0.1"), 0});
        acceptor.listen();
        Accept();
        thread = std::thread([this] { io.run(); });
    }

    ~TcpTestServer() {
        io.stop();
        thread.join();
    }

    uint16_t Port() const { return acceptor.local_endpoint().port(); }
    Inbox Received;

private:
    struct Connection {
        explicit Connection(asio::io_context& io) : socket(io), delay(io) {}
        asio::ip::tcp::socket socket;
        asio::steady_timer delay;
        std::vector<uint8_t> buffer = std::vector<uint8_t>(64 * 1024);
    };

    void Accept() {
        auto c = std::make_shared<Connection>(io);
        acceptor.async_accept(c->socket, [this, c](const std::error_code& error) {
            if (error) return;
            if (mode == Mode::Close || mode == Mode::Reset) {
                // Ending at once could reach the client before its connect completes.
                c->delay.expires_after(20ms);
                c->delay.async_wait([this, c](const std::error_code&) {
                    std::error_code ignored;
                    if (mode == Mode::Reset) c->socket.set_option(asio::socket_base::linger(true, 0), ignored);
                    c->socket.close(ignored);
                });
            } else {
                Read(c);
            }
            Accept();
        });
    }

    void Read(const std::shared_ptr<Connection>& c) {
        c->socket.async_read_some(asio::buffer(c->buffer), [this, c](const std::error_code& error, size_t n) {
            if (error) {
                Received.MarkEnded();
                return;
            }
            if (mode == Mode::Sink) {
                Received.Append(c->buffer.data(), n);
                return Read(c);
            }
            asio::async_write(c->socket, asio::buffer(c->buffer.data(), n),
                              [this, c](const std::error_code& e, size_t) {
                                  if (!e) Read(c);
                              });
        });
    }

    Mode mode;
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor{io};
    std::thread thread;
};

// A KCP peer over UDP that echoes every message to whoever sent the last datagram, without
// allocating once warm (the benchmarks use it too). Silence() makes it vanish: it drops all
// input and sends nothing.
class KcpEchoServer {
public:
    KcpEchoServer(uint32_t conv, const KcpConfig& config)
        : kcp(conv, config, [this](std::span<const uint8_t> d) {
              if (haveClient) {
                  std::error_code ignored;
                  socket.send_to(asio::buffer(d.data(), d.size()), client, 0, ignored);
              }
          }) {
        socket.open(asio::ip::udp::v4());
        socket.bind({asio::ip::make_address("127.0.0.1"), 0});
        Receive();
        Tick();
        thread = std::thread([this] { io.run(); });
    }

    ~KcpEchoServer() {
        io.stop();
        thread.join();
    }

    uint16_t Port() const { return socket.local_endpoint().port(); }
    void Silence() { silent = true; }
    // Local ports of the clients seen, in order of first datagram.
    std::vector<uint16_t> ClientPorts() const {
        std::lock_guard<std::mutex> guard(mutex);
        return clientPorts;
    }

private:
    uint32_t Now() const {
        return static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - epoch).count());
    }

    void Receive() {
        socket.async_receive_from(asio::buffer(buffer), from, [this](const std::error_code& error, size_t n) {
            if (error) return;
            if (!silent) {
                if (!haveClient || from != client) {
                    std::lock_guard<std::mutex> guard(mutex);
                    clientPorts.push_back(from.port());
                }
                client = from;
                haveClient = true;
                kcp.Update(Now());
                kcp.Input(std::span<const uint8_t>(buffer.data(), n));
                for (int size = kcp.Recv(message); size >= 0; size = kcp.Recv(message))
                    kcp.Send(std::span<const uint8_t>(message.data(), static_cast<size_t>(size)));
            }
            Receive();
        });
    }

    void Tick() {
        if (!silent) kcp.Update(Now());
        timer.expires_after(5ms);
        timer.async_wait([this](const std::error_code& error) {
            if (!error) Tick();
        });
    }

    asio::io_context io;
    asio::ip::udp::socket socket{io};
    asio::steady_timer timer{io};
    std::vector<uint8_t> buffer = std::vector<uint8_t>(65536);
    std::vector<uint8_t> message = std::vector<uint8_t>(256 * 1024);  // above any message size
    asio::ip::udp::endpoint from;
    asio::ip::udp::endpoint client;
    bool haveClient = false;
    std::atomic<bool> silent{false};
    std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();
    mutable std::mutex mutex;
    std::vector<uint16_t> clientPorts;
    Kcp kcp;
    std::thread thread;
};

}  // namespace zorvan::engine::testing
