/*
 * Carries KCP messages over a connected UDP socket and lets several threads share one protocol
 * object. Outgoing datagrams take two steps: calls into the protocol stage them in the outbox
 * under lock, then Ship swaps them out and writes them with lock released, so Send, Update,
 * Received and Tick each follow their locked part with a Ship. Receive and Received re-arm each
 * other for input, while Tick re-arms its own timer. Both chains end once Die clears connected or
 * Close sets closed.
 */
#include "engine/net/KcpUdpSession.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <asio/ip/udp.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

#include "engine/net/IoThread.h"
#include "engine/net/NetError.h"
#include "engine/net/kcp/Kcp.h"

namespace zorvan::engine {

using asio::ip::udp;

namespace {

constexpr size_t MaxDatagram = 65536;

}  // namespace

struct KcpUdpSession::Impl {
    Impl(uint32_t conv, const KcpConfig& config)
        : deadLink(config.DeadLink), kcp(conv, config, [this](std::span<const uint8_t> d) { Stage(d); }) {}

    // Milliseconds since the session was built, cut to 32 bits: the value wraps after about 49.7
    // days, so Tick works with an unsigned difference.
    uint32_t NowMs() const {
        return static_cast<uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - epoch).count());
    }

    // Called by the protocol with `lock` held: datagrams wait in the outbox until Ship.
    void Stage(std::span<const uint8_t> datagram);
    // Writes out what the protocol staged. Called with `lock` released.
    void Ship();
    void Receive();
    void Received(const std::error_code& error, size_t bytes);
    void Tick();
    // Opens the socket towards `server` and starts receiving and stepping; on the session's
    // thread once a name has resolved.
    void SetUp(const udp::endpoint& server, std::error_code& error);
    void Die(const std::string& reason, bool connecting = false);
    void DieIfLinkDead();

    // Declared first so that it is destroyed last: the socket, resolver and timer below are bound
    // to its context.
    detail::IoThread io;
    udp::socket socket{io.Context()};
    udp::resolver resolver{io.Context()};
    asio::steady_timer timer{io.Context()};
    std::string where;  // host:port, for messages
    std::vector<uint8_t> datagram = std::vector<uint8_t>(MaxDatagram);  // socket thread only
    std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();
    const uint32_t deadLink;

    mutable std::mutex lock;  // every call into kcp, and the fields up to onDead
    std::condition_variable readable;
    bool waitsStopped = false;
    Kcp kcp;
    std::vector<std::vector<uint8_t>> outbox;
    size_t outboxCount = 0;
    std::string deadReason;
    DeadHandler onDead;

    std::mutex sendLock;  // socket writes; taken before `lock`, never inside it
    std::vector<std::vector<uint8_t>> sending;
    size_t sendingCount = 0;

    std::atomic<bool> started{false};
    std::atomic<bool> socketReady{false};  // the socket is bound to the server
    std::atomic<bool> connected{false};
    std::atomic<bool> closed{false};
    std::atomic<uint16_t> localPort{0};
};

// Reuses buffers: with three in the outbox and outboxCount 1, the bytes go into outbox[1] and the
// count becomes 2. They are copied because the write happens after the protocol call has returned.
void KcpUdpSession::Impl::Stage(std::span<const uint8_t> d) {
    if (outboxCount == outbox.size()) outbox.emplace_back();
    outbox[outboxCount++].assign(d.begin(), d.end());
}

void KcpUdpSession::Impl::Ship() {
    // Held from the swap to the last write, so that batches leave in the order they were staged
    // and no other thread touches sending.
    std::lock_guard<std::mutex> sendGuard(sendLock);
    if (!socketReady) return;  // staged datagrams wait for the socket
    {
        std::lock_guard<std::mutex> guard(lock);
        if (outboxCount == 0) return;
        // sendingCount is 0 here, so the swap empties the outbox and hands it the previous batch's
        // buffers to refill.
        std::swap(outbox, sending);
        std::swap(outboxCount, sendingCount);
    }
    if (!closed) {
        for (size_t i = 0; i < sendingCount; ++i) {
            // A full socket buffer or a transient ICMP error loses the datagram; the protocol resends.
            std::error_code ignored;
            socket.send(asio::buffer(sending[i]), 0, ignored);
        }
    }
    sendingCount = 0;
}

void KcpUdpSession::Impl::Receive() {
    socket.async_receive(asio::buffer(datagram),
                         [this](const std::error_code& error, size_t bytes) { Received(error, bytes); });
}

