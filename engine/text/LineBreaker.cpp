/*
 * Wraps an ICU line-break iterator over UTF-8 text: SetText binds the text, then Preceding
 * searches backwards from a byte offset.
 */
#include "engine/text/LineBreaker.h"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <limits>
#include <stdexcept>
#include <string>

namespace zorvan::engine::detail {

LineBreaker::LineBreaker() {
    UErrorCode err = U_ZERO_ERROR;
    iterator = ubrk_open(UBRK_LINE, "zh", nullptr, 0, &err);
    if (U_FAILURE(err)) throw std::runtime_error(std::string("ICU line breaker: ") + u_errorName(err));
}

LineBreaker::~LineBreaker() {
    ubrk_close(iterator);
    if (text) utext_close(text);
}

bool LineBreaker::SetText(std::string_view utf8) {
    // Cleared first, so after a refused text Preceding returns -1.
    ready = false;
    // The iterator's offsets are 32-bit.
    if (utf8.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
    UErrorCode err = U_ZERO_ERROR;
    // Reopening reuses the UText's storage.
    text = utext_openUTF8(text, utf8.data(), static_cast<int64_t>(utf8.size()), &err);
    if (U_SUCCESS(err)) ubrk_setUText(iterator, text, &err);
    ready = U_SUCCESS(err);
    return ready;
}

// In "ab cd" offset 4 gives 3, the start of "cd"; offset 3 finds just the text start and gives -1.
int32_t LineBreaker::Preceding(uint32_t offset) {
    if (!ready || offset > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return -1;
    const int32_t p = ubrk_preceding(iterator, static_cast<int32_t>(offset));
    return p == UBRK_DONE || p <= 0 ? -1 : p;
}

}  // namespace zorvan::engine::detail
