#pragma once
// DES-CBC-PKCS#7 texts with the process-wide key and IV: Base64 of the encrypted UTF-8 bytes.
// The key and IV are deployment settings and have no built-in value: set them at start-up.
// Any thread may call.
#include <optional>
#include <string>

namespace zorvan {

class DESHelper {
public:
    // Both texts must be exactly 8 bytes, or std::invalid_argument is thrown.
    static void SetKeys(const std::string& key, const std::string& iv);
    static void ClearKeys();

    // Throws std::runtime_error while no key is set.
    static std::string DesEncrypt(const std::string& normalTxt);
    // "_%_" is read as "/" and "-%-" as "#" before Base64 decoding; text that does not decode
    // gives nothing. Ciphertext that does not decrypt (wrong key, bad padding) throws
    // std::invalid_argument; no key set throws std::runtime_error. A leading byte-order mark
    // is dropped and invalid UTF-8 repaired.
    static std::optional<std::string> DesDecrypt(const std::string& securityTxt);
};

}  // namespace zorvan
