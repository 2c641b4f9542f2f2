#include "tools/pack/ReleaseSigner.h"

#include <fstream>
#include <stdexcept>
#include <string>

#include "src/hotupdate/ManifestSignature.h"
#include "tools/pack/AtomicFile.h"

namespace zorvan::tools {

namespace fs = std::filesystem;

namespace {

// Far above any real release's manifest (about 200 bytes a bundle).
constexpr size_t MaxManifestBytes = size_t{256} << 20;

// Reads in pieces with a cap, so a key path naming a device or a huge file fails instead of filling memory.
std::string ReadWhole(const fs::path& path, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::string text;
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<size_t>(in.gcount()));
        if (text.size() > limit) throw std::runtime_error(path.string() + " is larger than " + std::to_string(limit) + " bytes");
    }
    return text;
}

engine::codec::Ed25519::PrivateKey ReadKey(const fs::path& keyFile) {
    namespace Ed25519 = engine::codec::Ed25519;
    try {
        return Ed25519::PrivateKey::FromPem(ReadWhole(keyFile, Ed25519::MaxPemBytes));
    } catch (const std::exception& e) {
        throw std::invalid_argument("--sign-key " + keyFile.string() + ": " + e.what());
    }
}

}  // namespace

ReleaseSigner::ReleaseSigner(const fs::path& keyFile) : key(ReadKey(keyFile)) {}

void ReleaseSigner::Sign(const fs::path& releaseFolder) const {
    const fs::path manifest = releaseFolder / "UpdateManifest.txt";
    const std::string text = ReadWhole(manifest, MaxManifestBytes);
    WriteFileAtomically(manifest.string() + std::string(ManifestSignature::SignatureSuffix), ManifestSignature::Sign(key, text));
    WriteFileAtomically(releaseFolder / std::string(ManifestSignature::PublicKeyFile), key.PublicKeyPem());
}

}  // namespace zorvan::tools
