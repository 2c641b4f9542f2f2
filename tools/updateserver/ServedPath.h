#pragma once
// Maps a decoded request path onto a file of the served tree.
#include <filesystem>
#include <string_view>

namespace zorvan::tools::detail {

enum class PathVerdict { Ok, Forbidden, NotFound };

struct ServedPath {
    PathVerdict verdict = PathVerdict::NotFound;
    std::filesystem::path file;
};

// Forbidden: "..", NUL, backslashes, a relative path, or a symbolic link leading out of root.
ServedPath ResolveServedPath(const std::filesystem::path& canonicalRoot, std::string_view requestPath);
std::string_view MimeType(const std::filesystem::path& file);

}  // namespace zorvan::tools::detail
