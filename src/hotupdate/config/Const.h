#pragma once
// Start-up addresses. Both hosts are deployment settings; the boot tools set them from their
// command lines.
#include <string>

namespace zorvan {

struct Const {
    // The game server as host:port; read by the game logic only.
    static inline std::string ipUrl = "127.0.0.1:9000";
    // The update server's host (and port); updateUrl adds the release path.
    static inline std::string updateHost = "127.0.0.1:8080";

    // How the update server's TLS is checked when updateHost starts with "https://": a PEM file
    // of authorities to trust (empty: the system's) and a public-key pin, "sha256//<base64>" or
    // a key file (empty: none). Applied when the boot starts.
    static inline std::string updateCaFile;
    static inline std::string updatePinnedPublicKey;

    // updateHost + "/download/vrkp/" + the installed application version; no scheme unless
    // updateHost has one.
    static std::string updateUrl();
};

}  // namespace zorvan
