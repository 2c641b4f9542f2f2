/*
 * Orders and finds header names by folding ASCII letters to lower case, so "ETag" and "etag" are
 * one map key.
 */
#include "engine/web/HeaderMap.h"

#include <algorithm>

namespace zorvan::engine {

namespace {
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Lower(x) < Lower(y); });
}

std::optional<std::string> FindHeader(const HeaderMap& headers, std::string_view name) {
    // The transparent comparator lets find take the view without building a string.
    auto it = headers.find(name);
    if (it == headers.end()) return std::nullopt;
    return it->second;
}

}  // namespace zorvan::engine
