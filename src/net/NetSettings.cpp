/*
 * Holds process-wide settings that connections read while other threads may change them. The key
 * pair sits behind a mutex and is replaced as a whole, so a reader cannot see a new key with an
 * old IV. The numbers are independent relaxed atomics, since no other data is published through
 * them.
 */
#include "src/net/NetSettings.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>

namespace zorvan {

namespace {

std::array<uint8_t, 8> EightBytes(const std::string& text, const char* what) {
    // Counts bytes, not characters: eight characters of three UTF-8 bytes each make 24 and throw.
    if (text.size() != 8)
        throw std::invalid_argument(std::string("the DES ") + what + " must be 8 bytes, got " +
                                    std::to_string(text.size()));
    std::array<uint8_t, 8> out{};
    std::copy(text.begin(), text.end(), out.begin());
    return out;
}

std::mutex keysMutex;
std::shared_ptr<const CipherKeys> keys;
std::atomic<size_t> maxDecompressed{NetSettings::DefaultMaxDecompressedBytes};
std::atomic<uint32_t> kcpSendWindow{0};  // 0: the profile's own
std::atomic<uint32_t> kcpReceiveWindow{0};

}  // namespace

CipherKeys CipherKeys::FromText(const std::string& key, const std::string& iv) {
    return CipherKeys{EightBytes(key, "key"), EightBytes(iv, "IV")};
}

namespace NetSettings {

void SetKeys(const std::string& key, const std::string& iv) {
    // Validated before the lock is taken, so a bad text throws and leaves the previous keys in
    // force.
    auto next = std::make_shared<const CipherKeys>(CipherKeys::FromText(key, iv));
    std::lock_guard lock(keysMutex);
    keys = std::move(next);
}

std::shared_ptr<const CipherKeys> Keys() {
    std::lock_guard lock(keysMutex);
    // The caller shares ownership, so its keys stay valid after a later SetKeys or ClearKeys.
    return keys;
}

void ClearKeys() {
    std::lock_guard lock(keysMutex);
    keys.reset();
}

void SetMaxDecompressedBytes(size_t bytes) {
    maxDecompressed.store(bytes == 0 ? DefaultMaxDecompressedBytes : bytes, std::memory_order_relaxed);
}

size_t MaxDecompressedBytes() { return maxDecompressed.load(std::memory_order_relaxed); }

void SetKcpWindows(uint32_t send, uint32_t receive) {
    // Both values are checked before either is stored, so a rejected call changes nothing.
    if (send > 65535 || receive > 65535)
        throw std::invalid_argument("KCP windows are at most 65535 segments, got " + std::to_string(send) + "/" +
                                    std::to_string(receive));
    kcpSendWindow.store(send, std::memory_order_relaxed);
    kcpReceiveWindow.store(receive, std::memory_order_relaxed);
}

engine::KcpConfig KcpProfile() {
    engine::KcpConfig config = engine::KcpConfig::Fast();
    // Zero skips the assignment: send 256 with receive 0 changes SendWindow alone.
    if (const uint32_t send = kcpSendWindow.load(std::memory_order_relaxed)) config.SendWindow = send;
    if (const uint32_t receive = kcpReceiveWindow.load(std::memory_order_relaxed)) config.ReceiveWindow = receive;
    return config;
}

}  // namespace NetSettings
}  // namespace zorvan
