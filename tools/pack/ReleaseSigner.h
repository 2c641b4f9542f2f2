#pragma once
// Signs a written release with the release key: "UpdateManifest.txt.sig" (the manifest's
// Ed25519 signature, Base64) and "UpdateManifest.pub" (the public key, PEM) beside its
// manifest. A packaged folder signed this way carries the key that makes the boot check
// every remote manifest; an update-server tree gets the signature the boot checks.
#include <filesystem>

#include "engine/codec/Ed25519.h"

namespace zorvan::tools {

class ReleaseSigner {
public:
    // Reads the key first, so a pack with a bad key fails before it writes anything.
    // Throws std::invalid_argument when the file cannot be read or holds no unencrypted
    // Ed25519 private key.
    explicit ReleaseSigner(const std::filesystem::path& keyFile);
    // Throws std::runtime_error when the folder has no manifest or cannot be written.
    void Sign(const std::filesystem::path& releaseFolder) const;

private:
    engine::codec::Ed25519::PrivateKey key;
};

}  // namespace zorvan::tools
