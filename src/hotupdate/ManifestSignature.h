#pragma once
// Signed releases. The release key's holder signs the exact bytes of "UpdateManifest.txt";
// the signature is served beside it as "UpdateManifest.txt.sig": the 64-byte Ed25519
// signature in Base64 on one line. A packaged folder that holds the public key
// "UpdateManifest.pub" (PEM) makes the boot refuse a remote manifest without a valid
// signature; a packaged folder without one boots unsigned releases as before.
#include <string>
#include <string_view>

#include "engine/codec/Ed25519.h"

namespace zorvan::ManifestSignature {

inline constexpr std::string_view SignatureSuffix = ".sig";
inline constexpr std::string_view PublicKeyFile = "UpdateManifest.pub";

// The text of the signature file for these manifest bytes.
std::string Sign(const engine::codec::Ed25519::PrivateKey& key, std::string_view manifest);
// Why the signature text does not prove that key signed manifest, or empty when it does.
// Trailing white space of the signature file (a final line break) is allowed.
std::string Problem(const engine::codec::Ed25519::PublicKey& key, std::string_view manifest,
                    std::string_view signatureText);

}  // namespace zorvan::ManifestSignature
