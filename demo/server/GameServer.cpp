/*
 * Serves TCP clients and KCP peers from one background thread, turning their bytes into messages
 * and answering echoes, broadcasts, heartbeats and close requests. Accepting, receiving datagrams
 * and the KCP timer each re-arm themselves from their own handler, and messages from both
 * transports meet in Dispatch, which gets the reply and close actions as callbacks. Once that
 * thread runs, the client and peer tables belong to it, so the public methods that touch them go
 * through RunOnIo or a post. Statistics are guarded by a mutex, and the ports and the heartbeat
 * switch are atomic.
 */
#include "demo/server/GameServer.h"

#include <asio.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "engine/net/SocketThreads.h"
#include "engine/net/kcp/Kcp.h"
#include "engine/net/kcp/KcpWire.h"
#include "src/net/FrameReader.h"
#include "src/net/FrameWriter.h"

namespace zorvan::demo {

namespace {

using asio::ip::tcp;
using asio::ip::udp;
using Clock = std::chrono::steady_clock;

// KCP has no timer of its own; retransmissions depend on regular Update calls, which StepKcp makes
// at this interval.
constexpr auto KcpStep = std::chrono::milliseconds(10);
// A KCP peer that sends nothing for this long is forgotten.
constexpr auto KcpIdleLimit = std::chrono::seconds(30);

struct Message {
    int32_t id;
    Bytes data;
};

// Gathers the messages of one scan so that they are dispatched after it has ended. A handler that
// writes or closes therefore never runs inside the frame reader.
class CollectingSink final : public FrameSink {
public:
    std::vector<Message> messages;
    void Deliver(ReceiveData* record) override {
        // The id and data are taken before Return, so nothing is read from the record after that
        // call.
        messages.push_back({record->MsgId, std::move(record->data)});
        record->Return();
    }
};

// These fixed bytes go out as they are on both transports, without passing through the keys.
Bytes HeartbeatFrame() { return Bytes(NetFrame::heartBeatBytes.begin(), NetFrame::heartBeatBytes.end()); }

}  // namespace

struct GameServer::Impl {
    struct TcpClient;
    struct KcpPeer;

    explicit Impl(GameServerOptions o) : options(std::move(o)) {
        if (!options.Key.empty()) keys = std::make_shared<const CipherKeys>(CipherKeys::FromText(options.Key, options.Iv));
        // The reader gets the keys through payload and the writers through keys.get(), so both
        // directions agree on whether payloads are encrypted. payload holds a raw pointer, so keys
        // must stay alive and unchanged as long as payload is used.
        payload.needCode = keys != nullptr;
        payload.keys = keys.get();
    }

    GameServerOptions options;
    std::shared_ptr<const CipherKeys> keys;
    PayloadOptions payload;
    asio::io_context io;
    tcp::acceptor acceptor{io};
    udp::socket udpSocket{io};
    asio::steady_timer kcpTimer{io};
    std::thread thread;
    std::atomic<uint16_t> tcpPort{0};
    std::atomic<uint16_t> udpPort{0};
    const Clock::time_point epoch = Clock::now();
    std::atomic<bool> replyHeartbeats{true};

    // I/O thread only.
    std::set<std::shared_ptr<TcpClient>> tcpClients;
    // Keyed by address and port, so a client returning from another port gets a new session.
    std::map<udp::endpoint, std::unique_ptr<KcpPeer>> kcpPeers;
    // Larger than any UDP payload, so no datagram is cut off. One buffer is enough because the
    // next receive starts only after OnDatagram has returned.
    std::array<uint8_t, 65536> datagram{};
    udp::endpoint datagramFrom;

    mutable std::mutex statsLock;
    GameServerStats stats;

