/*
 * Relays datagrams between one listening socket and a separate upstream socket per client.
 * ReceiveFromClients finds or makes the sender's Upstream and hands the datagram to Forward;
 * ReceiveFromServer hands the answers to Forward with the listener as the sending socket. Forward
 * draws the loss first, then the delay, and sends at once or from a timer. Sockets, map and random
 * generator stay on the I/O thread once Start has launched it, while the loss, the counters and
 * the port are atomics for use from other threads.
 */
#include "demo/server/UdpRelay.h"

#include <asio.hpp>

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "demo/server/RelayDelay.h"

namespace zorvan::demo {

namespace {
using asio::ip::udp;
}

struct UdpRelay::Impl {
    struct Upstream {
        explicit Upstream(asio::io_context& io) : socket(io) {}
        udp::socket socket;
        udp::endpoint client;
        std::array<uint8_t, 65536> buffer{};
    };

    explicit Impl(UdpRelayOptions o) : options(std::move(o)), random(options.Seed) {}

    UdpRelayOptions options;
    asio::io_context io;
    udp::socket listener{io};
    udp::endpoint target;
    std::array<uint8_t, 65536> buffer{};
    udp::endpoint from;
    std::map<udp::endpoint, std::shared_ptr<Upstream>> upstreams;  // by client endpoint
    std::mt19937 random;
    std::atomic<double> loss{0};
    std::atomic<uint64_t> forwarded{0};
    std::atomic<uint64_t> dropped{0};
    std::atomic<uint16_t> port{0};
    std::thread thread;

    // The draw lies in [0, 1), so a loss of 1 drops everything and 0.2 drops about one datagram in
    // five. At 0 or below nothing is drawn, which leaves the generator's sequence to the delays.
    bool Drop() {
        const double chance = loss.load();
        if (chance <= 0) return false;
        return std::uniform_real_distribution<double>(0, 1)(random) < chance;
    }

    // Sends through `socket` to `to` after the datagram's delay, unless it is lost.
    void Forward(udp::socket& socket, const udp::endpoint& to, const uint8_t* data, size_t n) {
        if (Drop()) {
            dropped.fetch_add(1);
            return;
        }
        forwarded.fetch_add(1);
        // The receive buffer is reused by the next receive, so a delayed datagram needs its own
        // copy.
        auto bytes = std::make_shared<std::vector<uint8_t>>(data, data + n);
        const auto delay = PickDelay(options.MinDelay, options.MaxDelay, random);
        if (delay.count() == 0) {
            asio::error_code ignored;
            socket.send_to(asio::buffer(*bytes), to, 0, ignored);
            return;
        }
        // Each delayed datagram has its own timer, kept alive by its handler, which is what allows
        // reordering: one arriving at 0 ms with a 30 ms wait leaves after one arriving at 10 ms
        // with a 5 ms wait.
        auto timer = std::make_shared<asio::steady_timer>(io, delay);
        // `socket` is held by reference only. Upstreams are removed in CloseAll alone, and Stop
        // calls io.stop() in the same handler, so no timer handler runs after that.
        timer->async_wait([&socket, to, bytes, timer](const asio::error_code& ec) {
            if (ec) return;
            asio::error_code ignored;
            socket.send_to(asio::buffer(*bytes), to, 0, ignored);
        });
    }

    void ReceiveFromClients() {
        listener.async_receive_from(asio::buffer(buffer), from, [this](const asio::error_code& ec, size_t n) {
            // Closing the socket ends the loop; with the socket still open, an error skips one
            // datagram and receiving goes on.
            if (!listener.is_open()) return;
            if (!ec) {
                auto& up = upstreams[from];
                if (!up) {
                    up = std::make_shared<Upstream>(io);
                    up->client = from;
                    up->socket.open(udp::v4());
                    up->socket.bind(udp::endpoint(target.address(), 0));
                    ReceiveFromServer(up);
                }
                Forward(up->socket, target, buffer.data(), n);
            }
            ReceiveFromClients();
        });
    }

    void ReceiveFromServer(const std::shared_ptr<Upstream>& up) {
        // The captured `up` keeps the socket and its buffer alive after CloseAll has cleared the
        // map.
        up->socket.async_receive(asio::buffer(up->buffer), [this, up](const asio::error_code& ec, size_t n) {
            if (!up->socket.is_open()) return;
            if (!ec) Forward(listener, up->client, up->buffer.data(), n);
            ReceiveFromServer(up);
        });
    }

    void CloseAll() {
        asio::error_code ignored;
        listener.close(ignored);
        for (auto& [client, up] : upstreams) up->socket.close(ignored);
        upstreams.clear();
    }
};

UdpRelay::UdpRelay(UdpRelayOptions options) : impl(std::make_shared<Impl>(std::move(options))) {
    impl->loss.store(impl->options.Loss);
}

UdpRelay::~UdpRelay() { Stop(); }

void UdpRelay::Start() {
    if (impl->thread.joinable()) throw std::logic_error("the relay is already running");
    const asio::ip::address address = asio::ip::make_address(impl->options.Host);
    impl->target = udp::endpoint(address, impl->options.TargetPort);
    impl->listener.open(udp::v4());
    impl->listener.bind(udp::endpoint(address, 0));
    impl->port.store(impl->listener.local_endpoint().port());
    impl->ReceiveFromClients();
    impl->thread = std::thread([impl = impl.get()] { impl->io.run(); });
}

void UdpRelay::Stop() {
    if (!impl->thread.joinable()) return;
    // Closing is posted because the I/O thread owns the sockets and the map.
    asio::post(impl->io, [impl = impl.get()] {
        impl->CloseAll();
        impl->io.stop();
    });
    impl->thread.join();
}

uint16_t UdpRelay::Port() const { return impl->port.load(); }
void UdpRelay::SetLoss(double loss) { impl->loss.store(loss); }
uint64_t UdpRelay::Forwarded() const { return impl->forwarded.load(); }
uint64_t UdpRelay::Dropped() const { return impl->dropped.load(); }

}  // namespace zorvan::demo
