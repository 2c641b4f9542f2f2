#include "engine/content/Asset.h"

namespace zorvan::engine {

std::string AssetShortName(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = last.find_last_of('.');
    if (dot != std::string_view::npos && dot > 0) last = last.substr(0, dot);
    return std::string(last);
}

}  // namespace zorvan::engine
