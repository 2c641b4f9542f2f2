#pragma once
// A KCP conversation with one server over a connected UDP socket.
// The session's own thread reads datagrams, feeds them to the protocol and paces its steps;
// one lock serialises every call into the protocol, and it is never held while a socket
// is written or a handler runs. Any thread may send, receive, update and close.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "engine/net/kcp/KcpConfig.h"

namespace zorvan::engine {

class KcpUdpSession {
public:
    // `connecting`: the session died before its socket was set up (the name did not resolve,
    // or the socket could not be bound to the server).
    using DeadHandler = std::function<void(const std::string& reason, bool connecting)>;

    // Throws std::invalid_argument for settings out of range.
    KcpUdpSession(uint32_t conv, const KcpConfig& config);
    // Closes the session. Must not run inside its own DeadHandler.
    ~KcpUdpSession();
    KcpUdpSession(const KcpUdpSession&) = delete;
    KcpUdpSession& operator=(const KcpUdpSession&) = delete;

    // Called at most once, on the session's thread, when the session dies: the peer stopped
    // acknowledging (dead link) or the socket failed. Set it before Connect.
    void OnDead(DeadHandler handler);

    // Binds a new UDP socket (a new local port, so a server tells sessions apart) to the
    // server and starts the thread. A numeric address is set up here: std::runtime_error when
    // the socket cannot be. A name is resolved on the session's thread, so the caller never
    // waits for DNS; until then messages wait in the protocol, and a name that does not
    // resolve ends the session through the DeadHandler. Throws std::invalid_argument for a
    // port outside 1..65535 or an empty host, std::logic_error when called twice.
    void Connect(const std::string& host, int port);

    // One message, delivered whole, once and in order. Throws std::runtime_error when the
    // session is not connected, std::length_error when larger than MaxMessageSize().
    void Send(std::span<const uint8_t> message);
    // Size of the next whole message, or Kcp::NoMessage.
    int PeekSize() const;
    // Copies the next whole message into `out`: its size, Kcp::NoMessage, or
    // Kcp::BufferTooSmall (the message stays queued; see PeekSize).
    int Receive(std::span<uint8_t> out);
    // Waits until a message is ready (true), or the timeout passes, the session ends or
    // StopWaits was called (false).
    bool WaitReceivable(std::chrono::milliseconds timeout);
    // Ends every wait in WaitReceivable, now and later, so that a receiving thread can be
    // stopped at once while the session stays open (for a close frame, say).
    void StopWaits();
    // Runs the protocol step now; the session's thread also runs it whenever it is due.
    void Update();

    // True once the socket is set up (in Connect for a numeric address, after the lookup for
    // a name) until Close or death. Send works from Connect on.
    bool IsConnected() const;
    // Why the session died; empty while it lives or after a plain Close.
    std::string DeadReason() const;
    uint32_t Conv() const;
    size_t MaxMessageSize() const;
    // Local UDP port, 0 until the socket is set up.
    uint16_t LocalPort() const;

    // Ends the session's thread and releases the socket; no DeadHandler call after it returns
    // (from inside the handler it only stops the thread). Idempotent.
    void Close();

private:
    struct Impl;
    std::shared_ptr<Impl> impl;
};

}  // namespace zorvan::engine
