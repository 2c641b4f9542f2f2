// Every server fault ends a request with its own error text, and a file target is never
// touched by a failed transfer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "tests/engine/web/RawReplyServer.h"
#include "tests/engine/web/WebPump.h"
#include "tests/support/http/EmbeddedServer.h"

using namespace zorvan::engine;
using zorvan::test::EmbeddedServer;
using zorvan::test::Finish;
using zorvan::tools::FaultRule;

namespace {

// Steps through the alphabet by 7, giving a, h, o, v, c and so on. As 7 and 26 share no factor,
// the text repeats only every 26 bytes, so most misplaced or missing pieces change it.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7) % 26);
    return s;
}

// Lets a table row build its rule inside an initializer: a lambda without captures converts to the
// plain function pointer taken here.
FaultRule Rule(void (*set)(FaultRule&)) {
    FaultRule r;
    set(r);
    return r;
}

struct FaultCase {
    const char* name;
    FaultRule rule;
    const char* path;
    int timeout;
    WebResult result;
    // Only the start of the error text is compared, which leaves the tail free to vary.
    const char* errorStart;
    // The HTTP status expected even when the transfer fails later; 0 means that no response
    // headers arrived.
    long status;
};

// Rows that break off during the body still expect status 200, because the headers had arrived by
// then. The two time-out rows pair a 5 s server delay with a 1 s request time-out, so the client
// has to give up first.
const FaultCase FaultCases[] = {
    {"reset mid-body", Rule([](FaultRule& r) { r.dropAfterBytes = 50000; }), "data.bin", 0, WebResult::ConnectionError,
     "Connection lost: ", 200},
    {"stall past the time-out", Rule([](FaultRule& r) {
         r.stallAfterBytes = 1000;
         r.delay = std::chrono::seconds(5);
     }),
     "data.bin", 1, WebResult::ConnectionError, "Request timeout: no data for 1 s after", 200},
    {"no answer past the time-out", Rule([](FaultRule& r) { r.delay = std::chrono::seconds(5); }), "data.bin", 1,
     WebResult::ConnectionError, "Request timeout: no data for 1 s after 0 bytes", 0},
    {"missing file", FaultRule{}, "missing.bin", 0, WebResult::ProtocolError, "HTTP 404 Not Found", 404},
    {"server error", Rule([](FaultRule& r) { r.status = 500; }), "data.bin", 0, WebResult::ProtocolError,
     "HTTP 500 Internal Server Error", 500},
    {"wrong length", Rule([](FaultRule& r) { r.lengthExcess = 100; }), "data.bin", 0, WebResult::ConnectionError,
     "Response body shorter than announced: ", 200},
};

class WebFaults : public zorvan::test::WebTest {
protected:
    // Built afresh for each test. TearDown() of the base class shuts the web layer down before
    // this member is destroyed, so no transfer outlives its server.
    EmbeddedServer server;
    const std::string body = Pattern(200000);
};

TEST_F(WebFaults, EachFaultFailsWithItsOwnTextAndLeavesTheTargetFileAlone) {
    server.Write("data.bin", body);
    zorvan::test::TempDir out;
    for (const FaultCase& c : FaultCases) {
        // Each fault runs once into memory and once into a file. The target exists in both passes,
        // so the memory pass also shows that the folder stays as it was.
        for (bool toFile : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (toFile ? " (file)" : " (memory)"));
            server.SetFaults({c.rule});
            // Put back to "old" before each pass. The folder is shared by all passes, so a
            // temporary file left by one would also raise the entry count in those after it.
            const auto target = out.Write("target.bin", "old");
            WebRequest r =
                toFile ? WebRequest::GetToFile(server.Url(c.path), target) : WebRequest::Get(server.Url(c.path));
            r.SetTimeout(c.timeout);
            const auto start = std::chrono::steady_clock::now();
            Finish(r);
            // 4 s lies between the 1 s time-out and the 5 s server delay: a request that waited
            // for the server instead of timing out would miss this bound.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
            EXPECT_EQ(r.Result(), c.result) << r.Error();
            EXPECT_TRUE(r.Error().starts_with(c.errorStart)) << r.Error();
            EXPECT_EQ(r.ResponseCode(), c.status);
            EXPECT_EQ(out.Read("target.bin"), "old");
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.Path()), {}), 1) << "temporary file left";
        }
    }
}

