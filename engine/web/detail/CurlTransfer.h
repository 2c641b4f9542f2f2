#pragma once
// The easy-handle side of a transfer, run on the I/O thread.
#include <curl/curl.h>

namespace zorvan::engine::detail {

struct Transfer;

// Prepares the handle (and the temporary file of a file target). False with the outcome
// filled in when that fails.
bool BeginTransfer(Transfer& t);
// Fills the outcome from curl's result, removes the temporary file of a failure and frees the
// handle. The handle must already be out of the multi handle.
void EndTransfer(Transfer& t, CURLcode code);
// Main thread, when the outcome is delivered: renames a completed file onto its target. A
// transfer dropped before that removes its file when it is destroyed.
void PlaceDownloadedFile(Transfer& t);
// Main thread, for a finished transfer whose outcome nobody takes: removes its file.
void DiscardDownloadedFile(Transfer& t);
// Frees everything of a transfer nobody waits for any more, without an outcome.
void DropTransfer(Transfer& t);

}  // namespace zorvan::engine::detail
