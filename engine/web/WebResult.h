#pragma once
#include <string_view>

namespace zorvan::engine {

// How a web request ended. Only Success carries a usable body.
enum class WebResult {
    InProgress,
    Success,
    ConnectionError,  // DNS, refused, reset, time-out, short body, abort, unreadable file
    ProtocolError,    // the server answered with status 400 or above
    DataError,        // the body could not be stored (file error, size limit)
};

std::string_view WebResultName(WebResult result);

}  // namespace zorvan::engine
