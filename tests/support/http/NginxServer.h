#pragma once
// nginx as a child process: a temporary prefix with its own config, pid, logs and temp
// folders, serving prefix/www on an ephemeral loopback port, over http or https. Throws std::runtime_error when
// nginx is missing or does not come up, so a test using it fails instead of skipping.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace zorvan::test {

class NginxServer {
public:
    struct Options {
        // Both set: the port speaks TLS with this certificate and key (PEM).
        std::filesystem::path certFile, keyFile;
        // More directives for the server block, such as extra locations.
        std::string serverDirectives;
        // > 0: every response is sent no faster than this (nginx's limit_rate).
        uint64_t bytesPerSecond = 0;
    };

    NginxServer();
    explicit NginxServer(Options options);
    explicit NginxServer(uint64_t bytesPerSecond);
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    std::filesystem::path WwwRoot() const { return prefix.Path() / "www"; }
    std::filesystem::path Write(const std::string& relative, const std::string& bytes) const;
    std::string Url(const std::string& relative = "") const;
    uint16_t Port() const { return port; }
    std::string ErrorLog() const;

private:
    // True once nginx answers; false when it exited (the port was taken meanwhile).
    bool Launch();
    void Kill();

    Options options;
    TempDir prefix;
    uint16_t port = 0;
    pid_t pid = -1;
};

}  // namespace zorvan::test
