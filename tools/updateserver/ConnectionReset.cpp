#include "tools/updateserver/ConnectionReset.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace zorvan::tools::detail {

namespace {

int Port(const sockaddr_storage& a) {
    if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
    if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
    return -1;
}

bool IsConnection(int fd, int localPort, int remotePort) {
    sockaddr_storage local{}, peer{};
    socklen_t localLen = sizeof local, peerLen = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen) != 0) return false;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) return false;
    return Port(local) == localPort && Port(peer) == remotePort;
}

// Bytes still in the send queue go to the client first, so it sees them before the reset.
void Drain(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    int pending = 0;
    while (ioctl(fd, SIOCOUTQ, &pending) == 0 && pending > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

bool ResetConnection(int localPort, int remotePort) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        const std::string name = entry.path().filename().string();
        int fd = -1;
        if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc()) continue;
        if (!IsConnection(fd, localPort, remotePort)) continue;
        Drain(fd);
        // Disconnecting a TCP socket through AF_UNSPEC sends RST and leaves the descriptor
        // to its owner, who closes it as usual.
        sockaddr unspec{};
        unspec.sa_family = AF_UNSPEC;
        return connect(fd, &unspec, sizeof unspec) == 0;
    }
    return false;
}

}  // namespace zorvan::tools::detail
