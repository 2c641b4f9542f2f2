#pragma once
// Static files of an update-server tree over HTTP or HTTPS on the loopback interface, with injected
// faults. Paths outside the tree are refused. Used in-process by tests and the demo, and by
// `zorvan serve`.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tools/updateserver/FaultRule.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace zorvan::tools {

struct ServerOptions {
    std::filesystem::path root;  // the served folder
    uint16_t port = 0;           // 0: an ephemeral port
    uint64_t seed = 1;           // drives the failure rate
    std::vector<FaultRule> faults;
    // Both set: serve https with this certificate (chain) and private key, PEM files.
    std::filesystem::path tlsCert, tlsKey;
};

struct PostReply {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
};

class UpdateServer {
public:
    // (path, body, content type) of a POST.
    using PostHandler = std::function<PostReply(const std::string&, const std::string&, const std::string&)>;

    // Throws std::invalid_argument when root is not a folder or a fault rule is invalid.
    explicit UpdateServer(ServerOptions options);
    ~UpdateServer();
    UpdateServer(const UpdateServer&) = delete;
    UpdateServer& operator=(const UpdateServer&) = delete;

    // Listens and serves on a thread pool; throws std::runtime_error when the port is taken.
    void Start();
    // Ends stalls early and waits for the server threads.
    void Stop();
    bool Running() const { return thread.joinable(); }
    uint16_t Port() const { return port; }
    // "http://127.0.0.1:<port>", or https:// when serving TLS

    std::string BaseUrl() const;
    const std::filesystem::path& Root() const { return root; }

    // Any thread; applies to requests that start afterwards.
    void SetFaults(std::vector<FaultRule> faults);
    // Answers POSTs to exactly this path (faults apply); set before Start or while running.
    void SetPostHandler(const std::string& path, PostHandler handler);
    // "GET /a/b" lines of every request so far, in arrival order.
    std::vector<std::string> Requests() const;
    void ClearRequests();

private:
    struct Decision;
    Decision Decide(const std::string& path);
    void HandleGet(const httplib::Request& req, httplib::Response& res);
    void HandlePost(const httplib::Request& req, httplib::Response& res);
    void Record(const httplib::Request& req);
    void Sleep(std::chrono::milliseconds duration) const;

    std::filesystem::path root;
    std::filesystem::path canonicalRoot;
    uint16_t requestedPort;
    std::filesystem::path tlsCert, tlsKey;
    uint16_t port = 0;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<bool> listenEnded{false};

    mutable std::mutex mutex;  // guards what follows
    std::vector<FaultRule> faults;
    std::mt19937_64 random;
    std::map<std::string, PostHandler> postHandlers;
    std::vector<std::string> requests;
};

}  // namespace zorvan::tools
