/*
 * Wraps the engine's DES codec with two ways of reporting a failed decryption. DecryptFromBytes
 * logs the exception and returns nothing, while DecryptInto returns the reason for its caller to
 * report. Encrypt lets exceptions through.
 */
#include "src/net/PayloadCipher.h"

#include <stdexcept>

#include "engine/codec/Des.h"
#include "engine/core/Log.h"

namespace zorvan::PayloadCipher {

namespace codec = engine::codec;

std::optional<Bytes> DecryptFromBytes(std::span<const uint8_t> cryptBytes, size_t offset, size_t count,
                                      std::span<const uint8_t> tmpkey, std::span<const uint8_t> tmpiv) {
    try {
        // Subtracting avoids the overflow that offset + count could have. With 16 bytes, offset 8
        // and count 9, 9 exceeds the remaining 8 and throws; the catch below logs it like a cipher
        // failure.
        if (offset > cryptBytes.size() || count > cryptBytes.size() - offset)
            throw std::out_of_range("decrypt range " + std::to_string(offset) + "+" + std::to_string(count) +
                                    " is outside an array of " + std::to_string(cryptBytes.size()) + " bytes");
        return codec::Des::Decrypt(cryptBytes.subspan(offset, count), tmpkey, tmpiv);
    } catch (const std::exception& e) {
        engine::Log::Exception(e);
        return std::nullopt;
    }
}

std::optional<Bytes> DecryptFromBytes(std::span<const uint8_t> cryptBytes, std::span<const uint8_t> tmpkey,
                                      std::span<const uint8_t> tmpiv) {
    return DecryptFromBytes(cryptBytes, 0, cryptBytes.size(), tmpkey, tmpiv);
}

std::string DecryptInto(std::span<const uint8_t> in, const CipherKeys* keys, Bytes& out) {
    if (!keys) {
        out.clear();
        return "no DES key and IV are configured";
    }
    try {
        out = codec::Des::Decrypt(in, keys->Key, keys->Iv);
        return {};
    } catch (const std::exception& e) {
        // Emptied so that earlier contents of out cannot be taken for the decrypted payload.
        out.clear();
        return e.what();
    }
}

Bytes Encrypt(std::span<const uint8_t> plain, const CipherKeys& keys) {
    return codec::Des::Encrypt(plain, keys.Key, keys.Iv);
}

}  // namespace zorvan::PayloadCipher