    // Counts from the construction of this object on a steady clock, so changes to the system time
    // do not matter. The 32-bit value wraps after 2^32 milliseconds, about 49.7 days.
    uint32_t NowMs() const {
        return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - epoch).count());
    }

    template <typename F>
    void UpdateStats(F&& f) {
        std::lock_guard lock(statsLock);
        f(stats);
    }

    // Runs f on the I/O thread and waits for it; directly when the thread is not running.
    void RunOnIo(std::function<void()> f) {
        // A call from the I/O thread must run directly: waiting there for a handler that only the
        // same thread can run would never end.
        if (!thread.joinable() || thread.get_id() == std::this_thread::get_id()) {
            f();
            return;
        }
        std::promise<void> done;
        // Capturing by reference works because this function waits until the handler has fulfilled
        // the promise, which keeps f and done alive.
        asio::post(io, [&] {
            f();
            done.set_value();
        });
        done.get_future().wait();
    }

    // Heartbeats have their own counter and close requests are not counted. An unknown id counts
    // as a received message and gets no answer.
    void Dispatch(const Message& m, const std::function<void(const Bytes&)>& reply, const std::function<void()>& close,
                  bool kcp) {
        if (m.id == NetFrame::heartBeatId) {
            UpdateStats([](GameServerStats& s) { ++s.HeartbeatsReceived; });
            // With replies switched off, the heartbeat is still counted but the connection stays
            // silent.
            if (replyHeartbeats.load()) reply(HeartbeatFrame());
            return;
        }
        if (m.id == DemoMessage::Close) {
            close();
            return;
        }
        UpdateStats([](GameServerStats& s) { ++s.MessagesReceived; });
        // An echo is encoded anew in the framing of the transport it arrived on.
        if (m.id == DemoMessage::Echo)
            reply(kcp ? FrameWriter::EncodeKcpFrame(m.id, m.data, keys.get())
                      : FrameWriter::EncodeTcpFrame(m.id, m.data, keys.get()));
        else if (m.id == DemoMessage::Broadcast)
            Broadcast(m.id, m.data);
    }

    void Broadcast(int32_t id, const Bytes& data);
    void Accept();
    void ReceiveDatagram();
    void OnDatagram(size_t n);
    void StepKcp();
    void CloseEverything();
    void RemoveTcp(const std::shared_ptr<TcpClient>& client);
    void RefreshKcpStats();
};

// Pending handlers hold a shared pointer to the client, so it outlives its removal from tcpClients
// until the last of them has run or been discarded.
struct GameServer::Impl::TcpClient : std::enable_shared_from_this<TcpClient> {
    TcpClient(Impl& server, tcp::socket socket) : server(server), socket(std::move(socket)), buffer(NetFrame::ReceiveBufferSize) {}

    // An unfinished frame occupies the first held bytes, so new data is appended behind it: with
    // 30 bytes held, reading starts at offset 30.
    void Read() {
        auto self = shared_from_this();
        socket.async_read_some(asio::buffer(buffer.data() + held, buffer.size() - held),
                               [self](const asio::error_code& ec, size_t n) { self->OnRead(ec, n); });
    }

    void OnRead(const asio::error_code& ec, size_t n) {
        // Zero bytes without an error can result from a read into a full buffer. No further data
        // would fit, so the client is closed as on an error.
        if (ec || n == 0) {
            Close();
            return;
        }
        CollectingSink sink;
        const FrameScan scan = ReadBuffer(buffer, static_cast<int64_t>(held + n), server.payload, sink);
        // Messages found ahead of a broken frame are dropped too, because the client closes before
        // the dispatch loop.
        if (!scan.ok) {
            Close();
            return;
        }
        // The scan's unfinished tail has to be at the start of the buffer by now, as the next read
        // appends directly after these bytes.
        held = static_cast<size_t>(scan.remain);
        auto self = shared_from_this();
        for (const Message& m : sink.messages) {
            // Messages that follow a close request in the same batch are ignored.
            if (closed || closeWhenFlushed) return;
            // A close frame lets the replies before it leave first.
            server.Dispatch(
                m, [self](const Bytes& frame) { self->Write(frame); }, [self] { self->CloseWhenFlushed(); }, false);
        }
        // The next read starts only after the batch is handled, so there is never more than one
        // read using the buffer.
        if (!closed && !closeWhenFlushed) Read();
    }

    void Write(Bytes frame) {
        if (closed) return;
        writes.push_back(std::move(frame));
        // Only one async_write may be in progress on a socket, or the bytes of two frames could
        // mix. Further frames wait in the queue until the completion handler takes them.
        if (!writing) WriteNext();
    }

    void WriteNext() {
        writing = true;
        auto self = shared_from_this();
        // asio does not copy the data, so the front element must stay in place until the handler
        // pops it. Appending to a deque leaves references to its elements valid, so Write may add
        // frames meanwhile.
        asio::async_write(socket, asio::buffer(writes.front()), [self](const asio::error_code& ec, size_t) {
            self->writes.pop_front();
            if (ec) {
                self->Close();
                return;
            }
            if (!self->writes.empty()) {
                self->WriteNext();
                return;
            }
            self->writing = false;
            // A postponed close takes effect here, once the queue is empty.
            if (self->closeWhenFlushed) self->Close();
        });
    }

