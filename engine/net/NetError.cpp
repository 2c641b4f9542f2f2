/*
 * Turns error codes from sockets and name lookups into fixed wording through a chain of
 * comparisons, where the first match wins.
 */
#include "engine/net/NetError.h"

#include <asio/error.hpp>

namespace zorvan::engine {

std::string DescribeNetError(const std::error_code& error) {
    namespace e = asio::error;
    if (error == e::connection_refused) return "connection refused";
    // Writing to a connection the peer has already dropped can report a broken pipe instead of a
    // reset, so both share one text.
    if (error == e::connection_reset || error == e::broken_pipe) return "connection reset by peer";
    if (error == e::eof) return "connection closed by peer";
    if (error == e::connection_aborted) return "connection aborted";
    if (error == e::host_not_found || error == e::host_not_found_try_again || error == e::no_data)
        return "host not found";
    if (error == e::timed_out) return "timed out";
    if (error == e::network_unreachable || error == e::network_down) return "network unreachable";
    if (error == e::host_unreachable) return "host unreachable";
    if (error == e::operation_aborted) return "operation aborted";
    return error.message();
}

}  // namespace zorvan::engine
