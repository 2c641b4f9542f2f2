#pragma once
// The main-thread side of the web layer: requests in flight and finished ones awaiting
// delivery. Main thread only.
#include <memory>

namespace zorvan::engine::detail {
struct Transfer;
}

namespace zorvan::engine::detail::Pump {

// A sent request, now handed to the I/O thread.
void Track(const std::shared_ptr<Transfer>& transfer);
// A request whose outcome is already known (bad address, abort): delivered by the next poll.
void Deliver(const std::shared_ptr<Transfer>& transfer);
// The owner went away: stop updating it.
void Forget(const Transfer& transfer);

}  // namespace zorvan::engine::detail::Pump