void KcpUdpSession::Impl::Received(const std::error_code& error, size_t bytes) {
    // Returning without a new Receive ends the chain; the receive that Die cancels ends here too,
    // since Die clears connected first.
    if (closed || !connected) return;
    if (error == asio::error::connection_refused) return Receive();  // nobody on the port yet: keep listening
    if (error) return Die("receive failed: " + DescribeNetError(error));
    bool ready = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Foreign and malformed datagrams are dropped by the protocol without effect.
        kcp.Input(std::span<const uint8_t>(datagram.data(), bytes), NowMs());
        ready = kcp.PeekSize() >= 0;
    }
    Ship();
    if (ready) readable.notify_all();
    Receive();
}

void KcpUdpSession::Impl::Tick() {
    if (closed || !connected) return;
    uint32_t wait = 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        const uint32_t now = NowMs();
        kcp.Update(now);
        // Unsigned subtraction stays right across the wrap: with now at 4294967290 and the next
        // step at 4, the wait is 10 ms.
        wait = kcp.Check(now) - now;
    }
    Ship();
    DieIfLinkDead();
    // DieIfLinkDead may just have ended the session; a wait armed now would come after Die's
    // cancel.
    if (!connected) return;
    // At least 1 ms, so that a step already due does not turn the timer into a busy loop.
    timer.expires_after(std::chrono::milliseconds(std::max<uint32_t>(wait, 1)));
    timer.async_wait([this](const std::error_code& error) {
        // A cancelled wait brings an error and ends the chain; an expiry already queued at the
        // cancel still arrives, and the test at the top of Tick stops it.
        if (!error) Tick();
    });
}

void KcpUdpSession::Impl::DieIfLinkDead() {
    bool isDead = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        isDead = kcp.IsDead();
    }
    if (isDead) Die("dead link: no acknowledgement after " + std::to_string(deadLink) + " transmissions");
}

void KcpUdpSession::Impl::SetUp(const udp::endpoint& server, std::error_code& error) {
    socket.open(server.protocol(), error);
    // Non-blocking writes: a full buffer drops the datagram instead of stalling a sender.
    if (!error) socket.non_blocking(true, error);
    if (!error) socket.connect(server, error);
    if (!error) localPort = socket.local_endpoint(error).port();
    if (error) {
        std::error_code ignored;
        socket.close(ignored);
        return;
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        kcp.Update(NowMs());
    }
    // Set last: Ship takes it as leave to write to the socket, and Send and Update as leave to use
    // the protocol's clock.
    socketReady = true;
}

void KcpUdpSession::Impl::Die(const std::string& reason, bool connecting) {
    // Only the first caller gets past the exchange, so one reason is kept and the handler runs at
    // most once.
    if (!connected.exchange(false)) return;
    DeadHandler handler;
    {
        // Taken after connected was cleared: a waiter that saw the old value is asleep by now, so
        // the notify below reaches it.
        std::lock_guard<std::mutex> guard(lock);
        deadReason = reason;
        handler = std::move(onDead);
    }
    readable.notify_all();
    timer.cancel();
    std::error_code ignored;
    socket.cancel(ignored);
    if (handler && !closed) handler(reason, connecting);
}

KcpUdpSession::KcpUdpSession(uint32_t conv, const KcpConfig& config) : impl(std::make_shared<Impl>(conv, config)) {}

KcpUdpSession::~KcpUdpSession() { Close(); }

void KcpUdpSession::OnDead(DeadHandler handler) {
    std::lock_guard<std::mutex> guard(impl->lock);
    impl->onDead = std::move(handler);
}

