#pragma once
// The web pump. The frame loop runs Poll in EarlyUpdate once a request has been sent;
// tests without a Player call it themselves.
#include <cstddef>

namespace zorvan::engine::Web {

// Hands finished work and progress of the I/O thread to the requests and runs their
// completion callbacks. Main thread only; allocates nothing once warm.
void Poll();
// Aborts every request in flight (done, ConnectionError, no callbacks) and joins the I/O
// thread. Runs at engine shutdown; the next Send starts the thread again.
void Shutdown();
// Requests sent and not yet done.
size_t InFlightCount();

}  // namespace zorvan::engine::Web
