/*
 * Runs a game connection over KCP on UDP, with a heartbeat thread and a receive thread per
 * session, while callbacks are run by the main thread's per-frame pump. ConnectToServer builds a
 * session; its receive thread cuts messages into frames and pushes them to a queue, which Pump
 * dispatches. Threads report trouble by raising flags in a Channel shared by successive sessions,
 * and Pump turns a flag into a disconnect callback. A generation number per connect keeps a
 * finished session from failing its successor. Closing joins the threads before the close frame
 * goes out and the queue is cleared.
 */
#include "src/net/UDPNet.h"

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <thread>

#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/SceneManager.h"
#include "engine/net/KcpUdpSession.h"
#include "engine/net/kcp/Kcp.h"
#include "engine/runtime/Application.h"
#include "src/net/FrameReader.h"
#include "src/net/NetSettings.h"
#include "src/net/PayloadCipher.h"

namespace zorvan {

using engine::Log::Warning;

// State that outlives a single session: the client and its sessions share it, so a thread or a
// death notice can report here without touching the client.
struct UDPNet::Channel {
    MessageQueue receiveQueue;
    std::atomic<bool> connectError{false};
    // A connect that failed before any session existed; the next frame reports it.
    std::atomic<bool> setupFailed{false};
    std::atomic<int> heartBeatNoReply{0};
    std::atomic<int> generation{0};
    mutable std::mutex reasonLock;
    std::string reason;
    // Guarded by reasonLock together with reason. It starts at 0, so a session numbered 0 could
    // never report a failure; ConnectToServer increments before use.
    int failedGeneration = 0;

    // The first failure of the current session is reported; later ones and stale sessions
    // say nothing.
    void Fail(int sessionGeneration, const std::string& why) {
        {
            // The check and the record share one lock, so two threads failing at once yield one
            // report. With generation 3, Fail(2) is dropped, the first Fail(3) is stored and a
            // second Fail(3) is dropped.
            std::lock_guard lock(reasonLock);
            if (sessionGeneration != generation.load() || failedGeneration == sessionGeneration) return;
            failedGeneration = sessionGeneration;
            reason = why;
        }
        // Raised after the reason is written, so whoever sees the flag can already read why.
        connectError.store(true);
        Warning("network disconnected: " + why);
    }
};

// One connect: the KCP session, its two threads and the receive-side buffers.
struct UDPNet::Session {
    // needCode belongs to the client, which closes its sessions before it goes.
    Session(int generation, const Options& options, const std::atomic<bool>& needCode, std::shared_ptr<Channel> channel,
            std::shared_ptr<engine::KcpUdpSession> kcp)
        : Generation(generation),
          Heartbeat(options.Heartbeat),
          ReceiveWait(options.ReceiveWait),
          channel(std::move(channel)),
          Kcp(std::move(kcp)),
          buffer(NetFrame::ReceiveBufferSize),
          buffer_cache(ReceiveCacheSize),
          keys(NetSettings::Keys()),
          needCode(needCode) {
        // payload holds a raw pointer; the keys member keeps the key set alive as long as the
        // session.
        payload.keys = keys.get();
    }

    ~Session() { Stop(); }

    // Called once the session is stored in the client. Both threads capture this, so Stop must
    // join them before the members go.
    void Start() {
        heartBeat = std::thread([this] { HeartBeatLoop(); });
        receiveThread = std::thread([this] { ReceiveLoop(); });
    }

    // Ends both threads; the session stays open for the close frame.
    void Stop() {
        {
            // stop changes under wakeLock; otherwise the heartbeat thread could test it, miss the
            // notify and sleep through a whole tick.
            std::lock_guard lock(wakeLock);
            stop = true;
        }
        wake.notify_all();
        // The receive thread may be sitting in WaitReceivable rather than on wake, so it is
        // released separately, before the joins.
        Kcp->StopWaits();
        // The joinable checks make a second Stop harmless, as when the destructor follows
        // CloseAll. Neither of the two threads may call Stop, since it would join itself.
        if (heartBeat.joinable()) heartBeat.join();
        if (receiveThread.joinable()) receiveThread.join();
    }

    // Turns a throwing send into a channel failure, because an exception leaving the heartbeat
    // thread would end the process.
    void Send(std::span<const uint8_t> bytes) {
        try {
            Kcp->Send(bytes);
        } catch (const std::exception& e) {
            engine::Log::Exception(e);
            channel->Fail(Generation, "send failed");
        }
    }

