/*
 * Scans the status text line by line and returns the number on the first line that starts with the
 * field's name.
 */
#include "bench/support/ProcessStatus.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace zorvan::bench {

uint64_t StatusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    // With the colon, a name cannot match a longer field that merely begins with it.
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.starts_with(key)) return std::stoull(line.substr(key.size()));
    throw std::runtime_error(std::string("no ") + field + " in /proc/self/status");
}

}  // namespace zorvan::bench
