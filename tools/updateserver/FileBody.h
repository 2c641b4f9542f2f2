#pragma once
// The body of a served file, read in chunks (never the whole file in memory) with the
// byte-level faults of a rule applied.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "tools/updateserver/FaultRule.h"

namespace httplib {
class DataSink;
}

namespace zorvan::tools::detail {

class FileBody {
public:
    using Sleeper = std::function<void(std::chrono::milliseconds)>;
    // Takes ownership of fd.
    FileBody(int fd, uint64_t size, FaultRule rule, Sleeper sleep, int localPort, int remotePort);
    ~FileBody();
    FileBody(const FileBody&) = delete;
    FileBody& operator=(const FileBody&) = delete;

    uint64_t AnnouncedLength() const { return size + rule.lengthExcess; }
    // cpp-httplib's content provider: false ends the connection.
    bool Provide(uint64_t offset, uint64_t length, httplib::DataSink& sink);

private:
    void Corrupt(uint64_t offset, char* data, uint64_t length) const;

    int fd;
    uint64_t size;
    FaultRule rule;
    Sleeper sleep;
    int localPort, remotePort;
    uint64_t sent = 0;
    bool stalled = false;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::string buffer;
};

}  // namespace zorvan::tools::detail
