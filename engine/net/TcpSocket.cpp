#include "engine/net/TcpSocket.h"

#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <utility>

#include <asio/bind_allocator.hpp>
#include <asio/connect.hpp>
#include <asio/dispatch.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include "engine/net/HandlerSlot.h"
#include "engine/net/IoThread.h"
#include "engine/net/NetError.h"

namespace zorvan::engine {

using asio::ip::tcp;

struct TcpSocket::Impl {
    detail::IoThread io;
    tcp::socket socket{io.Context()};
    tcp::resolver resolver{io.Context()};
    asio::steady_timer timer{io.Context()};  // connect deadline, then farewell deadline
    detail::HandlerSlot writeKick;           // the post that starts writing after an idle spell

    std::atomic<bool> started{false};
    std::atomic<bool> closed{false};     // Close began: no user handler from now on
    std::atomic<bool> connected{false};  // what IsConnected reports
    std::atomic<bool> reading{false};

    std::mutex mutex;  // guards the fields up to onWriteError
    std::vector<std::vector<uint8_t>> pending;
    bool writable = false;  // the connect completed and Close has not begun
    bool writing = false;   // a write is in flight or about to start
    bool writeFailed = false;
    bool headStarted = false;  // pending.front() is the tail of a buffer partly sent already
    int descriptor = -1;       // the socket's handle while writable, for writes from other threads
    WriteErrorHandler onWriteError;

    // Socket thread only.
    std::vector<std::vector<uint8_t>> inFlight;
    std::vector<asio::const_buffer> gather;
    std::string where;  // "host:port" for error texts
    bool connecting = false;
    bool timedOut = false;
    bool closing = false;
    bool finished = false;
    std::vector<uint8_t> farewell;

    void DoConnect(const std::string& host, int port, std::chrono::milliseconds timeout, ConnectHandler done);
    // `setUp`: the error came from the name lookup.
    void Connected(const std::error_code& error, const ConnectHandler& done, bool setUp = false);
    bool SendNow(std::vector<uint8_t>& bytes);
    void StartWrite();
    void Written(const std::error_code& error);
    void BeginClose(std::vector<uint8_t> bytes, std::chrono::milliseconds timeout);
    void SendFarewell();
    void FinishClose();
};

void TcpSocket::Impl::DoConnect(const std::string& host, int port, std::chrono::milliseconds timeout,
                                ConnectHandler done) {
    where = host + ":" + std::to_string(port);
    auto fail = [this, &done](const std::string& why) {
        if (!closed) done(why + ": " + where, true);
    };
    if (closed) return;
    if (host.empty()) return fail("empty host");
    if (port < 1 || port > 65535) return fail("port out of range");
    if (timeout.count() <= 0) return fail("connect timeout must be positive");

    connecting = true;
    timer.expires_after(timeout);
    timer.async_wait([this](const std::error_code& error) {
        // Cancelled, or expired in the same moment the connect completed.
        if (error || !connecting) return;
        timedOut = true;
        resolver.cancel();
        std::error_code ignored;
        socket.close(ignored);
    });

    std::error_code parseError;
    const asio::ip::address address = asio::ip::make_address(host, parseError);
    if (!parseError) {
        socket.async_connect(tcp::endpoint(address, static_cast<uint16_t>(port)),
                             [this, done = std::move(done)](const std::error_code& error) { Connected(error, done); });
        return;
    }
    resolver.async_resolve(host, std::to_string(port),
                           [this, done = std::move(done)](const std::error_code& error, tcp::resolver::results_type results) {
                               if (error) return Connected(error, done, !timedOut);
                               asio::async_connect(socket, results,
                                                   [this, done](const std::error_code& e, const tcp::endpoint&) {
                                                       Connected(e, done);
                                                   });
                           });
}

void TcpSocket::Impl::Connected(const std::error_code& error, const ConnectHandler& done, bool setUp) {
    connecting = false;
    timer.cancel();
    if (closed) return;
    if (error) {
        done((timedOut ? std::string("connect timed out") : DescribeNetError(error)) + ": " + where, setUp);
        return;
    }
    connected = true;
    bool start = false;
    {
        std::lock_guard<std::mutex> guard(mutex);
        writable = true;
        descriptor = socket.native_handle();
        if (!pending.empty() && !writing) start = writing = true;
    }
    // What was queued before goes first; writes from the handler follow it.
    if (start) StartWrite();
    done("", false);
}

// Under the lock, with nothing queued or in flight. True when every byte went; otherwise
// `bytes` keeps the rest, and a failure shows on the queued write that follows.
bool TcpSocket::Impl::SendNow(std::vector<uint8_t>& bytes) {
    ssize_t sent = 0;
    do {
        sent = ::send(descriptor, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent <= 0) return false;
    if (static_cast<size_t>(sent) == bytes.size()) return true;
    bytes.erase(bytes.begin(), bytes.begin() + sent);
    headStarted = true;
    return false;
}

void TcpSocket::Impl::StartWrite() {
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (pending.empty() || closing) {
            writing = false;
            return;
        }
        std::swap(pending, inFlight);
        headStarted = false;
    }
    gather.clear();
    for (const auto& bytes : inFlight) gather.push_back(asio::buffer(bytes));
    // A span keeps asio from copying the buffer list into every write.
    asio::async_write(socket, std::span<const asio::const_buffer>(gather),
                      [this](const std::error_code& error, size_t) { Written(error); });
}

void TcpSocket::Impl::Written(const std::error_code& error) {
    inFlight.clear();
    if (closing) {
        if (error || finished) return FinishClose();
        return SendFarewell();
    }
    if (!error) return StartWrite();
    connected = false;
    WriteErrorHandler handler;
    {
        std::lock_guard<std::mutex> guard(mutex);
        writeFailed = true;
        writing = false;
        pending.clear();
        handler = std::move(onWriteError);
    }
    if (!closed && handler) handler(DescribeNetError(error));
}

void TcpSocket::Impl::BeginClose(std::vector<uint8_t> bytes, std::chrono::milliseconds timeout) {
    if (closing) return;
    closing = true;
    resolver.cancel();
    timer.cancel();
    const bool writeInFlight = !inFlight.empty();
    std::vector<uint8_t> unfinished;
    bool failed = false;
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (headStarted) unfinished = std::move(pending.front());
        headStarted = false;
        pending.clear();
        writable = false;
        descriptor = -1;
        failed = writeFailed;
        onWriteError = nullptr;
    }
    if (bytes.empty() || !connected || failed || timeout.count() <= 0) return FinishClose();
    farewell = std::move(bytes);
    timer.expires_after(timeout);
    timer.async_wait([this](const std::error_code& error) {
        if (!error) FinishClose();
    });
    // Bytes already on their way finish first, so the farewell never lands inside a frame.
    if (writeInFlight) return;
    if (unfinished.empty()) return SendFarewell();
    inFlight.push_back(std::move(unfinished));
    asio::async_write(socket, asio::buffer(inFlight.front()), [this](const std::error_code& error, size_t) { Written(error); });
}

