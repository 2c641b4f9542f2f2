// Frame extraction with payload decoding over arbitrary streams, cut into arbitrary pieces,
// under both the TCP and the KCP rules. The first byte picks the mode and the piece size.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/core/Log.h"
#include "src/net/FrameReader.h"

namespace {

using zorvan::Bytes;

class CheckingSink final : public zorvan::FrameSink {
public:
    // Bytes valid in the buffer for the current read; the loop sets it before each one, as OnFrame
    // checks against it.
    size_t total = 0;
    void OnFrame(const zorvan::FrameInfo& info) override {
        // A delivered frame lies inside the bytes handed in.
        if (info.offset + static_cast<size_t>(info.length) + 4 > total) std::abort();
    }
    void Deliver(zorvan::ReceiveData* record) override { record->Return(); }
};

// Static, because the options hold only a pointer to the keys.
const zorvan::CipherKeys& Keys() {
    static const zorvan::CipherKeys keys = zorvan::CipherKeys::FromText("k3y-8chr", "iv-8char");
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        zorvan::engine::Log::SetSink([](zorvan::engine::LogLevel, std::string_view) {});
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    const std::span<const uint8_t> stream(data + 1, size - 1);
    zorvan::PayloadOptions options;
    options.needCode = (mode & 1) != 0;
    options.keys = &Keys();
    // Caps the output at 1 MiB, so a tiny compressed payload cannot exhaust memory.
    options.maxDecompressed = 1 << 20;
    const bool udp = (mode & 2) != 0;
    // The upper six bits give pieces of 1 to 64 bytes: mode 14 (binary 1110) means no code, UDP
    // rules and 1 + 3 = 4 bytes.
    const size_t piece = 1 + (mode >> 2);

    // Held bytes plus the new piece never exceed what was taken from the stream, so its size is
    // room enough.
    Bytes buffer(stream.size() + 8);
    CheckingSink sink;
    size_t held = 0;
    for (size_t pos = 0; pos < stream.size();) {
        const size_t n = std::min(piece, stream.size() - pos);
        // Appends behind the unread tail, which the reader must have left at the front of the
        // buffer.
        std::copy_n(stream.begin() + static_cast<long>(pos), n, buffer.begin() + static_cast<long>(held));
        pos += n;
        sink.total = held + n;
        const zorvan::FrameScan scan =
            udp ? zorvan::ReadUdpBuffer(buffer, static_cast<int64_t>(held + n), options, sink)
                : zorvan::ReadBuffer(buffer, static_cast<int64_t>(held + n), options, sink);
        // A refusal ends the run, but it has to name a reason.
        if (!scan.ok) {
            if (scan.Describe().empty()) std::abort();
            return 0;
        }
        // This bound keeps the next copy inside the buffer.
        if (scan.remain < 0 || static_cast<size_t>(scan.remain) > held + n) std::abort();
        held = static_cast<size_t>(scan.remain);
    }
    return 0;
}
