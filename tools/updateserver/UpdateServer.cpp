/*
 * Serves files below one folder over loopback HTTP or HTTPS and can spoil its answers on demand.
 * Start binds an httplib server whose catch-all handlers lead to HandleGet and HandlePost on
 * httplib's own threads. Both record the request, let Decide pick the fault rule, and only then
 * look for a file or a registered handler. One mutex covers the rules, random generator, handlers
 * and request log, so these may change while requests run; Start and Stop do not take it and must
 * not overlap.
 */
#include "tools/updateserver/UpdateServer.h"

#include <fcntl.h>
#include <httplib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include "tools/updateserver/FileBody.h"
#include "tools/updateserver/ServedPath.h"

namespace zorvan::tools {

namespace {

const char* Host = "127.0.0.1";
// One request per connection: stopping never waits for an idle keep-alive connection.
constexpr size_t RequestsPerConnection = 1;
constexpr time_t SocketTimeoutSeconds = 5;
// Only small forms are posted here.
constexpr size_t MaxRequestBodyBytes = 1 << 20;

void Answer(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text + "\n", "text/plain; charset=utf-8");
}

}  // namespace

// What the fault rules make of one request.
struct UpdateServer::Decision {
    FaultRule rule;  // the matching rule, or a rule without faults
    int status = 0;  // non-zero: answer with this status instead
};

UpdateServer::UpdateServer(ServerOptions options)
    : root(std::move(options.root)),
      requestedPort(options.port),
      tlsCert(std::move(options.tlsCert)),
      tlsKey(std::move(options.tlsKey)),
      random(options.seed) {
    std::error_code ec;
    // Comparing the two emptiness tests catches one path given without the other. Both empty means
    // plain HTTP, which Start and BaseUrl then read off tlsCert alone.
    if (tlsCert.empty() != tlsKey.empty())
        throw std::invalid_argument("TLS needs both a certificate and a private key");
    if (!std::filesystem::is_directory(root, ec))
        throw std::invalid_argument("not a folder to serve: " + root.string());
    // Comes after the folder check because canonical throws a different exception type for a
    // missing path. Requests are resolved against this form, while Root() keeps the caller's
    // spelling.
    canonicalRoot = std::filesystem::canonical(root);
    SetFaults(std::move(options.faults));
}

UpdateServer::~UpdateServer() { Stop(); }

