#pragma once
// The client's TCP connection to the game server. Socket completions and frame extraction run
// on the socket's own thread, a heartbeat thread per connection ticks every second, and decoded
// messages reach the main thread through a lock-free queue that the Updater component drains
// once per frame; every callback into the game logic runs there. Every piece of per-connection
// state carries a connection version, so leftovers of an earlier socket never act on the
// current one. Failures end in one disconnect callback; reconnecting is the caller's choice.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "src/net/FrameFormat.h"
#include "src/net/HeartbeatOptions.h"
#include "src/net/MessageQueue.h"
#include "src/net/NetClientBase.h"

namespace zorvan::engine {
class Node;
class TcpSocket;
}  // namespace zorvan::engine

namespace zorvan {

enum class ConnectionState : int { Disconnected = 0, Connecting = 1, Connected = 2, Closing = 3, Failed = 4 };

class TcpNet : public NetClientBase, public std::enable_shared_from_this<TcpNet> {
    struct PassKey {};

public:
    static constexpr int TCPDataLen = NetFrame::TCPDataLen;
    static constexpr int TCPMsgIdLen = NetFrame::TCPMsgIdLen;
    static constexpr int ReceiveBufferSize = NetFrame::ReceiveBufferSize;
    static constexpr int MaxPacketDataLength = NetFrame::MaxPacketDataLength;
    static constexpr int heartBeatId = NetFrame::heartBeatId;

    // Deployment knobs; the defaults are the protocol's.
    struct Options {
        HeartbeatOptions Heartbeat;
        // The connect gives up after this long (the socket layer needs a bound).
        std::chrono::milliseconds ConnectTimeout{30000};
    };

    // The per-frame pump on the host node: dispatch, connected and disconnect callbacks.
    class Updater : public engine::Component {
    public:
        void SetTcp(std::shared_ptr<TcpNet> tcp);
        void SetOnConnected(Callback a);
        void ListenDisConnected(Callback dis);
        void ConnectedFailed();
        void IncrementHeartBeatNoReply();
        void ResetHeartBeatNoReply();
        int HeartBeatNoReply() const;

        void Update() override;
        void OnApplicationFocus(bool focused) override;
        void OnApplicationQuit() override;
        void OnDestroy() override;

    private:
        friend class TcpNet;
        std::shared_ptr<TcpNet> tcp;
        Callback disconnected;
    };

    // Creates the client, adds and binds an Updater on trans, starts connecting and returns
    // at once; connected runs on the main thread once connected.
    static std::shared_ptr<TcpNet> NewInstance(std::string addr, int port, engine::Node* trans,
                                               Callback connected, Options options);
    static std::shared_ptr<TcpNet> NewInstance(std::string addr, int port, engine::Node* trans,
                                               Callback connected);
    TcpNet(PassKey, std::string addr, int port, engine::Node* trans, Options options);
    ~TcpNet();
    TcpNet(const TcpNet&) = delete;
    TcpNet& operator=(const TcpNet&) = delete;

    // Replaces the handler of msgId; an empty handler swallows the id silently.
    void RegistFunc(int msgId, Handler func_) { SetHandler(msgId, std::move(func_)); }
    // Queues a complete frame; any thread. Dropped unless connecting or connected.
    void SendDataToServer(std::vector<uint8_t> bytes);
    void OnDisconnected(Callback call);
    // Closes the current socket with the close frame, makes sure an Updater exists, re-arms
    // the disconnect callback and connects again.
    void Reconnect(Callback connted);
    // No more dispatch or callbacks; closes the current socket with the close frame.
    void CloseAll();

    // Sends a heartbeat when the interval has passed; declares the connection dead after too
    // many unanswered. Runs on the heartbeat thread; public so a host can drive it directly.
    void CheckHearBeat();

