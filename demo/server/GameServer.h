#pragma once
// The demo game server: TCP and KCP on loopback, the client frame format both ways. It answers
// heartbeats, echoes message 1 to its sender and broadcasts message 2 to every client on both
// channels; message 0 (the close frame) ends the sender's connection. Payloads from and to
// clients are DES-encrypted with the configured key; TCP bodies carry the compression flag and
// large ones go out gzip-compressed. One I/O thread serves everything.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/kcp/KcpConfig.h"
#include "src/net/FrameFormat.h"

namespace zorvan::demo {

namespace DemoMessage {
inline constexpr int32_t Close = 0;
inline constexpr int32_t Echo = 1;
inline constexpr int32_t Broadcast = 2;
}  // namespace DemoMessage

struct GameServerOptions {
    std::string Host = "127.0.0.1";
    uint16_t TcpPort = 0;  // 0: an ephemeral port
    uint16_t UdpPort = 0;
    // Empty key: payloads travel in clear.
    std::string Key;
    std::string Iv;
    uint32_t KcpConv = 1;
    engine::KcpConfig Kcp = engine::KcpConfig::Fast();
};

// What a test or an operator can see of the server.
struct GameServerStats {
    int TcpConnections = 0;        // open now
    int TcpAccepted = 0;           // since start
    int KcpSessions = 0;           // open now
    int KcpSessionsCreated = 0;    // since start; a reconnect makes a new one
    int HeartbeatsReceived = 0;
    int MessagesReceived = 0;      // besides heartbeats and close frames
    std::vector<uint16_t> KcpPeerPorts;  // client ports of the open sessions
};

class GameServer {
public:
    explicit GameServer(GameServerOptions options);
    // Stops.
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Binds both sockets and starts the I/O thread. Throws std::runtime_error when a port is taken.
    void Start();
    // Closes every connection and ends the thread. Idempotent.
    void Stop();

    uint16_t TcpPort() const;
    uint16_t UdpPort() const;
    GameServerStats Stats() const;

    // Fault switches for tests.
    // Heartbeats are still counted but not answered.
    void SetReplyHeartbeats(bool reply);
    // Writes raw bytes to every TCP client (half a frame, a bad length, ...).
    void SendRawToTcpClients(const Bytes& bytes);
    // Sends raw bytes as one KCP message to every KCP client.
    void SendRawToKcpClients(const Bytes& bytes);
    // Sends a message to every client on both channels, encoded like a broadcast.
    void BroadcastMessage(int32_t msgId, const Bytes& message);
    // Closes every TCP connection from the server side.
    void DropTcpClients();

private:
    struct Impl;
    std::shared_ptr<Impl> impl;
};

}  // namespace zorvan::demo
