/*
 * Runs DES over byte arrays and turns exceptions into an empty result. Both public functions pass
 * their cipher call as a lambda to Logged.
 */
#include "src/utils/UtilsExtendCipher.h"

#include <exception>

#include "engine/codec/Des.h"
#include "engine/core/Log.h"

namespace zorvan::UtilsExtend {

namespace codec = engine::codec;

namespace {
// The lambdas capture by reference, which holds because transform runs before this returns. An
// empty optional means failure; a successful result may still hold zero bytes.
template <typename Transform>
std::optional<codec::Bytes> Logged(Transform transform) {
    try {
        return transform();
    } catch (const std::exception& e) {
        engine::Log::Exception(e);
        return std::nullopt;
    }
}
}  // namespace

std::optional<codec::Bytes> EncryptFromBytes(codec::ByteView cryptBytes, codec::ByteView tmpkey, codec::ByteView tmpiv) {
    return Logged([&] { return codec::Des::Encrypt(cryptBytes, tmpkey, tmpiv); });
}

std::optional<codec::Bytes> DecryptFromBytes(codec::ByteView cryptBytes, codec::ByteView tmpkey, codec::ByteView tmpiv) {
    return Logged([&] { return codec::Des::Decrypt(cryptBytes, tmpkey, tmpiv); });
}

}  // namespace zorvan::UtilsExtend
