#pragma once
// Counts heap allocations of the whole process (global operator new is replaced in
// AllocCounter.cpp). Benchmarks read the count around their timed loop to show that a hot
// path allocates nothing once warm.
#include <cstdint>

namespace zorvan::bench {

uint64_t AllocationCount();

// Allocations made while it lived.
class AllocationScope {
public:
    AllocationScope() : start(AllocationCount()) {}
    uint64_t Count() const { return AllocationCount() - start; }

private:
    uint64_t start;
};

}  // namespace zorvan::bench
