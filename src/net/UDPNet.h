#pragma once
// The client's second channel to the game server: a KCP session over UDP carrying the frame
// header (no compression flag; payloads DES-encrypted). Each connect makes a session with a
// receive thread and a heartbeat thread of its own; both end when the session is closed or
// replaced, and records of a replaced session are never dispatched. The Updater component
// pumps the session, dispatches on the main thread and reports a disconnect once.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/net/kcp/KcpConfig.h"
#include "src/net/FrameFormat.h"
#include "src/net/HeartbeatOptions.h"
#include "src/net/MessageQueue.h"
#include "src/net/NetClientBase.h"
#include "src/net/NetSettings.h"

namespace zorvan::engine {
class Node;
}

namespace zorvan {

class UDPNet : public NetClientBase, public std::enable_shared_from_this<UDPNet> {
    struct PassKey {};

public:
    static constexpr int TCPMsgIdLen = NetFrame::TCPMsgIdLen;
    static constexpr int TCPDataLen = NetFrame::TCPDataLen;
    static constexpr int heartBeatId = NetFrame::heartBeatId;
    // First size of the per-message receive array; larger messages grow it up to the frame cap.
    static constexpr size_t ReceiveCacheSize = 1200;

    // Deployment settings; they must match the server's session.
    struct Options {
        uint32_t Conv = 1;
        // No-delay profile, write delay off, immediate acknowledgements, the windows of NetSettings.
        engine::KcpConfig Kcp = NetSettings::KcpProfile();
        HeartbeatOptions Heartbeat;
        // How long the receive thread waits for a message before looking again.
        std::chrono::milliseconds ReceiveWait{5};
    };

    class Updater : public engine::Component {
    public:
        void SetUdp(std::shared_ptr<UDPNet> udp);
        void SetOnConnected(Callback a);
        void ListenDisConnected(Callback dis);
        void ConnectedFailed();
        int HeartBeatNoReply() const;

        void Update() override;
        void OnApplicationFocus(bool focused) override;
        void OnApplicationQuit() override;
        void OnDestroy() override;

    private:
        friend class UDPNet;
        void ReportDisconnect();

        std::shared_ptr<UDPNet> udp;
        Callback connected;
        Callback disconnected;
        bool init = false;
    };

    static std::shared_ptr<UDPNet> NewInstance(std::string addr, int port, engine::Node* trans, Callback connected,
                                               Options options);
    static std::shared_ptr<UDPNet> NewInstance(std::string addr, int port, engine::Node* trans, Callback connected);
    UDPNet(PassKey, std::string addr, int port, Options options);
    ~UDPNet();
    UDPNet(const UDPNet&) = delete;
    UDPNet& operator=(const UDPNet&) = delete;

    void RegisterFunc(int msgId, Handler func_) { SetHandler(msgId, std::move(func_)); }
    // One complete frame, sent as one KCP message; any thread. A failure is reported as a
    // disconnect on the next frame. A frame above MaxFrameSize() is refused with an error in
    // the log, and the channel stays up.
    void SendDataToServer(std::span<const uint8_t> bytes);
    // The largest frame one KCP message carries with these settings.
    size_t MaxFrameSize() const;
    void OnDisconnected(Callback call);
    // Nothing while connected; otherwise closes, replaces the Updater and connects again.
    void Reconnect(Callback connted);
    // Sends the close frame, closes the session and ends its threads.
    void CloseAll();

    bool IsConnected() const;
    // Why the latest session failed, empty before any failure.
    std::string DisconnectReason() const;
    // Local UDP port of the current session (a new one per connect), 0 without one.
    uint16_t LocalPort() const;
    Updater* Component() const { return lastComponent.Get(); }

    static std::optional<Bytes> DecryptFromBytes(std::span<const uint8_t> cryptBytes, std::span<const uint8_t> tmpkey,
                                                 std::span<const uint8_t> tmpiv);
    static Bytes IntoBytesBigEnd(int32_t num) { return NetFrame::IntoBytesBigEnd(num); }
    static int32_t BytesToIntBigEnd(std::span<const uint8_t> data) { return NetFrame::BytesToIntBigEnd(data); }

    // Received payloads are encrypted; read at every receive.
    std::atomic<bool> needCode{true};

private:
    struct Channel;
    struct Session;

    void ConnectToServer(Callback onConnected);
    std::shared_ptr<Session> CurrentSession() const;
    void Pump(Updater& updater);

    Options options;
    engine::Ref<engine::Node> obj;
    engine::Ref<Updater> lastComponent;
    // Queue and flags the session threads share; they outlive a session.
    const std::shared_ptr<Channel> channel;

    mutable std::mutex sessionLock;  // guards `socket` only, never held across I/O
    std::shared_ptr<Session> socket;
    int generation = 0;
};

}  // namespace zorvan
