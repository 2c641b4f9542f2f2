/*
 * Starts an update server over its own temporary tree as soon as it is constructed, and maps
 * relative names to files and URLs of that tree.
 */
#include "tests/support/http/EmbeddedServer.h"

namespace zorvan::test {

// dir is declared before server, so its path exists here and the folder outlives the server on
// destruction.
EmbeddedServer::EmbeddedServer(std::vector<tools::FaultRule> faults, uint64_t seed)
    : server(tools::ServerOptions{dir.Path(), 0, seed, std::move(faults), {}, {}}) {
    server.Start();
}

std::filesystem::path EmbeddedServer::Write(const std::string& relative, const std::string& bytes) const {
    return dir.Write(relative, bytes);
}

std::string EmbeddedServer::Url(const std::string& relative) const { return server.BaseUrl() + "/" + relative; }

}  // namespace zorvan::test
