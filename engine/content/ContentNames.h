#pragma once
// Checks for names that come from outside (manifests, URLs, bundle tables) before they are
// used as file names or lookup keys.
#include <string>
#include <string_view>

namespace zorvan::engine {

inline constexpr size_t MaxBundleNameBytes = 255;
inline constexpr size_t MaxAssetPathBytes = 1024;

// A bundle name is one file name: 1..255 bytes, no '/', '\', NUL or control characters,
// not "." or "..". Returns why it is not, or an empty string.
std::string BundleNameProblem(std::string_view name);

// An asset path is lower case, '/'-separated, relative, with no empty, "." or ".." segment
// and no '\', NUL or control characters. Returns why it is not, or an empty string.
// Packaged resource paths keep their case (they name files as they are on disk).
std::string AssetPathProblem(std::string_view path, bool requireLowerCase = true);

// ASCII letters folded to lower case; asset lookups ignore ASCII case.
std::string LowerAscii(std::string_view text);

}  // namespace zorvan::engine
