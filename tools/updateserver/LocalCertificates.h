#pragma once
// Throw-away certificates for serving https on loopback (tests, `zorvan demo --tls`), made in a
// few milliseconds with OpenSSL: a CA, and server certificates signed by it (valid for
// 127.0.0.1 and localhost, expired, or for another name) or by a second CA nobody trusts.
// PEM files in the folder given; the keys are throw-away too, never for a real server.
#include <filesystem>
#include <string>

namespace zorvan::tools {

struct ServerCertificate {
    std::filesystem::path certFile;
    std::filesystem::path keyFile;
    // "sha256//<base64 of the SHA-256 of the DER public key>", as curl pins it.
    std::string publicKeyPin;
};

class LocalCertificates {
public:
    // Writes the files into dir (created). Throws std::runtime_error when OpenSSL fails.
    explicit LocalCertificates(std::filesystem::path dir);

    // The CA that signs Good, Expired and WrongName.
    std::filesystem::path CaFile() const { return dir / "ca.pem"; }
    const ServerCertificate& Good() const { return good; }
    const ServerCertificate& Expired() const { return expired; }
    const ServerCertificate& WrongName() const { return wrongName; }
    const ServerCertificate& UnknownIssuer() const { return unknownIssuer; }

private:
    std::filesystem::path dir;
    ServerCertificate good, expired, wrongName, unknownIssuer;
};

}  // namespace zorvan::tools