    ConnectionState State() const;
    int ConnectionVersion() const;
    // Reason of the latest failure ("remote closed", ...), empty before any.
    std::string DisconnectReason() const;
    // Updater on the host node, null after CloseAll.
    Updater* Component() const { return lastComponent.Get(); }

    // Codec helpers of the frame format.
    static std::optional<Bytes> DecryptFromBytes(std::span<const uint8_t> cryptBytes, size_t offset, size_t count,
                                                 std::span<const uint8_t> tmpkey, std::span<const uint8_t> tmpiv);
    static std::optional<Bytes> DecryptFromBytes(std::span<const uint8_t> cryptBytes, std::span<const uint8_t> tmpkey,
                                                 std::span<const uint8_t> tmpiv);
    static Bytes IntoBytesBigEnd(int32_t num) { return NetFrame::IntoBytesBigEnd(num); }
    static int32_t BytesToIntBigEnd(std::span<const uint8_t> data) { return NetFrame::BytesToIntBigEnd(data); }

    // True while the application is out of focus: heartbeats go on, no timeout is declared.
    static bool OnBackEnd();
    static void SetOnBackEnd(bool value);

    // Received payloads are encrypted; read at every receive.
    std::atomic<bool> needCode{true};

private:
    struct SendContext;
    struct ReceiveContext;
    class ContextSink;
    using SocketPtr = std::shared_ptr<engine::TcpSocket>;

    void ConnectToServer(Callback onConnected);
    void OnConnectCompleted(const SocketPtr& target, int version, const std::string& error, bool setUp,
                            Callback onConnected, const std::string& addr, int port);
    void ReceiveMsgFromServer(const std::shared_ptr<ReceiveContext>& context, int index);
    void OnReceiveCompleted(const std::shared_ptr<ReceiveContext>& context, const std::string& error, size_t bytes);
    bool IsCurrentConnection(const engine::TcpSocket* target, int version) const;
    void MarkConnectionFailed(const engine::TcpSocket* target, int version, const std::string& reason);
    void CloseSocketInternal(const SocketPtr& target, bool sendCloseFrame);
    void StartHeartBeat(int version);
    void CheckHearBeat(int version);
    void WakeHeartBeats();
    // Joins every heartbeat thread of an older version (all of them when closing).
    void JoinHeartBeats(bool all);
    void OnSendFailed(const engine::TcpSocket* target, int version, const std::string& error);
    void StartToReadMsg();
    SocketPtr CurrentSocket() const;
    void Pump(Updater& updater);

    Options options;
    engine::Ref<engine::Node> obj;
    engine::Ref<Updater> lastComponent;
    MessageQueue receiveQueue;

    // Heartbeat threads wait on this for a version change; it outlives the client while one
    // of them still runs.
    struct VersionSignal {
        std::atomic<int> version{0};
        std::mutex mutex;
        std::condition_variable wake;
    };
    const std::shared_ptr<VersionSignal> versionSignal = std::make_shared<VersionSignal>();

    // connectionLock guards the version, state, socket and contexts; never held across I/O
    // or callbacks.
    mutable std::mutex connectionLock;
    std::atomic<int>& connectionVersion = versionSignal->version;
    ConnectionState connectionState = ConnectionState::Disconnected;
    SocketPtr socket;
    std::atomic<const engine::TcpSocket*> currentSocket{nullptr};  // mirror of socket for lock-free checks
    std::shared_ptr<SendContext> sendContext;
    std::shared_ptr<ReceiveContext> receiveContext;
    std::string disconnectReason;

    // Flags the socket and heartbeat threads raise for the main thread.
    std::atomic<bool> connectError{false};
    std::atomic<int> heartBeatNoReply{0};
    std::atomic<int64_t> lastSendSec{0};

    // Handed from the connect completion to the main thread.
    std::mutex connectedLock;
    Callback connected;

    std::mutex heartBeatLock;
    std::vector<std::pair<int, std::thread>> heartBeats;  // (version, thread)
};

}  // namespace zorvan
