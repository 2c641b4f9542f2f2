#include "tools/updateserver/FileBody.h"

#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "tools/updateserver/ConnectionReset.h"

namespace zorvan::tools::detail {

namespace {
constexpr uint64_t ChunkBytes = 256 * 1024;
}

FileBody::FileBody(int fd, uint64_t size, FaultRule rule, Sleeper sleep, int localPort, int remotePort)
    : fd(fd),
      size(size),
      rule(std::move(rule)),
      sleep(std::move(sleep)),
      localPort(localPort),
      remotePort(remotePort) {}

FileBody::~FileBody() { ::close(fd); }

void FileBody::Corrupt(uint64_t offset, char* data, uint64_t length) const {
    // Byte i of n is the middle of the i-th of n equal slices of the file: spread out, each
    // flipped once.
    const uint64_t n = std::min(rule.corruptBytes, size);
    if (n == 0) return;
    using Wide = unsigned __int128;
    auto at = [&](uint64_t i) { return static_cast<uint64_t>(Wide(2 * i + 1) * size / (Wide(2) * n)); };
    for (uint64_t i = static_cast<uint64_t>(Wide(offset) * n / size); i < n && at(i) < offset + length; ++i)
        if (at(i) >= offset) data[at(i) - offset] = static_cast<char>(data[at(i) - offset] ^ 0xFF);
}

bool FileBody::Provide(uint64_t offset, uint64_t length, httplib::DataSink& sink) {
    if (rule.dropAfterBytes && sent >= *rule.dropAfterBytes) {
        ResetConnection(localPort, remotePort);
        return false;
    }
    if (rule.stallAfterBytes && !stalled && sent >= *rule.stallAfterBytes) {
        stalled = true;
        sleep(rule.delay);
    }
    // Past the real end: only an announced excess gets here; closing makes the body short.
    if (offset >= size) return false;
    uint64_t chunk = std::min({length, ChunkBytes, size - offset});
    // Throttled: about ten writes a second, each after the time the bytes before it needed.
    if (rule.bytesPerSecond > 0) {
        chunk = std::min(chunk, std::max<uint64_t>(1, rule.bytesPerSecond / 10));
        const auto due = started + std::chrono::microseconds(sent * 1000000 / rule.bytesPerSecond);
        sleep(std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now()));
    }
    if (rule.dropAfterBytes) chunk = std::min(chunk, *rule.dropAfterBytes - sent);
    if (rule.stallAfterBytes && !stalled) chunk = std::min(chunk, *rule.stallAfterBytes - sent);
    buffer.resize(chunk);
    uint64_t got = 0;
    while (got < chunk) {
        ssize_t n = ::pread(fd, buffer.data() + got, chunk - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // the file shrank or failed: end the response
        got += static_cast<uint64_t>(n);
    }
    Corrupt(offset, buffer.data(), chunk);
    if (!sink.write(buffer.data(), chunk)) return false;
    sent += chunk;
    return true;
}

}  // namespace zorvan::tools::detail