    void HeartBeatLoop() {
        // Never sent yet: the first heartbeat leaves one tick after connecting.
        int64_t lastSendSec = INT64_MIN / 2;
        // Half of INT64_MIN keeps now - lastSendSec from overflowing, which the full minimum would
        // do for any now of zero or more.
        std::unique_lock lock(wakeLock);
        // wait_for returns false when a tick passes and true once stop is set. Ticks only poll the
        // clock: with a 1 s tick and a 5 s interval, four of five ticks take the continue.
        while (!wake.wait_for(lock, Heartbeat.Tick, [this] { return stop; })) {
            const int64_t now = Heartbeat.NowSeconds();
            if (now - lastSendSec < Heartbeat.Interval.count()) continue;
            lastSendSec = now;
            // The lock is dropped during the send so that Stop and Stopping need not wait for it.
            lock.unlock();
            Send(NetFrame::heartBeatBytes);
            // Counted as unanswered at once; Pump compares this count with MaxNoReply.
            channel->heartBeatNoReply.fetch_add(1);
            lock.lock();
        }
    }

    void ReceiveLoop() {
        // Extracted frames pass through this sink into the queue on the receive thread; handlers
        // wait for Pump to dispatch them.
        class Sink final : public FrameSink {
        public:
            explicit Sink(Channel& channel) : channel(channel) {}
            void Deliver(ReceiveData* record) override { channel.receiveQueue.Push(record); }

        private:
            Channel& channel;
        } sink(*channel);
        while (!Stopping()) {
            bool broken = false;
            const bool read = ReadFromServer(sink, broken);
            // Ends only the receive thread. The heartbeat thread runs on until Stop, and the
            // failure already stored in the channel reaches the main thread through Pump.
            if (broken) return;
            // Nothing came: wait for the session instead of spinning, partial frame or not.
            if (!read) Kcp->WaitReceivable(ReceiveWait);
        }
    }

    // One message into the accumulation buffer and every whole frame out of it.
    bool ReadFromServer(FrameSink& sink, bool& broken) {
        try {
            const int size = Kcp->PeekSize();
            if (size <= 0) return false;
            // The cache must hold the whole message before Receive. It grows on demand and is
            // never shrunk, with ReceiveBufferSize as the upper bound; a bigger message breaks the
            // session.
            if (static_cast<size_t>(size) > buffer_cache.size()) {
                if (size > NetFrame::ReceiveBufferSize) {
                    channel->Fail(Generation, "message of " + std::to_string(size) + " bytes exceeds the frame limit");
                    broken = true;
                    return false;
                }
                buffer_cache.resize(static_cast<size_t>(size));
            }
            const int n = Kcp->Receive(buffer_cache);
            if (n <= 0) return false;
            // A message may be larger than the room left after a partial frame: take it in
            // pieces, each extraction frees room for the next.
            size_t taken = 0;
            while (taken < static_cast<size_t>(n)) {
                // With a 100-byte buffer holding 30 bytes, a 90-byte message first gives a piece
                // of 70. If the scan leaves 10, the last 20 bytes follow at offset 10. A
                // successful scan has to leave free room, or piece would be 0 and the loop would
                // not advance.
                const size_t piece = std::min(buffer.size() - index, static_cast<size_t>(n) - taken);
                std::memcpy(buffer.data() + index, buffer_cache.data() + taken, piece);
                taken += piece;
                // Loaded anew for each piece, so a change of the client's setting applies from the
                // next extraction.
                payload.needCode = needCode.load();
                const FrameScan scan = ReadUdpBuffer(buffer, static_cast<int64_t>(index + piece), payload, sink, Generation);
                if (!scan.ok) {
                    engine::Log::Error(scan.Describe());
                    channel->Fail(Generation, "invalid frame");
                    broken = true;
                    return false;
                }
                // The unfinished frame is expected at the front of buffer, and the next piece is
                // appended right behind it.
                index = static_cast<size_t>(scan.remain);
            }
            return true;
        } catch (const std::exception& e) {
            engine::Log::Exception(e);
            channel->Fail(Generation, "receive failed");
            broken = true;
            return false;
        }
    }

    bool Stopping() {
        std::lock_guard lock(wakeLock);
        return stop;
    }

