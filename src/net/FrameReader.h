#pragma once
// Cuts frames out of a connection's receive buffer in place and decodes their payloads into
// pooled records. The TCP walk is strict (a bad length breaks the channel); the KCP walk
// resynchronises byte by byte over non-positive lengths, as its peers expect.
#include <cstdint>
#include <span>
#include <string>

#include "src/net/NetSettings.h"
#include "src/net/ReceiveData.h"

namespace zorvan {

// Where a delivered frame sat in the buffer, for tools that show streams.
struct FrameInfo {
    size_t offset = 0;
    int32_t length = 0;
    int32_t msgId = 0;
    int flag = -1;  // compression flag of a TCP body; -1 for an empty payload or a KCP frame
    // A flag-1 TCP body that is not gzip, delivered as received, flag byte included.
    bool raw = false;
};

// What frame extraction needs of the connection it serves.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    // False once the connection is closed or replaced: extraction stops.
    virtual bool IsCurrent() { return true; }
    // A heartbeat header was seen, before its payload is decoded.
    virtual void AcknowledgeHeartbeat() {}
    // Takes the filled record.
    virtual void Deliver(ReceiveData* record) = 0;
    // Called right before Deliver.
    virtual void OnFrame(const FrameInfo& info) { (void)info; }
};

struct PayloadOptions {
    bool needCode = true;                 // payloads are DES-encrypted
    const CipherKeys* keys = nullptr;     // required when needCode
    size_t maxDecompressed = NetSettings::DefaultMaxDecompressedBytes;
};

enum class FrameFault {
    None,
    NotCurrent,     // the connection went away during extraction
    BadCount,       // the byte count does not fit the buffer
    BadLength,      // length field outside 4..MaxPacketDataLength
    DecryptFailed,  // an encrypted payload did not decrypt
    OverCap,        // a flag-1 body that inflates past the size cap
};

struct FrameScan {
    bool ok = true;
    int remain = 0;                      // bytes of a partial frame moved to the buffer start
    int frames = 0;                      // records delivered
    FrameFault fault = FrameFault::None;
    size_t offset = 0;                   // byte offset of the faulty frame in the buffer
    int32_t length = 0;                  // its length field
    std::string detail;                  // the codec's reason, for decrypt and gzip faults

    // "frame at byte 12: length 3 is outside 4..3145724", for logs and tools.
    std::string Describe() const;
};

// TCP: the buffer holds totalCount bytes from index 0. Records get the message id and the
// message bytes (decrypted when needCode, flag stripped); heartbeats are acknowledged first.
FrameScan ReadBuffer(std::span<uint8_t> buffer, int64_t totalCount, const PayloadOptions& options, FrameSink& sink,
                     int32_t connectionVersion = 0);

// KCP: no compression flag; a payload that fails to decrypt is logged and delivered empty;
// a length of 0 or below skips one byte; 1..3 or above MaxPacketDataLength breaks the channel.
FrameScan ReadUdpBuffer(std::span<uint8_t> buffer, int64_t totalCount, const PayloadOptions& options,
                        FrameSink& sink, int32_t connectionVersion = 0);

}  // namespace zorvan
