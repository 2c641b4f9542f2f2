#pragma once
// Frame builders and a recording sink shared by the codec, client and tool tests.
#include <string>
#include <vector>

#include "src/net/Compress.h"
#include "src/net/FrameReader.h"
#include "src/net/FrameWriter.h"
#include "src/net/PayloadCipher.h"

namespace zorvan::test {

inline const CipherKeys& TestKeys() {
    static const CipherKeys keys = CipherKeys::FromText("k3y-8chr", "iv-8char");
    return keys;
}

inline Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A frame as the server sends it: flagged body, optionally encrypted.
inline Bytes ServerFrame(int32_t msgId, const Bytes& message, bool encrypt = true) {
    return FrameWriter::EncodeTcpFrame(msgId, message, encrypt ? &TestKeys() : nullptr);
}

// A header with any length field and raw bytes after it.
inline Bytes RawFrame(int32_t length, int32_t msgId, const Bytes& rest = {}) {
    Bytes out(8);
    NetFrame::WriteInt32(out.data(), length);
    NetFrame::WriteInt32(out.data() + 4, msgId);
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct Received {
    int32_t msgId;
    Bytes data;
    bool operator==(const Received&) const = default;
};

class RecordingSink : public FrameSink {
public:
    bool current = true;
    int heartbeats = 0;
    std::vector<Received> messages;
    std::vector<FrameInfo> frames;

    bool IsCurrent() override { return current; }
    void AcknowledgeHeartbeat() override { ++heartbeats; }
    void OnFrame(const FrameInfo& info) override { frames.push_back(info); }
    void Deliver(ReceiveData* record) override {
        messages.push_back({record->MsgId, record->data});
        record->Return();
    }
};

inline PayloadOptions Encrypted() { return PayloadOptions{true, &TestKeys(), NetSettings::DefaultMaxDecompressedBytes}; }
inline PayloadOptions Plain() { return PayloadOptions{false, nullptr, NetSettings::DefaultMaxDecompressedBytes}; }

}  // namespace zorvan::test
