/*
 * Compares text byte by byte after folding A to Z, without allocating or consulting the locale.
 */
#pragma once
// Ordinal comparisons that ignore ASCII case, as bundle names and manifest keys are compared.
#include <cstddef>
#include <string_view>

namespace zorvan::IgnoreCase {

// Bytes outside A to Z pass through unchanged, so UTF-8 sequences must match exactly.
inline char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool Equals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

inline bool StartsWith(std::string_view text, std::string_view prefix) {
    // The size test comes first, so substr yields a piece exactly as long as the prefix.
    return text.size() >= prefix.size() && Equals(text.substr(0, prefix.size()), prefix);
}

inline bool Contains(std::string_view text, std::string_view part) {
    if (part.size() > text.size()) return false;
    // An empty part matches at position 0, even in empty text.
    for (size_t i = 0; i + part.size() <= text.size(); ++i)
        if (Equals(text.substr(i, part.size()), part)) return true;
    return false;
}

}  // namespace zorvan::IgnoreCase
