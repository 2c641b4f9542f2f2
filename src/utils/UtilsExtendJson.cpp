/*
 * Logs a failed decode as one entry, the error first and the JSON text below it.
 */
#include "src/utils/UtilsExtendJson.h"

#include "engine/core/Log.h"

namespace zorvan::UtilsExtend::detail {

void LogDecodeFailure(const std::exception& e, std::string_view json) {
    std::string line = e.what();
    line += '\n';
    line += json;
    engine::Log::Error(line);
}

}  // namespace zorvan::UtilsExtend::detail
