#pragma once
// Memory figures of this process from /proc/self/status, for peak-memory benchmarks.
#include <cstdint>

namespace zorvan::bench {

// A "kB" field such as "VmRSS" or "VmHWM"; throws std::runtime_error when it is missing.
uint64_t StatusKiB(const char* field);

}  // namespace zorvan::bench
