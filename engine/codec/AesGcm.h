#pragma once
// AES-256-GCM sealing of small values: each seal draws a fresh random nonce, and the
// associated data (for example the name a value is stored under) is authenticated too,
// so a sealed value moved to another name no longer opens.
#include <array>
#include <cstddef>
#include <optional>

#include "engine/codec/Bytes.h"

namespace zorvan::engine::codec::AesGcm {

inline constexpr size_t KeySize = 32;
inline constexpr size_t NonceSize = 12;
inline constexpr size_t TagSize = 16;
// Bytes a sealed value has beyond its plain text: nonce in front, tag behind.
inline constexpr size_t Overhead = NonceSize + TagSize;

using Key = std::array<uint8_t, KeySize>;

// A key from the system's random source. Throws std::runtime_error if none is available.
Key NewKey();
// nonce || ciphertext || tag. Throws std::runtime_error when OpenSSL fails.
Bytes Seal(const Key& key, ByteView plain, ByteView associated);
// The plain text, or empty when the data is too short, was altered, or belongs to other
// associated data or another key.
std::optional<Bytes> Open(const Key& key, ByteView sealed, ByteView associated);

}  // namespace zorvan::engine::codec::AesGcm
