/*
 * Runs one TCP connection at a time: socket callbacks and a heartbeat thread do the network work,
 * and the main thread pumps the results. A connect bumps connectionVersion and publishes the
 * socket with its send and receive contexts; work begun for an earlier socket or version then
 * fails its checks and drops out. Received bytes are cut into records and queued for Pump to
 * dispatch. A failure sets the state and connectError, from which Pump runs the disconnect
 * callback and closes the socket that is left. connectionLock guards the socket, contexts, state
 * and reason.
 */
#include "src/net/TcpNet.h"

#include <fmt/format.h>

#include "engine/core/Instantiate.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/core/SceneManager.h"
#include "engine/net/TcpSocket.h"
#include "engine/runtime/Application.h"
#include "src/net/FrameReader.h"
#include "src/net/PayloadCipher.h"

namespace zorvan {

using engine::Log::Error;
using engine::Log::Info;
using engine::Log::Warning;

namespace {

// Shared by all clients in the process: while it is set, CheckHearBeat sends heartbeats without
// counting them as unanswered.
std::atomic<bool> onBackEnd{false};

constexpr std::chrono::milliseconds CloseFrameTimeout{100};

std::string ConnectErrorText(const std::string& error, const std::string& addr, int port) {
    return fmt::format("{0}\n连接超时，服务器没有响应！\n{1}:{2}", error, addr, port);
}

}  // namespace

// Sending side of one connection. SendDataToServer copies the shared pointer under connectionLock
// and writes after releasing it, so the context and its socket outlive a close in between.
struct TcpNet::SendContext {
    SendContext(SocketPtr socket, int version) : Socket(std::move(socket)), Version(version) {}

    // Bytes leave in order, one write in flight, after the connect completes (the socket
    // keeps the queue); a closed context drops them.
    void Enqueue(Bytes bytes) {
        if (!closed.load()) Socket->Write(std::move(bytes));
    }
    void Close() { closed.store(true); }

    const SocketPtr Socket;
    const int Version;
    std::atomic<bool> closed{false};
};

// Receiving side of one connection. The next read is posted only after the previous one has been
// processed, so Buffer and WriteIndex need no lock.
struct TcpNet::ReceiveContext {
    ReceiveContext(const SocketPtr& socket, int version, std::shared_ptr<const CipherKeys> keys)
        : Socket(socket), SocketId(socket.get()), Version(version), Buffer(ReceiveBufferSize), Keys(std::move(keys)) {
        // Taken from the member, since the parameter has been moved from. Keys holds the snapshot
        // as long as the context lives, so a later SetKeys or ClearKeys cannot leave this pointer
        // dangling.
        Payload.keys = Keys.get();
        Payload.maxDecompressed = NetSettings::MaxDecompressedBytes();
    }

