#pragma once
// Turns OpenSSL's thread-local error queue into exception text.
#include <string>
#include <string_view>

namespace zorvan::engine::codec::detail {

// "<what>: <queued OpenSSL errors>" (or "<what>" alone); empties the queue.
std::string OpenSslFailure(std::string_view what);
// Drops whatever is queued, so an expected failure leaves nothing for the next caller.
void ClearOpenSslErrors();

}  // namespace zorvan::engine::codec::detail
