#pragma once
// Response headers: names compare with ASCII case ignored, as HTTP defines them.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zorvan::engine {

struct CaseInsensitiveLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

using HeaderMap = std::map<std::string, std::string, CaseInsensitiveLess>;

std::optional<std::string> FindHeader(const HeaderMap& headers, std::string_view name);

}  // namespace zorvan::engine
