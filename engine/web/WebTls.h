#pragma once
// How https:// requests check the server. Certificate and host-name checks are always on;
// these settings choose what to trust and how strictly. A game sets them once at start-up;
// each request takes the settings in force when it is sent.
#include <memory>
#include <string>

namespace zorvan::engine::WebTls {

struct Settings {
    // PEM file of the certificate authorities to trust; empty trusts the system's store.
    std::string CaFile;
    // The server's public key must match: "sha256//<base64>" (several joined by ';') or the
    // path of a PEM or DER public-key file. Empty: no pinning.
    std::string PinnedPublicKey;
    // A redirect from an https:// address to an http:// one is refused unless this is set.
    bool AllowHttpsToHttpRedirect = false;
};

// Main thread. Throws std::invalid_argument for a CA or key file that cannot be read, so a
// wrong path is found at start-up rather than as a failed download.
void Set(Settings settings);
// The settings requests are sent with now (never null).
std::shared_ptr<const Settings> Current();
// Back to the defaults (tests, shutdown).
void Reset();

}  // namespace zorvan::engine::WebTls
