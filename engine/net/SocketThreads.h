#pragma once
// How the threads that run socket completions wait for work.
#include <chrono>

namespace asio {
class io_context;
}

namespace zorvan::engine::SocketThreads {

// After a completion, a socket's thread keeps polling for this long before it sleeps in the
// kernel. A reply that arrives meanwhile is taken without a thread wake-up, which is most of a
// loopback or LAN round trip; the price is up to this much CPU time after each burst of
// traffic (and after each protocol timer tick). Zero sleeps at once. Loops started later take
// the new value; negative values throw std::invalid_argument.
inline constexpr std::chrono::microseconds DefaultIdleSpin{100};

void SetIdleSpin(std::chrono::microseconds spin);
std::chrono::microseconds IdleSpin();

// Runs `io`'s handlers on the calling thread until it is stopped or out of work, waiting as
// set above. A throwing handler's exception leaves through here; calling again resumes.
void Run(asio::io_context& io);

}  // namespace zorvan::engine::SocketThreads