    // Lets queued writes leave first, so a test can cut the stream at an exact byte.
    void CloseWhenFlushed() {
        // writing stays true until the queue is empty, so this covers waiting frames as well as
        // the one in progress. Frames added in the meantime are still sent before the close.
        if (writing) closeWhenFlushed = true;
        else Close();
    }

    // Closing the socket makes pending operations complete with an error, and their handlers call
    // this again; the flag turns those calls into no-ops. The temporary shared pointer keeps the
    // object alive while it is removed from the set.
    void Close() {
        if (closed) return;
        closed = true;
        asio::error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
        server.RemoveTcp(shared_from_this());
    }

    Impl& server;
    tcp::socket socket;
    Bytes buffer;
    size_t held = 0;
    std::deque<Bytes> writes;
    bool writing = false;
    bool closeWhenFlushed = false;
    bool closed = false;
};

struct GameServer::Impl::KcpPeer {
    // The output callback captures this, so a peer must not move in memory. The map therefore
    // holds it through a unique_ptr.
    KcpPeer(Impl& server, udp::endpoint endpoint)
        : server(server),
          endpoint(endpoint),
          kcp(server.options.KcpConv, server.options.Kcp,
              [this](std::span<const uint8_t> d) {
                  // A failed send is treated like a lost datagram, which KCP makes good by
                  // retransmitting.
                  asio::error_code ignored;
                  this->server.udpSocket.send_to(asio::buffer(d.data(), d.size()), this->endpoint, 0, ignored);
              }),
          buffer(NetFrame::ReceiveBufferSize),
          lastInput(Clock::now()) {}

    // Every whole message out of the session, every frame out of the messages.
    void Drain() {
        for (int size = kcp.PeekSize(); size > 0 && !closing; size = kcp.PeekSize()) {
            message.resize(static_cast<size_t>(size));
            const int n = kcp.Recv(message);
            if (n <= 0) return;
            size_t taken = 0;
            // A message can be larger than the free part of the buffer, so it is fed in pieces
            // with a scan after each. With 100 bytes free and a message of 250, the first piece is
            // 100, and the tail left by the scan decides the room for the next.
            while (taken < static_cast<size_t>(n) && !closing) {
                const size_t piece = std::min(buffer.size() - held, static_cast<size_t>(n) - taken);
                std::memcpy(buffer.data() + held, message.data() + taken, piece);
                taken += piece;
                CollectingSink sink;
                const FrameScan scan = ReadUdpBuffer(buffer, static_cast<int64_t>(held + piece), server.payload, sink);
                if (!scan.ok) {
                    // The peer is only marked, because erasing it here would destroy the session
                    // this loop is still using. OnDatagram or StepKcp erases it later.
                    closing = true;
                    return;
                }
                held = static_cast<size_t>(scan.remain);
                for (const Message& m : sink.messages) {
                    if (closing) break;
                    server.Dispatch(
                        m, [this](const Bytes& frame) { Send(frame); }, [this] { closing = true; }, true);
                }
            }
        }
    }

    void Send(const Bytes& frame) {
        // A closing peer accepts no more frames, and StepKcp no longer updates its session.
        if (!closing) kcp.Send(frame);
    }

    Impl& server;
    const udp::endpoint endpoint;
    engine::Kcp kcp;
    Bytes buffer;
    Bytes message;
    size_t held = 0;
    Clock::time_point lastInput;
    bool closing = false;
};

// Encodes once per transport and sends to every client and peer, including the sender. That is why
// an answered broadcast also returns on the channel it came from.
void GameServer::Impl::Broadcast(int32_t id, const Bytes& data) {
    const Bytes tcpFrame = FrameWriter::EncodeTcpFrame(id, data, keys.get());
    const Bytes kcpFrame = FrameWriter::EncodeKcpFrame(id, data, keys.get());
    for (const auto& client : std::vector<std::shared_ptr<TcpClient>>(tcpClients.begin(), tcpClients.end()))
        client->Write(tcpFrame);
    for (auto& [endpoint, peer] : kcpPeers) peer->Send(kcpFrame);
}

