#include "engine/text/LineBreaker.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <limits>
#include <stdexcept>

namespace zorvan::engine::detail {

LineBreaker::LineBreaker() {
    UErrorCode err = U_ZERO_ERROR;
    iterator = ubrk_open(UBRK_LINE, "zh", nullptr, 0, &err);
    if (U_FAILURE(err)) throw std::runtime_error(std::string("ICU line breaker: ") + u_errorName(err));
}

LineBreaker::~LineBreaker() { ubrk_close(iterator); }

bool LineBreaker::Find(std::string_view utf8, std::vector<uint32_t>& out) {
    out.clear();
    if (utf8.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
    UErrorCode err = U_ZERO_ERROR;
    UText text = UTEXT_INITIALIZER;
    utext_openUTF8(&text, utf8.data(), static_cast<int64_t>(utf8.size()), &err);
    if (U_SUCCESS(err)) ubrk_setUText(iterator, &text, &err);
    if (U_SUCCESS(err))
        for (int32_t p = ubrk_next(iterator); p != UBRK_DONE; p = ubrk_next(iterator))
            out.push_back(static_cast<uint32_t>(p));
    utext_close(&text);
    if (U_FAILURE(err)) out.clear();
    return U_SUCCESS(err);
}

}  // namespace zorvan::engine::detail
