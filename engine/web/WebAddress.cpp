/*
 * Sorts an address by its prefix into the kinds a request can or cannot load, and turns a plain
 * path into a file URL for curl.
 */
#include "engine/web/detail/WebAddress.h"

#include <filesystem>

namespace zorvan::engine::detail {

namespace {
// The prefix must be in lower case, since only s is folded.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}
}  // namespace

AddressKind ClassifyAddress(std::string_view address) {
    if (address.empty()) return AddressKind::Empty;
    if (StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://")) return AddressKind::Http;
    if (StartsWithNoCase(address, "file://")) return AddressKind::FileUrl;
    if (StartsWithNoCase(address, "jar:")) return AddressKind::Packaged;
    if (address.find("://") != std::string_view::npos) return AddressKind::Unsupported;
    return AddressKind::PlainPath;
}

std::string FileUrlOfPath(const std::string& path) {
    static constexpr char Hex[] = "0123456789ABCDEF";
    const std::string absolute = std::filesystem::absolute(path).string();
    std::string url = "file://";
    // Unsigned, so that c >> 4 stays within 0 to 15 for bytes above 127: 0xC3 becomes %C3, and a
    // space %20.
    for (unsigned char c : absolute) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.' || c == '~' || c == '/';
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += Hex[c >> 4];
            url += Hex[c & 15];
        }
    }
    return url;
}

}  // namespace zorvan::engine::detail
