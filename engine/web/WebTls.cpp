/*
 * Process-wide TLS settings live behind one shared pointer to an immutable object, which Set and
 * Reset replace rather than edit, so whoever already holds a pointer from Current keeps unchanged
 * values.
 */
#include "engine/web/WebTls.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace zorvan::engine::WebTls {
namespace {

std::shared_ptr<const Settings>& Slot() {
    static std::shared_ptr<const Settings> current = std::make_shared<const Settings>();
    return current;
}

void RequireReadable(const std::string& path, const char* what) {
    std::ifstream in(path, std::ios::binary);
    // Peeking catches a file that opens but holds nothing.
    if (!in || in.peek() == std::char_traits<char>::eof())
        throw std::invalid_argument(std::string(what) + " " + path + " cannot be read" +
                                    (errno ? std::string(": ") + std::strerror(errno) : std::string(" or is empty")));
}

}  // namespace

void Set(Settings settings) {
    // Both checks come before the swap, so a throw leaves the previous settings in force.
    if (!settings.CaFile.empty()) RequireReadable(settings.CaFile, "CA file");
    if (!settings.PinnedPublicKey.empty() && !settings.PinnedPublicKey.starts_with("sha256//"))
        RequireReadable(settings.PinnedPublicKey, "Pinned public key file");
    Slot() = std::make_shared<const Settings>(std::move(settings));
}

std::shared_ptr<const Settings> Current() { return Slot(); }

void Reset() { Slot() = std::make_shared<const Settings>(); }

}  // namespace zorvan::engine::WebTls
