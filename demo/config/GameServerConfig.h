#pragma once
// Where the demo game finds its game server: written into the data folder by whoever starts
// the server (`zorvan demo`, a test), read by the game logic when "Canvas" is up. The DES key
// and IV do not travel here; they are the client's NetSettings.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace zorvan::demo {

struct GameServerConfig {
    static constexpr const char* FileName = "gameserver.json";

    std::string Host = "127.0.0.1";
    int TcpPort = 0;
    int KcpPort = 0;
    uint32_t KcpConv = 1;

    // Throws std::invalid_argument for a host that is empty or a port outside 1..65535.
    void Check() const;

    // Empty when the folder holds no such file; throws std::invalid_argument when the file
    // is there but malformed, std::runtime_error when it cannot be read.
    static std::optional<GameServerConfig> Read(const std::filesystem::path& folder);
    // Replaces the file in one rename; throws std::runtime_error when it cannot be written.
    void Write(const std::filesystem::path& folder) const;
};

}  // namespace zorvan::demo
