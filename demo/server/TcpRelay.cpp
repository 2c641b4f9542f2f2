/*
 * Pairs each accepted client with its own upstream connection and passes bytes both ways through
 * queues of timed chunks. In each direction Read stamps a chunk with a due time and queues it,
 * Next waits for the front one, and Send writes it and returns to Next, while Read goes on reading
 * ahead. Once Start has launched the I/O thread, links, queues and the random generator are used
 * on that thread alone and need no lock; other threads read the atomic port and byte count.
 */
#include "demo/server/TcpRelay.h"

#include <asio.hpp>

#include <algorithm>
#include <atomic>
#include <deque>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "demo/server/RelayDelay.h"

namespace zorvan::demo {

namespace {
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;
}  // namespace

struct TcpRelay::Impl {
    struct Link;

    explicit Impl(TcpRelayOptions o) : options(std::move(o)), random(options.Seed) {}

    TcpRelayOptions options;
    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    tcp::endpoint target;
    std::mt19937 random;
    std::set<std::shared_ptr<Link>> links;  // I/O thread only
    std::atomic<uint64_t> forwarded{0};
    std::atomic<uint16_t> port{0};
    std::thread thread;

    void Accept();
    void CloseAll();
};

// One client connection and its upstream twin; each direction reads ahead and writes its chunks
// in order, each once its time has come.
struct TcpRelay::Impl::Link : std::enable_shared_from_this<Link> {
    struct Chunk {
        Clock::time_point due;
        std::vector<uint8_t> bytes;
    };
    struct Direction {
        Direction(tcp::socket& from, tcp::socket& to, asio::io_context& io) : from(from), to(to), timer(io) {}
        tcp::socket& from;
        tcp::socket& to;
        asio::steady_timer timer;
        std::array<uint8_t, 65536> buffer{};
        std::deque<Chunk> queue;
        Clock::time_point lastDue{};
        // Set from the moment Next takes up a chunk until the queue runs empty. Read calls Next
        // only while it is clear, so two writes never overlap on `to`.
        bool writing = false;
        bool ended = false;     // `from` ended its stream
        bool finished = false;  // and `to` was told, after the last chunk
    };

    Link(Impl& relay, tcp::socket socket)
        : relay(relay), client(std::move(socket)), upstream(relay.io), up(client, upstream, relay.io),
          down(upstream, client, relay.io) {}

    // Reading starts once the upstream is connected, so no chunk falls due for a socket that
    // cannot take it yet. A failed connect closes the client too.
    void Open() {
        auto self = shared_from_this();
        upstream.async_connect(relay.target, [self](const asio::error_code& ec) {
            if (self->closed) return;
            if (ec) return self->Close();
            asio::error_code ignored;
            self->client.set_option(tcp::no_delay(true), ignored);
            self->upstream.set_option(tcp::no_delay(true), ignored);
            self->Read(self->up);
            self->Read(self->down);
        });
    }

    void Read(Direction& d) {
        auto self = shared_from_this();
        // `d` is a member of this Link, so the captured `self` also keeps the buffer and the
        // reference valid until the handler has run.
        d.from.async_read_some(asio::buffer(d.buffer), [self, &d](const asio::error_code& ec, size_t n) {
            if (self->closed) return;
            if (ec) {
                d.ended = true;
                // With chunks still on their way the end waits: Next calls Finish when the queue
                // runs empty.
                if (!d.writing) self->Next(d);
                return;
            }
            const auto delay = PickDelay(self->relay.options.MinDelay, self->relay.options.MaxDelay, self->relay.random);
            // Due times never go backwards. A chunk read at 0 ms with a 50 ms delay is due at 50;
            // one read at 10 ms with a 5 ms delay would be due at 15 and is raised to 50.
            d.lastDue = std::max(Clock::now() + delay, d.lastDue);
            d.queue.push_back({d.lastDue, std::vector<uint8_t>(d.buffer.begin(), d.buffer.begin() + n)});
            self->relay.forwarded.fetch_add(n);
            if (!d.writing) self->Next(d);
            self->Read(d);
        });
    }

