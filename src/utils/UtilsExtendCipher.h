#pragma once
// DES-CBC-PKCS#7 over whole byte arrays with a given 8-byte key and IV. Failures (wrong key
// or IV size, bad padding, a length that is not whole blocks) are logged and give nothing.
// Any thread may call: every call has its own cipher.
#include <optional>

#include "engine/codec/Bytes.h"

namespace zorvan::UtilsExtend {

std::optional<engine::codec::Bytes> EncryptFromBytes(engine::codec::ByteView cryptBytes, engine::codec::ByteView tmpkey,
                                                     engine::codec::ByteView tmpiv);
std::optional<engine::codec::Bytes> DecryptFromBytes(engine::codec::ByteView cryptBytes, engine::codec::ByteView tmpkey,
                                                     engine::codec::ByteView tmpiv);

}  // namespace zorvan::UtilsExtend
