#pragma once
// A loopback port that nothing listens on: bound once to learn an ephemeral port, then
// closed, so a connection to it is refused.
#include <cstdint>

namespace zorvan::test {

uint16_t ClosedLoopbackPort();

}  // namespace zorvan::test
