#pragma once
// The one I/O thread: a curl multi handle running every transfer. Started by the first
// request, stopped by Web::Shutdown or at process exit.
#include <memory>
#include <vector>

namespace zorvan::engine::detail {

struct Transfer;

namespace WebIo {

void Submit(std::shared_ptr<Transfer> transfer);
// The transfer's cancelled flag is already set; the thread drops it without reporting.
void Cancel();
// Swaps the finished transfers into out (which must be empty); keeps both capacities.
void TakeFinished(std::vector<std::shared_ptr<Transfer>>& out);
// Drops every transfer in flight and joins the thread.
void Stop();

}  // namespace WebIo

}  // namespace zorvan::engine::detail