    void Next(Direction& d) {
        if (d.queue.empty()) {
            d.writing = false;
            if (d.ended) Finish(d);
            return;
        }
        d.writing = true;
        if (d.queue.front().due <= Clock::now()) return Send(d);
        auto self = shared_from_this();
        d.timer.expires_at(d.queue.front().due);
        d.timer.async_wait([self, &d](const asio::error_code& ec) {
            if (!ec && !self->closed) self->Send(d);
        });
    }

    void Send(Direction& d) {
        auto self = shared_from_this();
        // The front chunk owns the bytes being written, so it is popped only in the handler. Read
        // may append meanwhile: push_back on a deque leaves references to its elements valid.
        asio::async_write(d.to, asio::buffer(d.queue.front().bytes), [self, &d](const asio::error_code& ec, size_t) {
            if (self->closed) return;
            if (ec) return self->Close();
            d.queue.pop_front();
            self->Next(d);
        });
    }

    // The source ended and everything it sent is out: pass the end on.
    void Finish(Direction& d) {
        if (d.finished) return;
        d.finished = true;
        asio::error_code ignored;
        // Shuts down sending only, so the opposite direction can still deliver; the link closes
        // when both are finished.
        d.to.shutdown(tcp::socket::shutdown_send, ignored);
        if (up.finished && down.finished) Close();
    }

    void Close() {
        if (closed) return;
        // Set first: handlers of the cancelled operations still run, and this flag makes them
        // return early.
        closed = true;
        asio::error_code ignored;
        up.timer.cancel();
        down.timer.cancel();
        client.close(ignored);
        upstream.close(ignored);
        relay.links.erase(shared_from_this());
    }

    Impl& relay;
    tcp::socket client;
    tcp::socket upstream;
    Direction up;
    Direction down;
    bool closed = false;
};

void TcpRelay::Impl::Accept() {
    acceptor.async_accept([this](const asio::error_code& ec, tcp::socket socket) {
        if (ec) return;  // closed
        auto link = std::make_shared<Link>(*this, std::move(socket));
        links.insert(link);
        link->Open();
        Accept();
    });
}

void TcpRelay::Impl::CloseAll() {
    asio::error_code ignored;
    acceptor.close(ignored);
    // Iterates over a copy because Close erases the link from `links`.
    for (const auto& link : std::vector<std::shared_ptr<Link>>(links.begin(), links.end())) link->Close();
}

TcpRelay::TcpRelay(TcpRelayOptions options) : impl(std::make_shared<Impl>(std::move(options))) {}

TcpRelay::~TcpRelay() { Stop(); }

void TcpRelay::Start() {
    if (impl->thread.joinable()) throw std::logic_error("the relay is already running");
    const asio::ip::address address = asio::ip::make_address(impl->options.Host);
    impl->target = tcp::endpoint(address, impl->options.TargetPort);
    impl->acceptor.open(address.is_v6() ? tcp::v6() : tcp::v4());
    impl->acceptor.bind(tcp::endpoint(address, 0));
    impl->acceptor.listen();
    impl->port.store(impl->acceptor.local_endpoint().port());
    // Queued before the thread starts, as io.run() returns at once when it has no work.
    impl->Accept();
    impl->thread = std::thread([impl = impl.get()] { impl->io.run(); });
}

void TcpRelay::Stop() {
    if (!impl->thread.joinable()) return;
    // Closing is posted because the links belong to the I/O thread. After the join the thread is
    // no longer joinable, so a second Stop returns early.
    asio::post(impl->io, [impl = impl.get()] {
        impl->CloseAll();
        impl->io.stop();
    });
    impl->thread.join();
}

uint16_t TcpRelay::Port() const { return impl->port.load(); }
uint64_t TcpRelay::BytesForwarded() const { return impl->forwarded.load(); }

}  // namespace zorvan::demo
