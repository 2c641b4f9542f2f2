#pragma once
// Heap allocations made by this process, counted by the replaced global operator new.
#include <cstdint>

namespace bench {

uint64_t Allocations();

}  // namespace bench
