#pragma once
// The easy-handle side of a transfer, run on the I/O thread.
#include <curl/curl.h>

namespace zorvan::engine::detail {

struct Transfer;

// Prepares the handle (and the temporary file of a file target). False with the outcome
// filled in when that fails.
bool BeginTransfer(Transfer& t);
// Fills the outcome from curl's result, renames or removes the temporary file and frees the
// handle. The handle must already be out of the multi handle.
void EndTransfer(Transfer& t, CURLcode code);
// Frees everything of a transfer nobody waits for any more, without an outcome.
void DropTransfer(Transfer& t);

}  // namespace zorvan::engine::detail
