/*
 * Drains OpenSSL's error queue into one message, oldest error first: ERR_get_error removes the
 * entry it returns, and 0 ends the loop. Two errors read "what: first; second".
 */
#include "engine/codec/OpenSslError.h"

#include <openssl/err.h>

namespace zorvan::engine::codec::detail {

std::string OpenSslFailure(std::string_view what) {
    std::string text(what);
    const char* separator = ": ";
    while (unsigned long code = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(code, buffer, sizeof buffer);
        text += separator;
        text += buffer;
        separator = "; ";
    }
    return text;
}

void ClearOpenSslErrors() { ERR_clear_error(); }

}  // namespace zorvan::engine::codec::detail