// An HTTP error status makes the request fail but does not empty Text(), so a caller can still
// read what the server said.
TEST_F(WebFaults, AnErrorResponseKeepsItsBodyInMemory) {
    WebRequest r = WebRequest::Get(server.Url("nothing-here"));
    Finish(r);
    EXPECT_EQ(r.Result(), WebResult::ProtocolError);
    EXPECT_EQ(r.Text(), "not found\n");
}

// Gets a port from the kernel with a bind to port 0, notes it and closes the socket without ever
// listening, so that a connection to it is refused.
uint16_t ClosedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

TEST_F(WebFaults, UnreachableServersAreConnectionErrors) {
    // The top-level name .invalid is reserved and never resolves, so the second case fails at name
    // lookup, before any connection is tried.
    const struct {
        std::string url;
        const char* errorStart;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x", "Cannot connect to destination host: "},
        {"http://nonexistent.invalid/x", "Cannot resolve host: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        WebRequest r = WebRequest::Get(c.url);
        r.SetTimeout(10);
        Finish(r);
        EXPECT_EQ(r.Result(), WebResult::ConnectionError);
        EXPECT_TRUE(r.Error().starts_with(c.errorStart)) << r.Error();
        EXPECT_EQ(r.ResponseCode(), 0);
    }
}

TEST_F(WebFaults, RepliesNoServerShouldSendAreRefused) {
    // A header block that never ends: 17 bytes of status line, then lines of 1009 bytes until
    // 400000 is passed, which takes 397 lines and gives 400590 bytes. That exceeds the 262144 byte
    // limit through the sum of the headers, as no single line comes near it, and there is no
    // closing blank line.
    std::string endless = "HTTP/1.1 200 OK\r\n";
    while (endless.size() < 400000) endless += "X-Pad: " + std::string(1000, 'p') + "\r\n";
    // Text without a status line is what curl takes for HTTP/0.9, hence that wording in the second
    // case. The last case redirects to a local file, and the redirect must fail on its scheme, not
    // be followed.
    const struct {
        std::string reply;
        WebResult result;
        const char* errorStart;
    } cases[] = {
        {"", WebResult::ConnectionError, "Server closed the connection without a reply"},
        {"garbage\r\n\r\n", WebResult::ConnectionError, "Unsupported protocol: Received HTTP/0.9"},
        {"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", WebResult::ConnectionError, "Malformed response: "},
        {endless, WebResult::DataError, "Response headers exceed 262144 bytes"},
        {"HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n", WebResult::ConnectionError,
         "Unsupported protocol: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errorStart);
        // The reply is fixed at construction, so each case has its own server. It is declared
        // before the request and therefore destroyed after it.
        zorvan::test::RawReplyServer raw(c.reply);
        WebRequest r = WebRequest::Get(raw.Url());
        Finish(r);
        EXPECT_EQ(r.Result(), c.result);
        EXPECT_TRUE(r.Error().starts_with(c.errorStart)) << r.Error();
        // Password files hold a line starting with "root:", so finding it would mean the redirect
        // had been followed to the local file.
        EXPECT_EQ(r.Text().find("root:"), std::string::npos);
    }
}

TEST_F(WebFaults, TheTimeOutCountsSilenceNotTheWholeTransfer) {
    // 3000 bytes at 2000 bytes a second: 1.5 s in all, never 1 s without a byte.
    server.Write("slow.bin", body.substr(0, 3000));
    FaultRule slow;
    slow.bytesPerSecond = 2000;
    server.SetFaults({slow});
    WebRequest r = WebRequest::Get(server.Url("slow.bin"));
    r.SetTimeout(1);
    const auto start = std::chrono::steady_clock::now();
    Finish(r);
    EXPECT_EQ(r.Result(), WebResult::Success) << r.Error();
    EXPECT_EQ(r.Text(), body.substr(0, 3000));
    // The lower bound shows that the transfer really outlasted the 1 s time-out; without it, a
    // server that ignored the rate would pass as well.
    EXPECT_GT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(WebFaults, ABodyOverTheLimitIsADataError) {
    server.Write("data.bin", body);
    WebRequest r = WebRequest::Get(server.Url("data.bin"));
    r.SetMaxBodyBytes(1000);
    Finish(r);
    EXPECT_EQ(r.Result(), WebResult::DataError);
    // The text names the full 200000 bytes although the limit is 1000, so the size reported is
    // that of the whole response, not of the part kept.
    EXPECT_EQ(r.Error(), "Response body of 200000 bytes exceeds the limit of 1000 bytes");
    EXPECT_TRUE(r.Text().empty() || r.Text().size() <= 1000);
}

}  // namespace
