// The update server on the wire: raw requests, so faults are seen byte for byte.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

#include "tests/support/http/EmbeddedServer.h"

using zorvan::test::EmbeddedServer;
using zorvan::test::TempDir;
using zorvan::tools::FaultRule;

namespace {

struct RawReply {
    int status = 0;
    std::string head, body;
    int endErrno = 0;  // 0: the server closed normally
};

// One request on a fresh connection, read until the server ends it.
RawReply Raw(uint16_t port, const std::string& target, const std::string& extraHeaders = "") {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("connect failed");
    const std::string request =
        "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + extraHeaders + "\r\n";
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string all;
    RawReply r;
    for (;;) {
        char buf[65536];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n < 0) r.endErrno = errno;
        if (n <= 0) break;
        all.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    const size_t split = all.find("\r\n\r\n");
    r.head = all.substr(0, split);
    if (split != std::string::npos) r.body = all.substr(split + 4);
    if (all.size() > 12) r.status = std::stoi(all.substr(9, 3));
    return r;
}

std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 31 + 7);
    return s;
}

TEST(UpdateServer, ServesOnlyFilesInsideTheTree) {
    TempDir outside;
    outside.Write("secret.txt", "secret");
    EmbeddedServer server;
    server.Write("a/b.txt", "inside");
    std::filesystem::create_symlink(outside.Path(), server.Root() / "link");
    const struct {
        const char* target;
        int status;
    } cases[] = {
        {"/a/b.txt", 200},
        {"/a/./b.txt", 200},
        {"//a//b.txt", 200},
        {"/missing.txt", 404},
        {"/a", 404},
        {"/../secret.txt", 403},
        {"/a/../../secret.txt", 403},
        {"/%2e%2e/secret.txt", 403},
        {"/a/%2E%2E/%2e%2e/secret.txt", 403},
        {"/link/secret.txt", 403},
        {"/a/b.txt%00.png", 403},
        {"/a%5c..%5c..%5csecret.txt", 403},
    };
    for (const auto& c : cases) {
        RawReply r = Raw(server.Port(), c.target);
        EXPECT_EQ(r.status, c.status) << c.target;
        EXPECT_EQ(r.body.find("secret"), std::string::npos) << c.target;
        if (c.status == 200) {
            EXPECT_EQ(r.body, "inside") << c.target;
        }
    }
}

TEST(UpdateServer, FailureRateFollowsTheSeed) {
    auto statuses = [](uint64_t seed) {
        FaultRule rule;
        rule.failureRate = 0.5;
        rule.failStatus = 503;
        EmbeddedServer server({rule}, seed);
        server.Write("f.txt", "ok");
        std::string seen;
        for (int i = 0; i < 40; ++i) seen += Raw(server.Port(), "/f.txt").status == 503 ? 'x' : '.';
        return seen;
    };
    const std::string first = statuses(7);
    EXPECT_EQ(first, statuses(7));
    EXPECT_NE(first, statuses(8));
    const auto failures = std::count(first.begin(), first.end(), 'x');
    EXPECT_GT(failures, 5);
    EXPECT_LT(failures, 35);
}

TEST(UpdateServer, CorruptFlipsExactlyThatManyBytesTheSameWayInEveryRange) {
    FaultRule rule;
    rule.corruptBytes = 5;
    EmbeddedServer server({rule});
    const std::string data = Pattern(1000);
    server.Write("c.bin", data);
    RawReply whole = Raw(server.Port(), "/c.bin");
    ASSERT_EQ(whole.body.size(), data.size());
    size_t differing = 0;
    for (size_t i = 0; i < data.size(); ++i) differing += whole.body[i] != data[i];
    EXPECT_EQ(differing, 5u);
    RawReply part = Raw(server.Port(), "/c.bin", "Range: bytes=250-749\r\n");
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.body, whole.body.substr(250, 500));
}

TEST(UpdateServer, DropResetsAfterTheBytesAndLengthExcessClosesShort) {
    FaultRule drop;
    drop.pathPrefix = "/drop";
    drop.dropAfterBytes = 30000;
    FaultRule excess;
    excess.pathPrefix = "/short";
    excess.lengthExcess = 100;
    EmbeddedServer server({drop, excess});
    const std::string data = Pattern(100000);
    server.Write("drop.bin", data);
    server.Write("short.bin", data);

    RawReply dropped = Raw(server.Port(), "/drop.bin");
    EXPECT_EQ(dropped.endErrno, ECONNRESET);
    EXPECT_EQ(dropped.body, data.substr(0, 30000));

    RawReply shortened = Raw(server.Port(), "/short.bin");
    EXPECT_NE(shortened.head.find("Content-Length: 100100"), std::string::npos) << shortened.head;
    EXPECT_EQ(shortened.endErrno, 0);
    EXPECT_EQ(shortened.body, data);
}

TEST(UpdateServer, FaultsTargetTheirPathPrefixAndChangeWhileRunning) {
    EmbeddedServer server;
    server.Write("Android/AssetBundles/a_p", "bundle");
    server.Write("Android/UpdateManifest.txt", "manifest");
    FaultRule rule;
    rule.pathPrefix = "/Android/AssetBundles/";
    rule.status = 404;
    server.SetFaults({rule});
    EXPECT_EQ(Raw(server.Port(), "/Android/AssetBundles/a_p").status, 404);
    EXPECT_EQ(Raw(server.Port(), "/Android/UpdateManifest.txt").status, 200);
    server.SetFaults({});
    EXPECT_EQ(Raw(server.Port(), "/Android/AssetBundles/a_p").body, "bundle");
    EXPECT_EQ(server.Server().Requests(),
              (std::vector<std::string>{"GET /Android/AssetBundles/a_p", "GET /Android/UpdateManifest.txt",
                                        "GET /Android/AssetBundles/a_p"}));
    rule.failureRate = 2;
    EXPECT_THROW(server.SetFaults({rule}), std::invalid_argument);
}

TEST(UpdateServer, DelayHoldsTheResponseAndStopEndsAStallEarly) {
    FaultRule delay;
    delay.pathPrefix = "/slow";
    delay.delay = std::chrono::milliseconds(300);
    FaultRule stall;
    stall.pathPrefix = "/stall";
    stall.stallAfterBytes = 10;
    stall.delay = std::chrono::seconds(30);
    auto server = std::make_unique<EmbeddedServer>(std::vector<FaultRule>{delay, stall});
    server->Write("slow.txt", "s");
    server->Write("stall.txt", Pattern(100));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Raw(server->Port(), "/slow.txt").body, "s");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));

    const uint16_t port = server->Port();
    std::thread client([port] { Raw(port, "/stall.txt"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    start = std::chrono::steady_clock::now();
    server.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    client.join();
}

TEST(UpdateServer, ARootThatIsNoFolderIsRefused) {
    TempDir dir;
    zorvan::tools::ServerOptions options;
    options.root = dir / "missing";
    EXPECT_THROW(zorvan::tools::UpdateServer{options}, std::invalid_argument);
}

}  // namespace
