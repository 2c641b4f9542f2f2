#pragma once
// Throw-away certificates for TLS tests, made in a few milliseconds with OpenSSL: a CA, and
// server certificates signed by it (valid for 127.0.0.1 and localhost, expired, or for another
// name) or by a second CA nobody trusts. Files are PEM in a temporary folder.
#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace zorvan::test {

struct ServerCertificate {
    std::filesystem::path certFile;
    std::filesystem::path keyFile;
    // "sha256//<base64 of the SHA-256 of the DER public key>", as curl pins it.
    std::string publicKeyPin;
};

class TestCertificates {
public:
    TestCertificates();

    // The CA that signs Good, Expired and WrongName.
    std::filesystem::path CaFile() const { return dir / "ca.pem"; }
    const ServerCertificate& Good() const { return good; }
    const ServerCertificate& Expired() const { return expired; }
    const ServerCertificate& WrongName() const { return wrongName; }
    const ServerCertificate& UnknownIssuer() const { return unknownIssuer; }

private:
    TempDir dir;
    ServerCertificate good, expired, wrongName, unknownIssuer;
};

}  // namespace zorvan::test
