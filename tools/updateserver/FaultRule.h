#pragma once
// Faults the update server injects, so tests and the demo can show how clients cope.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorvan::tools {

struct FaultRule {
    // Requests whose path starts with this ("" or "/" = every request). The first matching
    // rule applies.
    std::string pathPrefix;
    // Share of requests (0..1, drawn from the server's seed) answered with failStatus.
    double failureRate = 0;
    int failStatus = 500;
    // Answer every request with this status instead of the file (0 = serve the file).
    int status = 0;
    // Pause before the response starts, or after stallAfterBytes body bytes when set.
    std::chrono::milliseconds delay{0};
    std::optional<uint64_t> stallAfterBytes;
    // Reset the connection (RST) after this many body bytes.
    std::optional<uint64_t> dropAfterBytes;
    // Announce this many bytes more than the file has, then close after the real ones.
    uint64_t lengthExcess = 0;
    // Flip this many body bytes, spread evenly over the file.
    uint64_t corruptBytes = 0;
    // Send the body no faster than this (0 = no limit): slow links, visible progress.
    uint64_t bytesPerSecond = 0;

    bool Matches(std::string_view path) const;
    // Throws std::invalid_argument for values outside their range.
    void Validate() const;
};

}  // namespace zorvan::tools
