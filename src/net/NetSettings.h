#pragma once
// Deployment settings shared by every connection: the DES key and IV (8-character texts that
// must equal the server's), the cap on decompressed payloads and the KCP windows. Set them at
// start-up; each connection takes a snapshot when it connects.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/net/kcp/KcpConfig.h"

namespace zorvan {

struct CipherKeys {
    std::array<uint8_t, 8> Key{};
    std::array<uint8_t, 8> Iv{};
    // Both texts must be exactly 8 bytes; anything else throws std::invalid_argument.
    static CipherKeys FromText(const std::string& key, const std::string& iv);
};

namespace NetSettings {

inline constexpr size_t DefaultMaxDecompressedBytes = size_t{64} << 20;

void SetKeys(const std::string& key, const std::string& iv);
// Null until SetKeys: encrypted payloads then fail to decrypt with a clear error.
std::shared_ptr<const CipherKeys> Keys();
void ClearKeys();

// 0 restores the default.
void SetMaxDecompressedBytes(size_t bytes);
size_t MaxDecompressedBytes();

// KCP send and receive windows, in segments, of the UDPNet options made after the call;
// 0 restores a window's default. Above 65535 throws std::invalid_argument.
void SetKcpWindows(uint32_t send, uint32_t receive);
// The low-latency KCP profile with the windows set above: the default of UDPNet::Options.
engine::KcpConfig KcpProfile();

}  // namespace NetSettings
}  // namespace zorvan
