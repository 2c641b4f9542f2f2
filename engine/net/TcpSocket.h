#pragma once
// A TCP client socket whose completions run on one thread of its own.
// Handlers run on that thread with no lock of ours held; after Close returns no handler runs
// (Close from inside a handler lets only that handler finish).
// Error texts are short and stable: "connection refused", "connection reset by peer",
// "host not found", "connect timed out", "port out of range", "empty host"; a connect failure
// adds ": host:port".
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace zorvan::engine {

class TcpSocket {
public:
    // Empty error = connected. `setUp` is true when the connect could not even start: bad
    // arguments, or a name that does not resolve; false when the server refused, the attempt
    // timed out or failed on its way.
    using ConnectHandler = std::function<void(const std::string& error, bool setUp)>;
    // Empty error and bytes > 0: data; empty error and 0 bytes: the peer closed the stream.
    using ReadHandler = std::function<void(const std::string& error, size_t bytes)>;
    using WriteErrorHandler = std::function<void(const std::string& error)>;

    TcpSocket();
    // Closes without farewell bytes. May run on the socket's own thread (in a handler).
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Starts the thread, resolves `host` (a numeric address needs no lookup) and connects.
    // `done` runs once on the socket's thread. Port outside 1..65535 or a connect timeout <= 0
    // fail through `done` as well. A second Connect throws std::logic_error.
    void Connect(const std::string& host, int port, std::chrono::milliseconds timeout, ConnectHandler done);

    // Switches send coalescing off or on; empty text or the error. Only from this socket's
    // handlers (its own thread); elsewhere throws std::logic_error.
    std::string SetNoDelay(bool on);

    // Queues bytes to send; any thread. Buffers leave in order, one write in flight; frames
    // queued before the connect completes leave right after it. Empty buffers are ignored;
    // after a write failure or Close the bytes are dropped.
    void Write(std::vector<uint8_t> bytes);
    // Called once, on the socket's thread, when a write fails; the queue is dropped.
    void OnWriteError(WriteErrorHandler handler);

    // Starts one receive into `into`, which must stay valid until `done` runs or Close returns.
    // Any thread; one read outstanding at a time (a second throws std::logic_error).
    void Read(std::span<uint8_t> into, ReadHandler done);

    // Connected and neither closed nor failed on read or write.
    bool IsConnected() const;
    bool OnOwnThread() const;

    // Drops what is queued, sends `farewell` after a write in flight if still connected
    // (giving up after `farewellTimeout`), shuts the stream down both ways, closes it and ends
    // the thread. Idempotent.
    void Close(std::span<const uint8_t> farewell = {},
               std::chrono::milliseconds farewellTimeout = std::chrono::milliseconds(100));

private:
    struct Impl;
    std::shared_ptr<Impl> impl;
};

}  // namespace zorvan::engine