void UpdateServer::Start() {
    if (thread.joinable()) return;
    if (tlsCert.empty()) {
        server = std::make_unique<httplib::Server>();
    } else {
        auto tls = std::make_unique<httplib::SSLServer>(tlsCert.c_str(), tlsKey.c_str());
        if (!tls->is_valid())
            throw std::runtime_error("cannot serve TLS with " + tlsCert.string() + " and " + tlsKey.string() +
                                     ": unreadable, not PEM, or the key does not match the certificate");
        server = std::move(tls);
    }
    server->set_keep_alive_max_count(RequestsPerConnection);
    server->set_read_timeout(SocketTimeoutSeconds);
    server->set_write_timeout(SocketTimeoutSeconds);
    server->set_payload_max_length(MaxRequestBodyBytes);
    // httplib's default SO_REUSEPORT lets a second server take a port in use and share its
    // connections; a taken port must fail to bind instead.
    server->set_socket_options([](int sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server->Get(".*", [this](const httplib::Request& req, httplib::Response& res) { HandleGet(req, res); });
    server->Post(".*", [this](const httplib::Request& req, httplib::Response& res) { HandlePost(req, res); });
    // Brings two result styles to one: bind_to_any_port returns the port it got, bind_to_port only
    // a bool. A free port 8080 gives 8080, a taken one -1.
    const int bound = requestedPort == 0 ? server->bind_to_any_port(Host)
                                         : (server->bind_to_port(Host, requestedPort) ? requestedPort : -1);
    if (bound <= 0) {
        server.reset();
        throw std::runtime_error("cannot listen on " + std::string(Host) + ":" + std::to_string(requestedPort));
    }
    // requestedPort stays as it was, so with 0 a Start after Stop may get another port, and Port
    // and BaseUrl must be read again.
    port = static_cast<uint16_t>(bound);
    // Cleared before the thread can take requests; left over from an earlier Stop, it would cut
    // each delay to nothing.
    stopping = false;
    listenEnded = false;
    thread = std::thread([this] {
        server->listen_after_bind();
        listenEnded = true;
    });
    // stop() before listen() has begun would be lost.
    while (!server->is_running() && !listenEnded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!server->is_running()) {
        thread.join();
        server.reset();
        throw std::runtime_error("the server on port " + std::to_string(port) + " stopped at once");
    }
}

void UpdateServer::Stop() {
    if (!thread.joinable()) return;
    // Must be set before the join: httplib ends its listen call only after its workers finish, and
    // a worker inside Sleep leaves early only when it sees this flag.
    stopping = true;
    server->stop();
    thread.join();
    server.reset();
}

std::string UpdateServer::BaseUrl() const {
    return (tlsCert.empty() ? "http://" : "https://") + std::string(Host) + ":" + std::to_string(port);
}

void UpdateServer::SetFaults(std::vector<FaultRule> rules) {
    // All rules are checked before the swap, so a bad one throws and leaves the old set in force.
    for (const auto& rule : rules) rule.Validate();
    std::lock_guard lock(mutex);
    faults = std::move(rules);
}

void UpdateServer::SetPostHandler(const std::string& path, PostHandler handler) {
    std::lock_guard lock(mutex);
    postHandlers[path] = std::move(handler);
}

std::vector<std::string> UpdateServer::Requests() const {
    std::lock_guard lock(mutex);
    return requests;
}

void UpdateServer::ClearRequests() {
    std::lock_guard lock(mutex);
    requests.clear();
}

void UpdateServer::Record(const httplib::Request& req) {
    std::lock_guard lock(mutex);
    requests.push_back(req.method + " " + req.path);
}

UpdateServer::Decision UpdateServer::Decide(const std::string& path) {
    Decision d;
    {
        std::lock_guard lock(mutex);
        for (const auto& rule : faults) {
            if (!rule.Matches(path)) continue;
            // A copy, because the delay below and the response body use the rule after the lock is
            // gone, when SetFaults may have replaced the list.
            d.rule = rule;
            // The draw lies in [0, 1): with a rate of 0.25, 0.1 yields failStatus and 0.7 falls
            // through to the rule's fixed status. The first matching rule ends the search, so
            // narrow prefixes must be listed before wide ones.
            if (rule.failureRate > 0 && std::uniform_real_distribution<double>(0, 1)(random) < rule.failureRate)
                d.status = rule.failStatus;
            break;
        }
    }
    if (d.status == 0) d.status = d.rule.status;
    // Slept outside the lock so other requests go on. With stallAfterBytes set there is no wait
    // here; the rule travels on to FileBody.
    if (!d.rule.stallAfterBytes) Sleep(d.rule.delay);
    return d;
}

// Sleeps in small steps so that Stop is never held up by a stall.
void UpdateServer::Sleep(std::chrono::milliseconds duration) const {
    const auto end = std::chrono::steady_clock::now() + duration;
    // The last step is cut to the time left: 25 ms is slept as about 10, 10 and 5.
    while (!stopping && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            end - std::chrono::steady_clock::now(), std::chrono::milliseconds(10)));
}

void UpdateServer::HandleGet(const httplib::Request& req, httplib::Response& res) {
    Record(req);
    Decision d = Decide(req.path);
    if (d.status != 0) return Answer(res, d.status, "injected status " + std::to_string(d.status));
    const detail::ServedPath served = detail::ResolveServedPath(canonicalRoot, req.path);
    if (served.verdict == detail::PathVerdict::Forbidden) return Answer(res, 403, "forbidden path");
    if (served.verdict == detail::PathVerdict::NotFound) return Answer(res, 404, "not found");
    const int fd = ::open(served.file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // The size is taken from the open descriptor, so it belongs to the very file being sent even
    // if the path is replaced meanwhile.
    if (fd < 0 || fstat(fd, &st) != 0) {
        if (fd >= 0) ::close(fd);
        return Answer(res, 404, "not found");
    }
    // Shared because httplib calls the content provider after this function has returned; the
    // provider's copy keeps the body alive until then.
    auto body = std::make_shared<detail::FileBody>(
        fd, static_cast<uint64_t>(st.st_size), d.rule, [this](std::chrono::milliseconds t) { Sleep(t); },
        req.local_port, req.remote_port);
    res.set_header("Accept-Ranges", "bytes");
    res.set_content_provider(
        static_cast<size_t>(body->AnnouncedLength()), std::string(detail::MimeType(served.file)),
        [body](size_t offset, size_t length, httplib::DataSink& sink) { return body->Provide(offset, length, sink); });
}

void UpdateServer::HandlePost(const httplib::Request& req, httplib::Response& res) {
    Record(req);
    Decision d = Decide(req.path);
    if (d.status != 0) return Answer(res, d.status, "injected status " + std::to_string(d.status));
    // Copied out so that it runs without the lock; a handler may then call Requests or
    // SetPostHandler itself without deadlock.
    PostHandler handler;
    {
        std::lock_guard lock(mutex);
        if (auto it = postHandlers.find(req.path); it != postHandlers.end()) handler = it->second;
    }
    if (!handler) return Answer(res, 404, "not found");
    PostReply reply = handler(req.path, req.body, req.get_header_value("Content-Type"));
    res.status = reply.status;
    res.set_content(reply.body, reply.contentType);
}

}  // namespace zorvan::tools
