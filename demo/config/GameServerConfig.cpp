/*
 * Loads and stores the game server's address as a small JSON file in a data folder. Reading goes
 * from a size limit through parsing to checks of each field, and the first bad value throws, so a
 * returned config is already within range. Writing validates first, then fills a temporary file
 * and renames it over the real one, so a reader finds either the old text or the new one.
 */
#include "demo/config/GameServerConfig.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "engine/codec/Json.h"

namespace zorvan::demo {

namespace {

namespace fs = std::filesystem;
namespace Json = engine::codec::Json;

// Anything beyond a few lines is not this file.
constexpr std::uintmax_t MaxFileBytes = 64 * 1024;

int64_t IntegerField(const Json::Value& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        throw std::invalid_argument(std::string(GameServerConfig::FileName) + ": \"" + key + "\" must be an integer");
    return it->get<int64_t>();
}

// The range is tested on the 64-bit value, before narrowing: 4294967376 is refused here, while a
// cast to a 32-bit int would turn it into port 80.
int PortField(const Json::Value& object, const char* key) {
    const int64_t port = IntegerField(object, key);
    if (port < 1 || port > 65535)
        throw std::invalid_argument(std::string(GameServerConfig::FileName) + ": \"" + key + "\" " +
                                    std::to_string(port) + " is not a port (1..65535)");
    return static_cast<int>(port);
}

}  // namespace

// A default-constructed config does not pass, because both ports start at 0. KcpConv needs no
// test: its type already limits it to 32 bits.
void GameServerConfig::Check() const {
    if (Host.empty()) throw std::invalid_argument("game server host is empty");
    for (const int port : {TcpPort, KcpPort})
        if (port < 1 || port > 65535)
            throw std::invalid_argument("game server port " + std::to_string(port) + " is not in 1..65535");
}

std::optional<GameServerConfig> GameServerConfig::Read(const fs::path& folder) {
    const fs::path file = folder / FileName;
    std::error_code ec;
    if (!fs::exists(file, ec)) return std::nullopt;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec) throw std::runtime_error("cannot read " + file.string() + ": " + ec.message());
    // Tested before the file is opened, so an oversized one is not loaded into memory: 65536 bytes
    // still pass, 65537 do not.
    if (size > MaxFileBytes) throw std::invalid_argument(file.string() + " is too large for a server address");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + file.string());
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    const Json::Value value = Json::Parse(text);
    if (!value.is_object()) throw std::invalid_argument(std::string(FileName) + " must hold a JSON object");
    GameServerConfig config;
    const auto host = value.find("host");
    if (host == value.end() || !host->is_string() || host->get<std::string>().empty())
        throw std::invalid_argument(std::string(FileName) + ": \"host\" must be a non-empty text");
    config.Host = host->get<std::string>();
    config.TcpPort = PortField(value, "tcpPort");
    config.KcpPort = PortField(value, "kcpPort");
    const int64_t conv = IntegerField(value, "kcpConv");
    // The limit is widened to int64_t for the comparison, so -1 stays negative and is refused, and
    // 4294967295 is the largest value accepted.
    if (conv < 0 || conv > std::numeric_limits<uint32_t>::max())
        throw std::invalid_argument(std::string(FileName) + ": \"kcpConv\" must fit 32 bits unsigned");
    config.KcpConv = static_cast<uint32_t>(conv);
    return config;
}

void GameServerConfig::Write(const fs::path& folder) const {
    Check();
    Json::Value value = Json::Value::object();
    value["host"] = Host;
    value["tcpPort"] = TcpPort;
    value["kcpPort"] = KcpPort;
    value["kcpConv"] = KcpConv;
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path file = folder / FileName;
    // Kept in the target's own folder, so that the rename below does not have to cross file
    // systems.
    const fs::path temporary = folder / (std::string(FileName) + ".tmp");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << Json::Dump(value, 1) << "\n";
        // Flushing here brings a failed open or write to light while the old file is still
        // untouched; the stream's destructor would not report it.
        if (!out.flush()) throw std::runtime_error("cannot write " + temporary.string());
    }
    fs::rename(temporary, file, ec);
    if (ec) throw std::runtime_error("cannot replace " + file.string() + ": " + ec.message());
}

}  // namespace zorvan::demo