    const int Generation;
    const HeartbeatOptions Heartbeat;
    const std::chrono::milliseconds ReceiveWait;
    const std::shared_ptr<Channel> channel;
    const std::shared_ptr<engine::KcpUdpSession> Kcp;
    bool announced = false;  // main thread: "connected" logged once the socket is up

private:
    // Its first index bytes are a partial frame carried over between messages. Only the receive
    // thread uses the buffers and index, so they need no lock.
    Bytes buffer;
    Bytes buffer_cache;
    size_t index = 0;
    const std::shared_ptr<const CipherKeys> keys;
    const std::atomic<bool>& needCode;
    PayloadOptions payload;

    std::mutex wakeLock;
    std::condition_variable wake;
    bool stop = false;
    std::thread heartBeat;
    std::thread receiveThread;
};

// ---- creation and public operations ----

UDPNet::UDPNet(PassKey, std::string addr, int port, Options options)
    : NetClientBase(std::move(addr), port), options(std::move(options)), channel(std::make_shared<Channel>()) {}

// Sessions refer to needCode in this object, so their threads must be joined before the members
// are destroyed.
UDPNet::~UDPNet() { CloseAll(); }

std::shared_ptr<UDPNet> UDPNet::NewInstance(std::string addr, int port, engine::Node* trans, Callback connected) {
    return NewInstance(std::move(addr), port, trans, std::move(connected), Options{});
}

std::shared_ptr<UDPNet> UDPNet::NewInstance(std::string addr, int port, engine::Node* trans, Callback connected,
                                            Options options) {
    // Shared ownership is required: the updater holds a share, and Reconnect calls
    // shared_from_this.
    auto client = std::make_shared<UDPNet>(PassKey{}, std::move(addr), port, std::move(options));
    if (trans) {
        // The updater is bound before connecting because ConnectToServer hands the connected
        // callback to lastComponent. With a null trans that callback is dropped and no updater
        // pumps the client.
        Updater* updater = trans->AddComponent<Updater>();
        client->lastComponent = updater;
        updater->SetUdp(client);
    }
    client->ConnectToServer(std::move(connected));
    client->obj = trans;
    return client;
}

void UDPNet::SendDataToServer(std::span<const uint8_t> bytes) {
    // The local share keeps the session alive through the send even if CloseAll runs meanwhile.
    // Without a session the bytes are dropped.
    const std::shared_ptr<Session> session = CurrentSession();
    if (!session) return;
    // The session would refuse it and the channel would break, losing what was queued.
    if (bytes.size() > session->Kcp->MaxMessageSize()) {
        engine::Log::Error(fmt::format("frame of {0} bytes not sent: a KCP message carries at most {1} bytes",
                                       bytes.size(), session->Kcp->MaxMessageSize()));
        return;
    }
    session->Send(bytes);
}

// Computed from the options alone, so it can be asked before connecting.
size_t UDPNet::MaxFrameSize() const { return engine::Kcp::MaxMessageSizeFor(options.Kcp); }

void UDPNet::OnDisconnected(Callback call) {
    // The client keeps its own copy because the updater's is used up by one report; Reconnect arms
    // the new updater from this one.
    disEvent = call;
    if (Updater* updater = lastComponent.Get()) updater->ListenDisConnected(std::move(call));
}

void UDPNet::Reconnect(Callback connted) {
    // While connected this does nothing, and the callback passed in is dropped.
    if (IsConnected()) return;
    CloseAll();
    // The earlier updater would keep pumping this client with stale callbacks.
    std::shared_ptr<UDPNet> keep = shared_from_this();
    // previous->udp may be the last other owner of this client, so keep has to exist before it is
    // reset.
    if (Updater* previous = lastComponent.Get()) {
        previous->udp.reset();
        previous->connected = nullptr;
        previous->disconnected = nullptr;
        engine::Destroy(previous);
    }
    lastComponent = nullptr;
    if (engine::Node* node = obj.Get()) {
        Updater* updater = node->AddComponent<Updater>();
        lastComponent = updater;
        updater->SetUdp(keep);
        updater->ListenDisConnected(disEvent);
    }
    ConnectToServer(std::move(connted));
}

void UDPNet::CloseAll() {
    std::shared_ptr<Session> session;
    {
        std::lock_guard lock(sessionLock);
        // Moving the pointer out under the lock lets one caller do the closing; a repeated call
        // finds null and returns. The joins then happen without sessionLock held.
        session = std::move(socket);
    }
    if (!session) return;
    // Threads first: nothing of this session may act once it is gone.
    session->Stop();
    try {
        // Sent directly rather than through Session::Send, so a failure here is logged but not
        // reported as a disconnect.
        session->Kcp->Send(NetFrame::closeBytes);
    } catch (const std::exception& e) {
        engine::Log::Exception(e);
    }
    session->Kcp->Close();
    engine::Log::Error("close");
    // Cleared after the receive thread has ended, so it cannot push further frames of this
    // session.
    channel->receiveQueue.Clear();
}

bool UDPNet::IsConnected() const {
    const std::shared_ptr<Session> session = CurrentSession();
    return session && session->Kcp->IsConnected();
}

std::string UDPNet::DisconnectReason() const {
    // Fail writes the string from other threads. The text survives a reconnect until the next
    // failure replaces it.
    std::lock_guard lock(channel->reasonLock);
    return channel->reason;
}

uint16_t UDPNet::LocalPort() const {
    const std::shared_ptr<Session> session = CurrentSession();
    return session ? session->Kcp->LocalPort() : 0;
}

std::optional<Bytes> UDPNet::DecryptFromBytes(std::span<const uint8_t> cryptBytes, std::span<const uint8_t> tmpkey,
                                              std::span<const uint8_t> tmpiv) {
    return PayloadCipher::DecryptFromBytes(cryptBytes, tmpkey, tmpiv);
}

std::shared_ptr<UDPNet::Session> UDPNet::CurrentSession() const {
    std::lock_guard lock(sessionLock);
    return socket;
}

// ---- connect ----

namespace {

std::string ConnectErrorText(const std::string& error, const std::string& addr, int port) {
    return fmt::format("{0}\n连接超时，服务器没有响应！线程终结\n{1}:{2}", error, addr, port);
}

}  // namespace

void UDPNet::ConnectToServer(Callback onConnected) {
    if (Addr.empty()) {
        engine::Application::Quit();
        return;
    }
    const int sessionGeneration = ++generation;
    // Published before the flags are cleared, so a failure of the older session arriving after
    // this is refused instead of raising them again.
    channel->generation.store(sessionGeneration);
    channel->connectError.store(false);
    channel->setupFailed.store(false);
    channel->heartBeatNoReply.store(0);
    try {
        auto kcp = std::make_shared<engine::KcpUdpSession>(options.Conv, options.Kcp);
        std::weak_ptr<Channel> weakChannel = channel;
        // Registered before Connect so that a death during connecting is heard. It captures copies
        // and a weak pointer, not the client, so a notice that outlives the channel does nothing.
        kcp->OnDead([weakChannel, sessionGeneration, addr = Addr, port = Port](const std::string& reason,
                                                                              bool connecting) {
            const auto shared = weakChannel.lock();
            if (!shared) return;
            if (!connecting) return shared->Fail(sessionGeneration, "session dead: " + reason);
            engine::Log::Error(ConnectErrorText(reason, addr, port));
            shared->Fail(sessionGeneration, "connect setup failed");
        });
        kcp->Connect(Addr, Port);
        auto session = std::make_shared<Session>(sessionGeneration, options, needCode, channel, std::move(kcp));
        {
            // Stored before the threads start, so CloseAll can find and stop the session if
            // starting one of them throws.
            std::lock_guard lock(sessionLock);
            socket = session;
        }
        session->Start();
        if (Updater* updater = lastComponent.Get()) updater->SetOnConnected(std::move(onConnected));
        // A name is still being resolved: the pump announces the session once it is up.
        if (session->Kcp->IsConnected()) {
            session->announced = true;
            engine::Log::Info("服务器连接成功");
        }
    } catch (const std::exception& e) {
        engine::Log::Error(ConnectErrorText(e.what(), Addr, Port));
        channel->Fail(sessionGeneration, "connect setup failed");
        // Reported on the next frame, as TCP does: a disconnect callback that reconnects
        // must not recurse once per failed attempt.
        channel->setupFailed.store(true);
        CloseAll();
    }
}

// ---- main thread: pump ----

void UDPNet::Pump(Updater& updater) {
    const std::shared_ptr<Session> session = CurrentSession();
    if (!session) {
        // A failed setup leaves no session, so this flag is the only way to its report.
        // connectError was raised by the same Fail and is cleared with it. After a plain CloseAll
        // nothing is reported.
        if (channel->setupFailed.exchange(false)) {
            channel->connectError.store(false);
            updater.ReportDisconnect();
        }
        return;
    }
    session->Kcp->Update();
    const bool connectedNow = session->Kcp->IsConnected();
    // init becomes true only after a frame that saw the connection up. A session still connecting
    // therefore falls through to the return below instead of counting as lost.
    if (channel->connectError.exchange(false) || (updater.init && !connectedNow)) {
        if (!connectedNow) {
            // The session may end before its death notice arrives; the reason is the same.
            const std::string dead = session->Kcp->DeadReason();
            // If the death notice came first, Fail ignores this call and the earlier reason stays.
            channel->Fail(session->Generation, dead.empty() ? "session closed" : "session dead: " + dead);
            channel->connectError.store(false);  // reported right here
        }
        updater.ReportDisconnect();
        return;
    }
    if (!connectedNow) return;
    // The limit itself is still allowed: with MaxNoReply 3, a count of 3 passes and 4 ends the
    // connection.
    if (channel->heartBeatNoReply.load() > options.Heartbeat.MaxNoReply) {
        channel->Fail(session->Generation, "heartbeat timeout");
        channel->connectError.store(false);  // reported right here
        updater.ReportDisconnect();
        CloseAll();
        return;
    }
    if (!session->announced) {
        session->announced = true;
        engine::Log::Info("服务器连接成功");
    }
    updater.init = true;
    // Taken out and cleared before the call, so it runs once, and ahead of the first dispatch, so
    // handlers it registers are in place for messages already queued.
    if (Callback onConnected = std::move(updater.connected)) {
        updater.connected = nullptr;
        onConnected();
    }
    Dispatch(channel->receiveQueue, session->Generation, channel->heartBeatNoReply);
}

// ---- Updater ----

void UDPNet::Updater::SetUdp(std::shared_ptr<UDPNet> client) {
    udp = std::move(client);
    // A newly bound updater has not seen a connection yet; a leftover true would make Pump report
    // a connecting session as lost.
    init = false;
    if (engine::Node* node = GetNode()) {
        node->SetParent(nullptr);
        engine::SceneManager::DontDestroyOnLoad(node);
    }
}

void UDPNet::Updater::SetOnConnected(Callback a) { connected = std::move(a); }

void UDPNet::Updater::ListenDisConnected(Callback dis) { disconnected = std::move(dis); }

void UDPNet::Updater::ConnectedFailed() {
    // Raises the flag without recording a reason. The next Pump reports it if a session exists; a
    // later connect clears it.
    if (udp) udp->channel->connectError.store(true);
}

int UDPNet::Updater::HeartBeatNoReply() const { return udp ? udp->channel->heartBeatNoReply.load() : 0; }

void UDPNet::Updater::ReportDisconnect() {
    // The callback is moved out first because it may reconnect, which rewires the updaters. Each
    // armed callback thus fires at most once, and no member is touched after the call.
    Callback onDisconnected = std::move(disconnected);
    disconnected = nullptr;
    if (udp) udp->channel->heartBeatNoReply.store(0);
    if (onDisconnected) onDisconnected();
}

void UDPNet::Updater::Update() {
    // A callback may replace this updater; the client stays alive until the pump returns.
    if (std::shared_ptr<UDPNet> client = udp) client->Pump(*this);
}

void UDPNet::Updater::OnApplicationFocus(bool focused) {
    std::shared_ptr<UDPNet> client = udp;
    if (!focused || !client || !client->CurrentSession()) return;
    if (!client->IsConnected()) {
        ReportDisconnect();
        client->CloseAll();
        return;
    }
    // Probes the connection as soon as focus returns instead of waiting for the interval, and
    // counts as unanswered like a regular heartbeat.
    client->SendDataToServer(NetFrame::heartBeatBytes);
    client->channel->heartBeatNoReply.fetch_add(1);
}

void UDPNet::Updater::OnApplicationQuit() {
    if (std::shared_ptr<UDPNet> client = udp) client->CloseAll();
}

void UDPNet::Updater::OnDestroy() {
    connected = nullptr;
    disconnected = nullptr;
    // Drops the updater's share of the client; if it was the last one, the client's destructor
    // closes the session.
    udp.reset();
}

}  // namespace zorvan
