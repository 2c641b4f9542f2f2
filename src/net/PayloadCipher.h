#pragma once
// DES-CBC with PKCS#7 over payloads, with the process-wide key and IV or given ones. A fresh
// cipher per call, so socket threads share no cipher state.
#include <optional>
#include <span>
#include <string>

#include "src/net/FrameFormat.h"
#include "src/net/NetSettings.h"

namespace zorvan::PayloadCipher {

// Decryption of count bytes from offset, or nothing after logging the failure (wrong length,
// bad padding, bad key, a range outside the array).
std::optional<Bytes> DecryptFromBytes(std::span<const uint8_t> cryptBytes, size_t offset, size_t count,
                                      std::span<const uint8_t> tmpkey, std::span<const uint8_t> tmpiv);
std::optional<Bytes> DecryptFromBytes(std::span<const uint8_t> cryptBytes, std::span<const uint8_t> tmpkey,
                                      std::span<const uint8_t> tmpiv);

// Replaces out with the decryption of in; on failure out is emptied and the reason returned
// (nothing is logged). Empty text means success.
std::string DecryptInto(std::span<const uint8_t> in, const CipherKeys* keys, Bytes& out);

// Encryption of a whole array; throws std::runtime_error without keys or on a cipher failure.
Bytes Encrypt(std::span<const uint8_t> plain, const CipherKeys& keys);

}  // namespace zorvan::PayloadCipher
