#pragma once
// The update server started in-process on an ephemeral loopback port over a fresh
// temporary tree.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tools/updateserver/UpdateServer.h"

namespace zorvan::test {

class EmbeddedServer {
public:
    explicit EmbeddedServer(std::vector<tools::FaultRule> faults = {}, uint64_t seed = 1);

    const std::filesystem::path& Root() const { return dir.Path(); }
    // Writes a file of the served tree (creating folders) and returns its path.
    std::filesystem::path Write(const std::string& relative, const std::string& bytes) const;
    // BaseUrl + "/" + relative.
    std::string Url(const std::string& relative = "") const;
    uint16_t Port() const { return server.Port(); }
    tools::UpdateServer& Server() { return server; }
    void SetFaults(std::vector<tools::FaultRule> faults) { server.SetFaults(std::move(faults)); }

private:
    TempDir dir;
    tools::UpdateServer server;
};

}  // namespace zorvan::test
