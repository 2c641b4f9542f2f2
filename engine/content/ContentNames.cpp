/*
 * Judges bundle names and asset paths one rule at a time and answers with the first problem found
 * as readable text, an empty string meaning the name is accepted. Length is checked before any
 * rule that quotes the name, which bounds the message.
 */
#include "engine/content/ContentNames.h"

namespace zorvan::engine {
namespace {

// Without the cast, a signed char would make bytes from 0x80 up negative and so below 0x20, and
// UTF-8 names would be refused.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

}  // namespace

std::string BundleNameProblem(std::string_view name) {
    if (name.empty()) return "bundle name is empty";
    if (name.size() > MaxBundleNameBytes) return "bundle name longer than 255 bytes";
    if (name == "." || name == "..") return "bundle name \"" + std::string(name) + "\" is not a file name";
    for (char c : name) {
        if (c == '/' || c == '\\') return "bundle name \"" + std::string(name) + "\" contains a path separator";
        if (IsControl(c)) return "bundle name contains a control character";
    }
    return {};
}

std::string AssetPathProblem(std::string_view path, bool requireLowerCase) {
    if (path.empty()) return "asset path is empty";
    if (path.size() > MaxAssetPathBytes) return "asset path longer than 1024 bytes";
    for (char c : path) {
        if (IsControl(c)) return "asset path contains a control character";
        if (c == '\\') return "asset path \"" + std::string(path) + "\" contains a backslash";
        if (requireLowerCase && c >= 'A' && c <= 'Z') return "asset path \"" + std::string(path) + "\" is not lower case";
    }
    if (path.front() == '/') return "asset path \"" + std::string(path) + "\" is absolute";
    size_t start = 0;
    // The <= is what catches a trailing slash: for "a/" start reaches 2, the size, and the empty
    // last segment is refused, while for "a" start goes to 2, past size 1, and the loop ends.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view segment = path.substr(start, end - start);
        if (segment.empty()) return "asset path \"" + std::string(path) + "\" has an empty segment";
        if (segment == "." || segment == "..") return "asset path \"" + std::string(path) + "\" has a relative segment";
        start = end + 1;
    }
    return {};
}

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace zorvan::engine
