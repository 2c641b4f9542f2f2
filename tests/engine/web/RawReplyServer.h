/*
 * Binds a listening socket to a loopback port chosen by the kernel, then starts a thread that
 * serves connections one after another until the socket is shut down. Url() can be used as soon as
 * the constructor returns, because the port is read back before the thread starts. The destructor
 * depends on its order: shutdown makes accept() fail, which ends the thread, and the descriptor is
 * closed only after the join, so its number cannot be reused while the thread still holds it.
 */
#pragma once
// A loopback server that answers every connection with the same bytes and closes it: replies
// no real server would send.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace zorvan::test {

class RawReplyServer {
public:
    explicit RawReplyServer(std::string reply) : reply(std::move(reply)) {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays zero, so bind() picks a free one and getsockname() below reports which.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener, 16);
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        thread = std::thread([this] { Serve(); });
    }
    ~RawReplyServer() {
        shutdown(listener, SHUT_RDWR);
        thread.join();
        close(listener);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/x"; }

private:
    void Serve() {
        for (;;) {
            int fd = accept(listener, nullptr, nullptr);
            if (fd < 0) return;
            std::string request;
            char buf[4096];
            ssize_t n;
            // The request is read up to its blank line before replying, since closing a socket
            // with unread input can reset the connection and lose the reply.
            while (request.find("\r\n\r\n") == std::string::npos && (n = recv(fd, buf, sizeof buf, 0)) > 0)
                request.append(buf, static_cast<size_t>(n));
            // An empty reply skips the loop, so the client sees a close without a single byte.
            // MSG_NOSIGNAL turns a client that hangs up early into a failed send instead of a
            // SIGPIPE that would end the test process.
            for (size_t sent = 0;
                 sent < reply.size() && (n = send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL)) > 0;)
                sent += static_cast<size_t>(n);
            close(fd);
        }
    }

    std::string reply;
    int listener = -1;
    uint16_t port = 0;
    std::thread thread;
};

}  // namespace zorvan::test
