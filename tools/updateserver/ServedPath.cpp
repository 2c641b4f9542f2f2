/*
 * Checks the request path as text first, then resolves it on disk and compares the result with the
 * root, so that links are judged by where they really lead. MimeType picks the content type from
 * the file's extension.
 */
#include "tools/updateserver/ServedPath.h"

#include <algorithm>

namespace zorvan::tools::detail {

namespace fs = std::filesystem;

ServedPath ResolveServedPath(const fs::path& canonicalRoot, std::string_view requestPath) {
    if (requestPath.empty() || requestPath.front() != '/') return {PathVerdict::Forbidden, {}};
    if (requestPath.find('\0') != std::string_view::npos || requestPath.find('\\') != std::string_view::npos)
        return {PathVerdict::Forbidden, {}};
    fs::path relative;
    // Empty and "." segments are dropped: "/a//./b" becomes a/b, and "/" leaves the root itself.
    for (size_t start = 1; start <= requestPath.size();) {
        size_t end = std::min(requestPath.find('/', start), requestPath.size());
        std::string_view segment = requestPath.substr(start, end - start);
        if (segment == "..") return {PathVerdict::Forbidden, {}};
        if (!segment.empty() && segment != ".") relative /= std::string(segment);
        start = end + 1;
    }
    std::error_code ec;
    // Resolves links before the root comparison; a path that does not exist is no error here and
    // fails the regular-file test below.
    const fs::path file = fs::weakly_canonical(canonicalRoot / relative, ec);
    if (ec) return {PathVerdict::NotFound, {}};
    // Symbolic links inside the tree may not lead out of it.
    auto [rootEnd, fileIt] = std::mismatch(canonicalRoot.begin(), canonicalRoot.end(), file.begin(), file.end());
    if (rootEnd != canonicalRoot.end()) return {PathVerdict::Forbidden, {}};
    // Directories end here too, so a folder request gets NotFound rather than a listing.
    if (!fs::is_regular_file(file, ec)) return {PathVerdict::NotFound, {}};
    return {PathVerdict::Ok, file};
}

std::string_view MimeType(const fs::path& file) {
    const std::string ext = file.extension().string();
    if (ext == ".txt") return "text/plain; charset=utf-8";
    if (ext == ".json") return "application/json";
    return "application/octet-stream";
}

}  // namespace zorvan::tools::detail
