#pragma once
// Signs a written release with the release key: "UpdateManifest.txt.sig" (the manifest's
// Ed25519 signature, Base64) and "UpdateManifest.pub" (the public key, PEM) beside its
// manifest. A packaged folder signed this way carries the key that makes the boot check
// every remote manifest; an update-server tree gets the signature the boot checks.
#include <filesystem>

namespace zorvan::tools {

// Throws std::invalid_argument when the key file cannot be read or holds no unencrypted
// Ed25519 private key, std::runtime_error when the folder has no manifest or cannot be written.
void SignRelease(const std::filesystem::path& releaseFolder, const std::filesystem::path& keyFile);

}  // namespace zorvan::tools
