// Every decoder of outside bytes on the same input. Each must either refuse it with its
// documented exception or give a result that survives a round trip.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "engine/codec/Base64.h"
#include "engine/codec/Des.h"
#include "engine/codec/Gzip.h"
#include "engine/codec/Hash128.h"
#include "engine/codec/Hex.h"
#include "engine/codec/Json.h"
#include "engine/codec/Utf8.h"

using namespace zorvan::engine::codec;

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ByteView bytes(data, size);
    const std::string_view text = AsText(bytes);

    try {
        Require(Base64::Encode(Base64::Decode(text)).size() == text.size());
    } catch (const std::invalid_argument&) {
    }
    try {
        Require(Hex::Encode(Hex::Decode(text)).size() == text.size());
    } catch (const std::invalid_argument&) {
    }
    if (auto hash = Hash128::TryParse(text)) Require(Hash128::Parse(hash->ToString()) == *hash);

    const std::string repaired = Utf8::Repair(text);
    Require(Utf8::IsValid(repaired));
    Require(Utf8::Decode(repaired) == Utf8::Decode(text));
    Require(Utf8::CodePointCount(text) == Utf8::Decode(text).size());
    Require(Utf8::Encode(Utf8::Decode(text)) == repaired);

    try {
        // A small cap keeps the fuzzer fast and tests the cap on every input.
        Require(Gzip::Decompress(bytes, 1 << 16).size() <= (1 << 16));
    } catch (const std::runtime_error&) {
    }
    try {
        (void)Json::Dump(Json::Parse(text));
    } catch (const std::invalid_argument&) {
    }
    try {
        const Bytes key(8, 0x5A);
        Require(Des::Encrypt(Des::Decrypt(bytes, key, key), key, key).size() == size);
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