    // Weak: the pending receive holds this context, the socket must not hold it back.
    const std::weak_ptr<engine::TcpSocket> Socket;
    // Only compared, never dereferenced, so it may outlive the socket. It is checked together with
    // the version because a later socket can be allocated at the same address.
    const engine::TcpSocket* const SocketId;
    const int Version;
    Bytes Buffer;
    std::atomic<bool> Closed{false};
    // Where the pending read writes; the bytes before it belong to a partial frame.
    int WriteIndex = 0;
    const std::shared_ptr<const CipherKeys> Keys;
    PayloadOptions Payload;
};

// Ties one extraction to the connection it began on, so a close or reconnect midway through the
// buffer can stop it.
class TcpNet::ContextSink final : public FrameSink {
public:
    ContextSink(TcpNet& owner, ReceiveContext& context) : owner(owner), context(context) {}
    bool IsCurrent() override {
        return !context.Closed.load() && owner.IsCurrentConnection(context.SocketId, context.Version);
    }
    void AcknowledgeHeartbeat() override {
        // A late acknowledgement from an old connection must not reset the counter of its
        // successor.
        if (context.Version == owner.connectionVersion.load()) owner.heartBeatNoReply.store(0);
    }
    void Deliver(ReceiveData* record) override { owner.receiveQueue.Push(record); }

private:
    TcpNet& owner;
    ReceiveContext& context;
};

// ---- creation and public operations ----

TcpNet::TcpNet(PassKey, std::string addr, int port, engine::Node* trans, Options options)
    : NetClientBase(std::move(addr), port), options(std::move(options)), obj(trans) {}

TcpNet::~TcpNet() {
    // Closing a current socket bumps the version, which ends the heartbeat loop; the join below
    // relies on that.
    CloseSocketInternal(CurrentSocket(), true);
    JoinHeartBeats(true);
}

std::shared_ptr<TcpNet> TcpNet::NewInstance(std::string addr, int port, engine::Node* trans, Callback connected) {
    return NewInstance(std::move(addr), port, trans, std::move(connected), Options{});
}

std::shared_ptr<TcpNet> TcpNet::NewInstance(std::string addr, int port, engine::Node* trans, Callback connected,
                                            Options options) {
    auto client = std::make_shared<TcpNet>(PassKey{}, std::move(addr), port, trans, std::move(options));
    if (trans) {
        Updater* updater = trans->AddComponent<Updater>();
        client->lastComponent = updater;
        // Must come before connecting: SetTcp clears connectError and would wipe out a failure the
        // new attempt had already reported.
        updater->SetTcp(client);
    }
    // Left until after construction, because weak_from_this yields nothing until a shared_ptr owns
    // the client.
    client->ConnectToServer(std::move(connected));
    return client;
}

void TcpNet::SendDataToServer(std::vector<uint8_t> bytes) {
    if (bytes.empty()) return;
    std::shared_ptr<SendContext> context;
    {
        std::lock_guard lock(connectionLock);
        const bool live = connectionState == ConnectionState::Connecting || connectionState == ConnectionState::Connected;
        // ConnectToServer bumps the version before it publishes a new socket. The version test
        // keeps bytes sent in that gap from going to the old one; they are dropped without notice.
        if (!socket || !sendContext || sendContext->Socket != socket ||
            sendContext->Version != connectionVersion.load() || !live)
            return;
        context = sendContext;
    }
    // Called without connectionLock, which OnSendFailed also takes when a write fails.
    context->Enqueue(std::move(bytes));
}

void TcpNet::OnDisconnected(Callback call) {
    // A copy is kept because Pump uses up the updater's callback on a disconnect; Reconnect arms
    // the updater again from here.
    disEvent = call;
    if (Updater* updater = lastComponent.Get()) updater->ListenDisConnected(std::move(call));
}

void TcpNet::Reconnect(Callback connted) {
    CloseSocketInternal(CurrentSocket(), true);
    Updater* updater = lastComponent.Get();
    if (!updater) {
        // After CloseAll lastComponent is null, so a new updater is added if the node still
        // exists.
        if (engine::Node* node = obj.Get()) {
            updater = node->AddComponent<Updater>();
            lastComponent = updater;
        }
    }
    if (updater) {
        updater->SetTcp(shared_from_this());
        updater->ListenDisConnected(disEvent);
    }
    ConnectToServer(std::move(connted));
    // Joins threads of earlier versions only: closing version 5 makes it 6 and connecting makes it
    // 7, so the thread of 5 is collected and one of 7 stays.
    JoinHeartBeats(false);
}

void TcpNet::CloseAll() {
    // The caller may be the updater, which holds the last reference: released on return.
    std::shared_ptr<TcpNet> keep;
    if (Updater* updater = lastComponent.Get()) {
        // Dropped without a call: a deliberate close is not reported as a disconnect.
        updater->disconnected = nullptr;
        keep = std::move(updater->tcp);
        engine::Destroy(updater);
    }
    lastComponent = nullptr;
    CloseSocketInternal(CurrentSocket(), true);
    JoinHeartBeats(true);
}

ConnectionState TcpNet::State() const {
    std::lock_guard lock(connectionLock);
    return connectionState;
}

int TcpNet::ConnectionVersion() const { return connectionVersion.load(); }

std::string TcpNet::DisconnectReason() const {
    std::lock_guard lock(connectionLock);
    // Closing does not touch the text, so the reason can still be read after Pump has closed the
    // failed socket.
    return disconnectReason;
}

std::optional<Bytes> TcpNet::DecryptFromBytes(std::span<const uint8_t> cryptBytes, size_t offset, size_t count,
                                              std::span<const uint8_t> tmpkey, std::span<const uint8_t> tmpiv) {
    return PayloadCipher::DecryptFromBytes(cryptBytes, offset, count, tmpkey, tmpiv);
}

std::optional<Bytes> TcpNet::DecryptFromBytes(std::span<const uint8_t> cryptBytes, std::span<const uint8_t> tmpkey,
                                              std::span<const uint8_t> tmpiv) {
    return PayloadCipher::DecryptFromBytes(cryptBytes, tmpkey, tmpiv);
}

bool TcpNet::OnBackEnd() { return onBackEnd.load(); }
void TcpNet::SetOnBackEnd(bool value) { onBackEnd.store(value); }

// ---- connect ----

void TcpNet::ConnectToServer(Callback onConnected) {
    if (Addr.empty()) {
        engine::Application::Quit();
        return;
    }
    int version = 0;
    {
        std::lock_guard lock(connectionLock);
        // Retires the callbacks and heartbeat thread of an earlier connection before the new
        // socket exists.
        version = ++connectionVersion;
        connectionState = ConnectionState::Connecting;
    }
    WakeHeartBeats();
    const std::string addr = Addr;
    const int port = Port;
    SocketPtr attempt;
    try {
        attempt = std::make_shared<engine::TcpSocket>();
        bool published = false;
        {
            std::lock_guard lock(connectionLock);
            // The lock was released while the socket was created, so a newer connect may have
            // taken over; this attempt is then closed unpublished.
            if (version == connectionVersion.load() && connectionState == ConnectionState::Connecting) {
                socket = attempt;
                currentSocket.store(attempt.get());
                sendContext = std::make_shared<SendContext>(attempt, version);
                receiveContext = std::make_shared<ReceiveContext>(attempt, version, NetSettings::Keys());
                published = true;
            }
        }
        if (!published) {
            attempt->Close();
            return;
        }
        // The callbacks hold the client weakly, so a pending connect or write does not keep it
        // alive.
        const std::weak_ptr<TcpNet> weak = weak_from_this();
        const engine::TcpSocket* raw = attempt.get();
        attempt->OnWriteError([weak, raw, version](const std::string& error) {
            if (auto self = weak.lock()) self->OnSendFailed(raw, version, error);
        });
        const std::weak_ptr<engine::TcpSocket> weakSocket = attempt;
        attempt->Connect(addr, port, options.ConnectTimeout,
                         [weak, weakSocket, version, onConnected, addr, port](const std::string& error, bool setUp) {
                             auto self = weak.lock();
                             auto target = weakSocket.lock();
                             if (self && target)
                                 self->OnConnectCompleted(target, version, error, setUp, onConnected, addr, port);
                         });
    } catch (const std::exception& e) {
        Error(ConnectErrorText(e.what(), addr, port));
        // attempt is null if creating the socket threw. MarkConnectionFailed then matches by
        // version alone, and CloseSocketInternal returns at once.
        MarkConnectionFailed(attempt.get(), version, "connect setup failed");
        CloseSocketInternal(attempt, false);
    }
}

void TcpNet::OnConnectCompleted(const SocketPtr& target, int version, const std::string& error, bool setUp,
                                Callback onConnected, const std::string& addr, int port) {
    if (!error.empty()) {
        if (IsCurrentConnection(target.get(), version)) Error(ConnectErrorText(error, addr, port));
        // A bad port or a name that does not resolve never reached the server.
        MarkConnectionFailed(target.get(), version, setUp ? "connect setup failed" : "connect failed");
        CloseSocketInternal(target, false);
        return;
    }
    // Closed or replaced while connecting: the leftover socket is closed and no failure is
    // reported.
    if (!IsCurrentConnection(target.get(), version)) {
        CloseSocketInternal(target, false);
        return;
    }
    const std::string noDelayError = target->SetNoDelay(true);
    if (!noDelayError.empty()) {
        Error(noDelayError);
        MarkConnectionFailed(target.get(), version, "socket setup failed");
        CloseSocketInternal(target, false);
        return;
    }
    std::shared_ptr<ReceiveContext> context;
    {
        std::lock_guard lock(connectionLock);
        // The earlier check ran without the lock, so it is repeated together with the state
        // change. If a close came in between, context stays null.
        if (version == connectionVersion.load() && socket == target && connectionState == ConnectionState::Connecting) {
            connectionState = ConnectionState::Connected;
            context = receiveContext;
        }
    }
    if (!context) {
        CloseSocketInternal(target, false);
        return;
    }
    // Set before the heartbeat thread starts, so the first heartbeat is due one full interval
    // after this connect instead of being measured from an older connection.
    lastSendSec.store(options.Heartbeat.NowSeconds());
    heartBeatNoReply.store(0);
    {
        std::lock_guard lock(connectedLock);
        connected = std::move(onConnected);
    }
    ReceiveMsgFromServer(context, 0);
    StartHeartBeat(version);
    Info("服务器连接成功");
}

bool TcpNet::IsCurrentConnection(const engine::TcpSocket* target, int version) const {
    // Reads two atomics without connectionLock, so the answer can be outdated at once; code that
    // changes the state compares again under the lock.
    return target && target == currentSocket.load() && version == connectionVersion.load();
}

TcpNet::SocketPtr TcpNet::CurrentSocket() const {
    std::lock_guard lock(connectionLock);
    return socket;
}

// ---- receive ----

void TcpNet::ReceiveMsgFromServer(const std::shared_ptr<ReceiveContext>& context, int index) {
    if (!context || context->Closed.load() || !IsCurrentConnection(context->SocketId, context->Version)) return;
    // An index equal to the size means a partial frame fills the buffer. Reading on would post an
    // empty read, and a result of 0 bytes would pass for a remote close.
    if (index < 0 || index >= static_cast<int>(context->Buffer.size())) {
        MarkConnectionFailed(context->SocketId, context->Version, "receive buffer overflow");
        return;
    }
    SocketPtr target = context->Socket.lock();
    if (!target) return;
    context->WriteIndex = index;
    const std::weak_ptr<TcpNet> weak = weak_from_this();
    try {
        // The callback owns the context, which keeps Buffer alive until the read ends even if the
        // connection is closed meanwhile.
        target->Read(std::span<uint8_t>(context->Buffer).subspan(static_cast<size_t>(index)),
                     [weak, context](const std::string& error, size_t bytes) {
                         if (auto self = weak.lock()) self->OnReceiveCompleted(context, error, bytes);
                     });
    } catch (const std::exception& e) {
        engine::Log::Exception(e);
        MarkConnectionFailed(context->SocketId, context->Version, "begin receive failed");
    }
}

void TcpNet::OnReceiveCompleted(const std::shared_ptr<ReceiveContext>& context, const std::string& error,
                                size_t bytes) {
    const bool current = !context->Closed.load() && IsCurrentConnection(context->SocketId, context->Version);
    if (!error.empty()) {
        if (current) Error(error);
        // Has no effect for a stale connection, because MarkConnectionFailed compares socket and
        // version itself.
        MarkConnectionFailed(context->SocketId, context->Version, "receive failed");
        return;
    }
    if (!current) return;
    if (bytes == 0) {
        MarkConnectionFailed(context->SocketId, context->Version, "remote closed");
        return;
    }
    ContextSink sink(*this, *context);
    // Read afresh for each completed read, so a change of needCode applies from the next one.
    context->Payload.needCode = needCode.load();
    // The count includes bytes kept from before: WriteIndex 5 plus 7 new bytes gives 12. If the
    // last 3 are an incomplete frame, they move to the start and the next read begins at index 3.
    const FrameScan scan = ReadBuffer(context->Buffer, static_cast<int64_t>(context->WriteIndex) + static_cast<int64_t>(bytes),
                                      context->Payload, sink, context->Version);
    if (!scan.ok) {
        // NotCurrent means the connection was closed or replaced during extraction, which is not
        // worth an error line.
        if (scan.fault != FrameFault::NotCurrent) Error(scan.Describe());
        MarkConnectionFailed(context->SocketId, context->Version, "invalid frame or decrypt failed");
        return;
    }
    ReceiveMsgFromServer(context, scan.remain);
}

// ---- failure and close ----

void TcpNet::OnSendFailed(const engine::TcpSocket* target, int version, const std::string& error) {
    std::shared_ptr<SendContext> context;
    {
        std::lock_guard lock(connectionLock);
        if (sendContext && sendContext->Socket.get() == target && sendContext->Version == version) context = sendContext;
    }
    // The exchange lets only the first write error of a connection through.
    if (!context || context->closed.exchange(true)) return;
    if (!error.empty() && IsCurrentConnection(target, version)) Error(error);
    MarkConnectionFailed(target, version, "send failed");
}

// Records a failure from whichever thread noticed it and leaves the disconnect callback to Pump.
// Only the first failure of a live connection counts: later ones find the state Failed and keep
// the first reason.
void TcpNet::MarkConnectionFailed(const engine::TcpSocket* target, int version, const std::string& reason) {
    bool changed = false;
    {
        std::lock_guard lock(connectionLock);
        const bool live = connectionState == ConnectionState::Connecting || connectionState == ConnectionState::Connected;
        if (version == connectionVersion.load() && (!target || target == socket.get()) && live) {
            connectionState = ConnectionState::Failed;
            disconnectReason = reason;
            changed = true;
        }
    }
    if (!changed) return;
    if (!reason.empty()) Warning("network disconnected: " + reason);
    connectError.store(true);
}

// Detaches target if it is still the current socket, then closes it. For a socket that was already
// replaced only the close itself runs, so the newer connection keeps its state, contexts and
// queue.
void TcpNet::CloseSocketInternal(const SocketPtr& target, bool sendCloseFrame) {
    if (!target) return;
    std::shared_ptr<SendContext> send;
    std::shared_ptr<ReceiveContext> receive;
    {
        std::lock_guard lock(connectionLock);
        if (target == socket) {
            send = std::move(sendContext);
            receive = std::move(receiveContext);
            // From here on, callbacks, queued records and the heartbeat thread of this connection
            // count as stale.
            ++connectionVersion;
            connectionState = ConnectionState::Closing;
            socket.reset();
            currentSocket.store(nullptr);
            connectionState = ConnectionState::Disconnected;
        }
    }
    if (receive) {
        WakeHeartBeats();
        send->Close();
        receive->Closed.store(true);
        // A receive that has passed its IsCurrent check can still push a record after this;
        // DispatchMessages drops it by version.
        receiveQueue.Clear();
    }
    try {
        // Done outside connectionLock, so other threads need not wait behind a close that carries
        // a timeout.
        if (sendCloseFrame) target->Close(NetFrame::closeBytes, CloseFrameTimeout);
        else target->Close();
        Info("network is closed!");
    } catch (const std::exception& e) {
        engine::Log::Exception(e);
    }
}

// ---- heartbeat ----

void TcpNet::WakeHeartBeats() {
    { std::lock_guard lock(versionSignal->mutex); }
    // A heartbeat thread holds the mutex from testing the version until it sleeps. Taking the
    // mutex once before notifying keeps the wake-up from falling into that gap and being lost.
    versionSignal->wake.notify_all();
}

void TcpNet::StartHeartBeat(int version) {
    const std::weak_ptr<TcpNet> weak = weak_from_this();
    // Shared with the thread, which may still be waiting on it after the client is gone.
    const std::shared_ptr<VersionSignal> signal = versionSignal;
    const std::chrono::milliseconds tick = options.Heartbeat.Tick;
    // The thread holds the client only during a check, so it never keeps it alive.
    std::thread thread([weak, signal, tick, version] {
        for (;;) {
            {
                std::unique_lock lock(signal->mutex);
                // True means the version has moved on and the thread ends; a plain timeout gives
                // false and leads to a check.
                if (signal->wake.wait_for(lock, tick, [&] { return signal->version.load() != version; })) return;
            }
            auto self = weak.lock();
            if (!self) return;
            self->CheckHearBeat(version);
        }
    });
    std::lock_guard lock(heartBeatLock);
    heartBeats.emplace_back(version, std::move(thread));
}

void TcpNet::CheckHearBeat() { CheckHearBeat(connectionVersion.load()); }

void TcpNet::CheckHearBeat(int version) {
    SocketPtr target;
    {
        std::lock_guard lock(connectionLock);
        if (!socket || version != connectionVersion.load() || connectionState != ConnectionState::Connected) return;
        target = socket;
    }
    const int64_t now = options.Heartbeat.NowSeconds();
    // Measured from the last heartbeat; other messages sent do not postpone it.
    if (now - lastSendSec.load() < options.Heartbeat.Interval.count()) return;
    lastSendSec.store(now);
    const bool away = onBackEnd.load();
    if (!away) heartBeatNoReply.fetch_add(1);
    SendDataToServer(Bytes(NetFrame::heartBeatBytes.begin(), NetFrame::heartBeatBytes.end()));
    // With the defaults and no replies, heartbeats at 25, 50 and 75 seconds raise the counter to
    // 3; the one at 100 makes it 4, which exceeds MaxNoReply and fails the connection.
    if (!away && heartBeatNoReply.load() > options.Heartbeat.MaxNoReply)
        MarkConnectionFailed(target.get(), version, "heartbeat timeout");
}

// Moves the chosen threads out under heartBeatLock and joins them after releasing it. Their
// version must already be outdated, or the join would wait on a loop that is still running.
void TcpNet::JoinHeartBeats(bool all) {
    std::vector<std::pair<int, std::thread>> finished;
    {
        std::lock_guard lock(heartBeatLock);
        const int current = connectionVersion.load();
        for (auto it = heartBeats.begin(); it != heartBeats.end();) {
            if (all || it->first != current) {
                finished.push_back(std::move(*it));
                it = heartBeats.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Spares the join a wait of up to one Tick.
    WakeHeartBeats();
    for (auto& [version, thread] : finished) {
        // The last reference may be dropped on a heartbeat thread itself; it ends on its own.
        if (thread.get_id() == std::this_thread::get_id()) thread.detach();
        else thread.join();
    }
}

// ---- main thread: pump and dispatch ----

void TcpNet::Pump(Updater& updater) {
    if (connectError.exchange(false)) {
        Callback disconnected = std::move(updater.disconnected);
        // Emptied before the call, so a callback that reconnects can arm a new one without losing
        // it here.
        updater.disconnected = nullptr;
        heartBeatNoReply.store(0);
        // Only the socket that failed is closed, so a Reconnect from the callback survives.
        const SocketPtr failed = CurrentSocket();
        try {
            if (disconnected) disconnected();
        } catch (...) {
            // The same clean-up as after a normal return, done before the exception travels on.
            CloseSocketInternal(failed, true);
            JoinHeartBeats(false);
            throw;
        }
        CloseSocketInternal(failed, true);
        JoinHeartBeats(false);
        return;
    }
    if (State() != ConnectionState::Connected) return;
    Callback onConnected;
    {
        std::lock_guard lock(connectedLock);
        // Taken under the lock and called after it, since a callback that uses SetOnConnected
        // would lock connectedLock again.
        onConnected = std::move(connected);
        connected = nullptr;
    }
    if (onConnected) onConnected();
    StartToReadMsg();
}

void TcpNet::StartToReadMsg() {
    Dispatch(receiveQueue, connectionVersion.load(), heartBeatNoReply);
}

// ---- Updater ----

void TcpNet::Updater::SetTcp(std::shared_ptr<TcpNet> client) {
    tcp = std::move(client);
    if (!tcp) return;
    tcp->connectError.store(false);
    tcp->heartBeatNoReply.store(0);
    if (engine::Node* node = GetNode()) {
        node->SetParent(nullptr);
        engine::SceneManager::DontDestroyOnLoad(node);
    }
}

void TcpNet::Updater::SetOnConnected(Callback a) {
    if (!tcp) return;
    std::lock_guard lock(tcp->connectedLock);
    tcp->connected = std::move(a);
}

void TcpNet::Updater::ListenDisConnected(Callback dis) { disconnected = std::move(dis); }

void TcpNet::Updater::ConnectedFailed() {
    // Raises the same flag as a real failure, so the next Pump runs the disconnect callback and
    // closes the socket.
    if (tcp) tcp->connectError.store(true);
}

void TcpNet::Updater::IncrementHeartBeatNoReply() {
    // Only counts; the limit is compared when CheckHearBeat next sends a heartbeat in the
    // foreground.
    if (tcp) tcp->heartBeatNoReply.fetch_add(1);
}

void TcpNet::Updater::ResetHeartBeatNoReply() {
    if (tcp) tcp->heartBeatNoReply.store(0);
}

int TcpNet::Updater::HeartBeatNoReply() const { return tcp ? tcp->heartBeatNoReply.load() : 0; }

void TcpNet::Updater::Update() {
    // A callback may unbind this updater; the client stays alive until the pump returns.
    if (std::shared_ptr<TcpNet> client = tcp) client->Pump(*this);
}

void TcpNet::Updater::OnApplicationFocus(bool focused) {
    if (!focused) {
        SetOnBackEnd(true);
        return;
    }
    SetOnBackEnd(false);
    if (!tcp || tcp->State() != ConnectionState::Connected) return;
    // Counting starts afresh after the pause. A heartbeat goes out at once, and the next is due a
    // full interval later.
    tcp->heartBeatNoReply.store(0);
    tcp->SendDataToServer(Bytes(NetFrame::heartBeatBytes.begin(), NetFrame::heartBeatBytes.end()));
    tcp->lastSendSec.store(tcp->options.Heartbeat.NowSeconds());
}

void TcpNet::Updater::OnApplicationQuit() {
    // The copy keeps the client alive while CloseAll unbinds this updater.
    if (std::shared_ptr<TcpNet> client = tcp) client->CloseAll();
}

void TcpNet::Updater::OnDestroy() {
    disconnected = nullptr;
    // If this was the last reference, the destructor closes the socket and joins the heartbeat
    // threads here.
    tcp.reset();
}

}  // namespace zorvan
