// A signature file from the update server, or a packaged key file, made of any bytes. First
// byte even: the rest is a signature file for a fixed manifest and key; it must be accepted
// exactly when it holds that manifest's signature. Odd: the rest is a public key file; it is
// either refused with the documented exception or read as a key that checks without failing.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/codec/Base64.h"
#include "engine/codec/Ed25519.h"
#include "src/hotupdate/ManifestSignature.h"

namespace Base64 = zorvan::engine::codec::Base64;
using zorvan::engine::codec::Ed25519::PublicKey;

namespace {

// Test 2 of RFC 8032: the one-byte message 0x72, its key and signature.
constexpr std::string_view Manifest = "\x72";
constexpr std::string_view KeyPem =
    "-----BEGIN PUBLIC KEY-----\nMCowBQYDK2VwAyEAPUAXw+hDiVqStwqnTRt+vJyYLM8uxJaMwM1V8Sr0Zgw=\n-----END PUBLIC KEY-----\n";
constexpr std::string_view Signature =
    "kqAJqfDUyrhyDoILX2QlQKKye1QWUD+Ps3YiI+vbadoIWsHkPhWZbkWPNhPQ8R2MOHsurrQwKu6wDSkWErsMAA==";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        static const PublicKey key = PublicKey::FromPem(KeyPem);
        const bool accepted = zorvan::ManifestSignature::Problem(key, Manifest, rest).empty();
        // The same signature bytes, however they are written in Base64.
        const size_t end = rest.find_last_not_of(" \t\r\n");
        bool genuine = false;
        try {
            genuine = end != std::string_view::npos && Base64::Decode(rest.substr(0, end + 1)) == Base64::Decode(Signature);
        } catch (const std::invalid_argument&) {
        }
        if (accepted != genuine) std::abort();
        return 0;
    }
    try {
        // Whatever key it reads, checking a signature with it must not fail in any other way.
        const PublicKey key = PublicKey::FromPem(rest);
        (void)zorvan::ManifestSignature::Problem(key, Manifest, Signature);
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