void KcpUdpSession::Connect(const std::string& host, int port) {
    if (port < 1 || port > 65535) throw std::invalid_argument("port out of range: " + std::to_string(port));
    if (host.empty()) throw std::invalid_argument("empty host");
    // The arguments are checked first, so a rejected host or port does not use up the only
    // attempt; a failure after this line does.
    if (impl->started.exchange(true)) throw std::logic_error("KcpUdpSession::Connect called twice");
    if (impl->closed) throw std::runtime_error("kcp session is closed");
    Impl& s = *impl;
    s.where = host + ":" + std::to_string(port);
    std::error_code error;
    const asio::ip::address address = asio::ip::make_address(host, error);
    if (!error) {
        s.SetUp(udp::endpoint(address, static_cast<uint16_t>(port)), error);
        if (error) throw std::runtime_error("udp connect failed: " + DescribeNetError(error) + ": " + s.where);
    }
    // Set before the thread starts, because its handlers return at once while connected is false;
    // it also lets Send queue messages during a lookup.
    s.connected = true;
    // The thread keeps impl alive, so the handlers below can capture a plain pointer to it.
    s.io.Start(impl);
    Impl* self = impl.get();
    if (s.socketReady) {
        asio::post(s.io.Context(), [self] {
            self->Receive();
            self->Tick();
        });
        return;
    }
    s.resolver.async_resolve(host, std::to_string(port),
                             [self](const std::error_code& failed, const udp::resolver::results_type& results) {
                                 if (self->closed || !self->connected) return;
                                 if (failed || results.empty())
                                     return self->Die("host not found: " + self->where, true);
                                 std::error_code setUpError;
                                 // Connecting a UDP socket sends no packet, so success here does
                                 // not show that a server answers.
                                 self->SetUp(results.begin()->endpoint(), setUpError);
                                 if (setUpError)
                                     return self->Die(
                                         "udp connect failed: " + DescribeNetError(setUpError) + ": " + self->where,
                                         true);
                                 self->Ship();
                                 self->Receive();
                                 self->Tick();
                             });
}

void KcpUdpSession::Send(std::span<const uint8_t> message) {
    Impl& s = *impl;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.connected || s.closed)
            throw std::runtime_error(s.deadReason.empty() ? "kcp session is not connected"
                                                          : "kcp session is dead: " + s.deadReason);
        if (message.size() > s.kcp.MaxMessageSize())
            throw std::length_error("kcp message of " + std::to_string(message.size()) + " bytes exceeds " +
                                    std::to_string(s.kcp.MaxMessageSize()));
        // While a name resolves the protocol holds its clock: messages wait, nothing is resent
        // or counted towards a dead link, and SetUp sends them.
        if (s.socketReady)
            s.kcp.Send(message, s.NowMs());
        else
            s.kcp.Send(message);
    }
    s.Ship();
}

// Neither this nor Receive looks at connected, so whole messages that arrived before a death can
// still be read.
int KcpUdpSession::PeekSize() const {
    std::lock_guard<std::mutex> guard(impl->lock);
    return impl->kcp.PeekSize();
}

int KcpUdpSession::Receive(std::span<uint8_t> out) {
    std::lock_guard<std::mutex> guard(impl->lock);
    return impl->kcp.Recv(out);
}

bool KcpUdpSession::WaitReceivable(std::chrono::milliseconds timeout) {
    Impl& s = *impl;
    std::unique_lock<std::mutex> guard(s.lock);
    s.readable.wait_for(guard, timeout,
                        [&] { return s.kcp.PeekSize() >= 0 || !s.connected || s.closed || s.waitsStopped; });
    // Asks the protocol again instead of using the wait's result: after a death or StopWaits a
    // queued message still gives true.
    return s.kcp.PeekSize() >= 0;
}

void KcpUdpSession::StopWaits() {
    {
        std::lock_guard<std::mutex> guard(impl->lock);
        impl->waitsStopped = true;
    }
    impl->readable.notify_all();
}

void KcpUdpSession::Update() {
    Impl& s = *impl;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.connected || s.closed || !s.socketReady) return;
        s.kcp.Update(s.NowMs());
    }
    s.Ship();
    // A death found here is reported from the session's thread at its next step.
}

bool KcpUdpSession::IsConnected() const { return impl->socketReady && impl->connected && !impl->closed; }

std::string KcpUdpSession::DeadReason() const {
    std::lock_guard<std::mutex> guard(impl->lock);
    return impl->deadReason;
}

uint32_t KcpUdpSession::Conv() const { return impl->kcp.Conv(); }

size_t KcpUdpSession::MaxMessageSize() const { return impl->kcp.MaxMessageSize(); }

uint16_t KcpUdpSession::LocalPort() const { return impl->localPort; }

void KcpUdpSession::Close() {
    Impl& s = *impl;
    if (s.closed.exchange(true)) {
        s.io.Stop();
        return;
    }
    {
        std::lock_guard<std::mutex> guard(s.lock);
        // A Die still to come finds no handler, and one that has already taken it tests closed
        // before the call. A handler already running is waited out by Stop, unless Close was
        // called from it.
        s.onDead = nullptr;
    }
    s.readable.notify_all();
    s.io.Stop();
    // After the thread: no receive is pending any more, and no sender writes (sendLock).
    std::lock_guard<std::mutex> sendGuard(s.sendLock);
    std::error_code ignored;
    s.socket.close(ignored);
}

}  // namespace zorvan::engine