void GameServer::Impl::Accept() {
    acceptor.async_accept([this](const asio::error_code& ec, tcp::socket socket) {
        if (ec) return;  // closed
        // Replies are small and answer at once: no coalescing delay.
        asio::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        auto client = std::make_shared<TcpClient>(*this, std::move(socket));
        // Stored before reading begins, so that a shutdown can reach the client and Close can
        // remove it.
        tcpClients.insert(client);
        UpdateStats([&](GameServerStats& s) {
            ++s.TcpAccepted;
            s.TcpConnections = static_cast<int>(tcpClients.size());
        });
        client->Read();
        // Each accept serves one connection, so the next has to be requested here.
        Accept();
    });
}

void GameServer::Impl::RemoveTcp(const std::shared_ptr<TcpClient>& client) {
    tcpClients.erase(client);
    UpdateStats([&](GameServerStats& s) { s.TcpConnections = static_cast<int>(tcpClients.size()); });
}

void GameServer::Impl::ReceiveDatagram() {
    udpSocket.async_receive_from(asio::buffer(datagram), datagramFrom, [this](const asio::error_code& ec, size_t n) {
        // Only a cancelled receive or a closed socket ends the loop. Other errors can concern a
        // single peer, for example a report that its port is unreachable, and must not stop
        // reception for the rest.
        if (ec == asio::error::operation_aborted || !udpSocket.is_open()) return;
        if (!ec) OnDatagram(n);
        ReceiveDatagram();
    });
}

void GameServer::Impl::OnDatagram(size_t n) {
    const std::span<const uint8_t> bytes(datagram.data(), n);
    const std::optional<uint32_t> conv = engine::PeekKcpConv(bytes);
    // Checked before the lookup, so datagrams with no conversation number or a different one never
    // create a session.
    if (!conv || *conv != options.KcpConv) return;
    auto it = kcpPeers.find(datagramFrom);
    // After a close frame the address belongs to a new session (the client's port was reused):
    // the old state would acknowledge its first messages as duplicates and drop them.
    if (it != kcpPeers.end() && it->second->closing) {
        kcpPeers.erase(it);
        it = kcpPeers.end();
    }
    if (it == kcpPeers.end()) {
        it = kcpPeers.emplace(datagramFrom, std::make_unique<KcpPeer>(*this, datagramFrom)).first;
        UpdateStats([](GameServerStats& s) { ++s.KcpSessionsCreated; });
        RefreshKcpStats();
    }
    KcpPeer& peer = *it->second;
    // Brings the session's clock up to date first; otherwise the input would be timed by the last
    // timer step, up to about 10 ms ago.
    peer.kcp.Update(NowMs());
    // Rejected input does not renew lastInput, so it cannot keep an idle session alive.
    if (peer.kcp.Input(bytes) != engine::KcpInputResult::Ok) return;
    peer.lastInput = Clock::now();
    peer.Drain();
}

void GameServer::Impl::StepKcp() {
    // The timer fires once and is armed again after each pass, so the real period is 10 ms plus
    // the time the pass takes.
    kcpTimer.expires_after(KcpStep);
    kcpTimer.async_wait([this](const asio::error_code& ec) {
        if (ec) return;
        const uint32_t now = NowMs();
        const auto wallNow = Clock::now();
        bool removed = false;
        for (auto it = kcpPeers.begin(); it != kcpPeers.end();) {
            KcpPeer& peer = *it->second;
            if (!peer.closing) peer.kcp.Update(now);
            // A peer goes when it was marked as closing, when its session is dead or when it has
            // been idle beyond the limit.
            if (peer.closing || peer.kcp.IsDead() || wallNow - peer.lastInput > KcpIdleLimit) {
                // erase returns the following element, so the iterator advances by itself only
                // when the peer stays.
                it = kcpPeers.erase(it);
                removed = true;
            } else {
                ++it;
            }
        }
        if (removed) RefreshKcpStats();
        StepKcp();
    });
}

void GameServer::Impl::RefreshKcpStats() {
    // The ports are collected before the lock is taken, which keeps the locked part short. They
    // come in the map's endpoint order, not in order of arrival.
    std::vector<uint16_t> ports;
    for (const auto& [endpoint, peer] : kcpPeers) ports.push_back(endpoint.port());
    UpdateStats([&](GameServerStats& s) {
        s.KcpSessions = static_cast<int>(kcpPeers.size());
        s.KcpPeerPorts = ports;
    });
}