void TcpSocket::Impl::SendFarewell() {
    asio::async_write(socket, asio::buffer(farewell), [this](const std::error_code&, size_t) { FinishClose(); });
}

void TcpSocket::Impl::FinishClose() {
    if (finished) return;
    finished = true;
    connected = false;
    timer.cancel();
    std::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
    io.Context().stop();
}

TcpSocket::TcpSocket() : impl(std::make_shared<Impl>()) {}

// Close waits for the thread, or, from the thread itself, leaves it to finish the close
// sequence (a farewell still going out) on its own.
TcpSocket::~TcpSocket() { Close(); }

void TcpSocket::Connect(const std::string& host, int port, std::chrono::milliseconds timeout, ConnectHandler done) {
    if (impl->started.exchange(true)) throw std::logic_error("TcpSocket::Connect called twice");
    if (impl->closed) return;
    impl->io.Start(impl);
    asio::post(impl->io.Context(), [self = impl.get(), host, port, timeout, done = std::move(done)]() mutable {
        self->DoConnect(host, port, timeout, std::move(done));
    });
}

std::string TcpSocket::SetNoDelay(bool on) {
    if (!impl->io.OnThread()) throw std::logic_error("TcpSocket::SetNoDelay outside the socket's handlers");
    std::error_code error;
    impl->socket.set_option(tcp::no_delay(on), error);
    return error ? DescribeNetError(error) : std::string();
}

void TcpSocket::Write(std::vector<uint8_t> bytes) {
    if (bytes.empty()) return;
    Impl& s = *impl;
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        if (s.closed || s.writeFailed) return;
        // Nothing queued and nothing in flight: send from this thread, saving the hop to the
        // socket's thread; whatever the kernel does not take at once goes the queued way.
        if (s.writable && !s.writing && s.SendNow(bytes)) return;
        s.pending.push_back(std::move(bytes));
        if (!s.writable || s.writing) return;
        s.writing = true;
    }
    asio::post(s.io.Context(), asio::bind_allocator(detail::SlotAllocator<void>(s.writeKick),
                                                    [self = impl.get()] { self->StartWrite(); }));
}

void TcpSocket::OnWriteError(WriteErrorHandler handler) {
    std::lock_guard<std::mutex> guard(impl->mutex);
    impl->onWriteError = std::move(handler);
}

void TcpSocket::Read(std::span<uint8_t> into, ReadHandler done) {
    if (into.empty()) throw std::invalid_argument("TcpSocket::Read into an empty buffer");
    if (!impl->started) throw std::logic_error("TcpSocket::Read before Connect");
    if (impl->reading.exchange(true)) throw std::logic_error("TcpSocket::Read while a read is pending");
    asio::dispatch(impl->io.Context(), [self = impl.get(), into, done = std::move(done)]() mutable {
        if (self->closed) return;
        self->socket.async_read_some(asio::buffer(into.data(), into.size()),
                                     [self, done = std::move(done)](const std::error_code& error, size_t bytes) {
                                         self->reading = false;
                                         if (self->closed) return;
                                         if (error) self->connected = false;
                                         if (error == asio::error::eof) return done("", 0);
                                         if (error) return done(DescribeNetError(error), 0);
                                         done("", bytes);
                                     });
    });
}

bool TcpSocket::IsConnected() const { return impl->connected && !impl->closed; }

bool TcpSocket::OnOwnThread() const { return impl->io.OnThread(); }

void TcpSocket::Close(std::span<const uint8_t> farewell, std::chrono::milliseconds farewellTimeout) {
    Impl& s = *impl;
    if (s.closed.exchange(true)) return;
    {
        std::lock_guard<std::mutex> guard(s.mutex);
        s.onWriteError = nullptr;
    }
    if (!s.started) return;
    asio::dispatch(s.io.Context(),
                   [self = impl.get(), bytes = std::vector<uint8_t>(farewell.begin(), farewell.end()),
                    farewellTimeout]() mutable { self->BeginClose(std::move(bytes), farewellTimeout); });
    // The close sequence stops the loop itself once the farewell is out or its time is up.
    s.io.Join();
}

}  // namespace zorvan::engine
