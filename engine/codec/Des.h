#pragma once
// DES in CBC mode with PKCS#7 padding, as the game server speaks it. DES is weak; it is
// here for the wire format, not for protecting anything new (the protected preferences
// use AES-GCM). Every call makes its own cipher context, so any thread may call at once.
#include <cstddef>

#include "engine/codec/Bytes.h"

namespace zorvan::engine::codec::Des {

inline constexpr size_t KeySize = 8;
inline constexpr size_t IvSize = 8;
inline constexpr size_t BlockSize = 8;

// Throws std::invalid_argument for a key or IV that is not 8 bytes, and std::runtime_error
// when OpenSSL cannot provide DES (its legacy provider is missing).
Bytes Encrypt(ByteView plain, ByteView key, ByteView iv);
// Also throws std::invalid_argument for ciphertext that is empty or not a whole number of
// blocks, and for padding that does not check out (which is what a wrong key usually gives).
Bytes Decrypt(ByteView cipher, ByteView key, ByteView iv);

}  // namespace zorvan::engine::codec::Des