void GameServer::Impl::CloseEverything() {
    asio::error_code ignored;
    acceptor.close(ignored);
    udpSocket.close(ignored);
    kcpTimer.cancel();
    // Close removes the client from tcpClients, so the loop walks over a copy.
    for (const auto& client : std::vector<std::shared_ptr<TcpClient>>(tcpClients.begin(), tcpClients.end()))
        client->Close();
    kcpPeers.clear();
    RefreshKcpStats();
}

// ---- GameServer ----

GameServer::GameServer(GameServerOptions options) : impl(std::make_shared<Impl>(std::move(options))) {}

GameServer::~GameServer() { Stop(); }

// Opening and binding happen on the calling thread, so a failure reaches the caller as an
// exception and both ports are known when this returns.
void GameServer::Start() {
    if (impl->thread.joinable()) throw std::logic_error("the game server is already running");
    try {
        const asio::ip::address address = asio::ip::make_address(impl->options.Host);
        const tcp::endpoint tcpEndpoint(address, impl->options.TcpPort);
        impl->acceptor.open(tcpEndpoint.protocol());
        impl->acceptor.set_option(tcp::acceptor::reuse_address(true));
        impl->acceptor.bind(tcpEndpoint);
        impl->acceptor.listen();
        const udp::endpoint udpEndpoint(address, impl->options.UdpPort);
        impl->udpSocket.open(udpEndpoint.protocol());
        impl->udpSocket.bind(udpEndpoint);
        // The port is read back from the bound socket because a configured port of 0 lets the
        // system choose one.
        impl->tcpPort.store(impl->acceptor.local_endpoint().port());
        impl->udpPort.store(impl->udpSocket.local_endpoint().port());
    } catch (const std::exception& e) {
        asio::error_code ignored;
        // The failure may have come after one socket was already open, so both are closed and a
        // later Start can open them again.
        impl->acceptor.close(ignored);
        impl->udpSocket.close(ignored);
        throw std::runtime_error(std::string("game server cannot listen on ") + impl->options.Host + ": " + e.what());
    }
    // The first operations are queued before the thread starts, because an io_context with no
    // pending work stops running at once.
    impl->Accept();
    impl->ReceiveDatagram();
    impl->StepKcp();
    impl->thread = std::thread([impl = impl.get()] { engine::SocketThreads::Run(impl->io); });
}

// Does nothing when the thread is not running, so the destructor may follow an explicit call. It
// must come from another thread, since a thread cannot join itself.
void GameServer::Stop() {
    if (!impl->thread.joinable()) return;
    // Posted so that the tables are cleared on the thread that owns them; stopping comes last,
    // after everything is closed.
    asio::post(impl->io, [impl = impl.get()] {
        impl->CloseEverything();
        impl->io.stop();
    });
    impl->thread.join();
}

uint16_t GameServer::TcpPort() const { return impl->tcpPort.load(); }

uint16_t GameServer::UdpPort() const { return impl->udpPort.load(); }

GameServerStats GameServer::Stats() const {
    // Returns a copy made under the lock, so the caller can read it without locking.
    std::lock_guard lock(impl->statsLock);
    return impl->stats;
}

void GameServer::SetReplyHeartbeats(bool reply) { impl->replyHeartbeats.store(reply); }

// Sends the bytes as given, with no framing or encryption added, so they need not form a whole
// frame.
void GameServer::SendRawToTcpClients(const Bytes& bytes) {
    impl->RunOnIo([&] {
        for (const auto& client : impl->tcpClients) client->Write(bytes);
    });
}

void GameServer::SendRawToKcpClients(const Bytes& bytes) {
    impl->RunOnIo([&] {
        for (auto& [endpoint, peer] : impl->kcpPeers) peer->Send(bytes);
    });
}

void GameServer::BroadcastMessage(int32_t msgId, const Bytes& message) {
    impl->RunOnIo([&] { impl->Broadcast(msgId, message); });
}

void GameServer::DropTcpClients() {
    impl->RunOnIo([&] {
        // A client with nothing left to write closes at once and leaves tcpClients during the
        // loop, hence the copy.
        for (const auto& client : std::vector<std::shared_ptr<Impl::TcpClient>>(impl->tcpClients.begin(),
                                                                                impl->tcpClients.end()))
            client->CloseWhenFlushed();
    });
}

}  // namespace zorvan::demo
