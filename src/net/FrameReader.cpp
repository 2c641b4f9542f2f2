/*
 * Cuts received bytes into frames and hands each complete one to the sink as a pooled record.
 * ReadBuffer decrypts, strips the compression flag and stops at the first fault; ReadUdpBuffer
 * only decrypts, and still delivers a frame whose decryption failed. Both leave an incomplete last
 * frame for later by moving it to the buffer start and returning its size in remain. A record
 * belongs to the reader until Deliver, so the fault paths after Take must return it.
 */
#include "src/net/FrameReader.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/core/Log.h"
#include "src/net/Compress.h"
#include "src/net/PayloadCipher.h"

namespace zorvan {

namespace {

using NetFrame::HeaderLength;
using NetFrame::MaxPacketDataLength;
using NetFrame::ReadInt32;
using NetFrame::TCPDataLen;

// Starts from a new scan, so the result does not carry the count of frames delivered earlier in
// the same call. The fault paths also leave the buffer as it was.
FrameScan Fault(FrameFault fault, size_t offset, int32_t length, std::string detail = {}) {
    FrameScan scan;
    scan.ok = false;
    scan.fault = fault;
    scan.offset = offset;
    scan.length = length;
    scan.detail = std::move(detail);
    return scan;
}

// Length 4, an empty payload, gives 0 and passes; 3 gives 4294967295 and fails; the largest
// accepted length is 3145724.
bool LengthInRange(int32_t length) {
    // One unsigned comparison covers both ends: below 4 wraps around to a huge value.
    return static_cast<uint32_t>(length) - 4u <= static_cast<uint32_t>(MaxPacketDataLength - 4);
}

// Decrypted message bytes of one TCP payload into out.
FrameFault DecodeTcpPayload(std::span<const uint8_t> payload, const PayloadOptions& options, Bytes& out,
                            std::string& detail, FrameInfo& info) {
    // An empty payload has neither cipher text nor a flag, so it skips decryption and gives an
    // empty message.
    if (payload.empty()) {
        out.clear();
        return FrameFault::None;
    }
    std::span<const uint8_t> body = payload;
    if (options.needCode) {
        // Socket threads are few and long-lived, so one scratch array each stays warm.
        thread_local Bytes plain;
        // DecryptInto reports failure through its returned text; an empty string means success.
        detail = PayloadCipher::DecryptInto(payload, options.keys, plain);
        if (!detail.empty()) return FrameFault::DecryptFailed;
        // A view into the thread's scratch array, valid only until this thread decrypts the next
        // payload.
        body = plain;
    }
    if (body.empty()) {
        out.clear();
        return FrameFault::None;
    }
    info.flag = body[0];
    // The common case, without the general decoder's checks.
    if (body[0] == Compress::FlagNone) {
        out.assign(body.begin() + 1, body.end());
        return FrameFault::None;
    }
    switch (Compress::StripFlagInto(body, out, options.maxDecompressed)) {
    case Compress::Stripped::Flag: return FrameFault::None;
    case Compress::Stripped::Unchanged:
        // Flag 1 that comes back unchanged means the body was not valid gzip, so it is passed on
        // as a raw message with its first byte kept.
        info.raw = info.flag == Compress::FlagCompress;
        return FrameFault::None;
    case Compress::Stripped::OverCap:
        detail = "inflates past the limit of " + std::to_string(options.maxDecompressed) + " bytes";
        return FrameFault::OverCap;
    }
    return FrameFault::None;
}

bool CountFits(std::span<uint8_t> buffer, int64_t totalCount) {
    // Compared as 64-bit values before the callers cast to size_t, where a negative count would
    // become huge.
    return totalCount >= 0 && totalCount <= static_cast<int64_t>(buffer.size());
}

FrameScan BadCount(int64_t totalCount) {
    // Clamped because the scan holds an int32: a count beyond that range is reported as the
    // nearest limit instead of wrapping.
    return Fault(FrameFault::BadCount, 0, static_cast<int32_t>(std::clamp<int64_t>(totalCount, INT32_MIN, INT32_MAX)));
}

// Moves the unread tail to the buffer start.
int KeepTail(std::span<uint8_t> buffer, size_t index, size_t total) {
    const size_t remain = total - index;
    // The ranges can overlap, which memmove permits and memcpy does not. With 30 bytes and index
    // 18, the last 12 move to the front.
    if (remain > 0 && index > 0) std::memmove(buffer.data(), buffer.data() + index, remain);
    return static_cast<int>(remain);
}

}  // namespace

std::string FrameScan::Describe() const {
    const std::string at = "frame at byte " + std::to_string(offset) + ": ";
    switch (fault) {
    case FrameFault::None: return {};
    case FrameFault::NotCurrent: return "the connection closed during frame extraction";
    // For this fault, length holds the rejected byte count and not a frame length.
    case FrameFault::BadCount: return "byte count " + std::to_string(length) + " does not fit the receive buffer";
    case FrameFault::BadLength:
        return at + "length " + std::to_string(length) + " is outside 4.." + std::to_string(MaxPacketDataLength);
    case FrameFault::DecryptFailed: return at + "payload did not decrypt: " + detail;
    case FrameFault::OverCap: return at + "compressed body " + detail;
    }
    return {};
}

FrameScan ReadBuffer(std::span<uint8_t> buffer, int64_t totalCount, const PayloadOptions& options, FrameSink& sink,
                     int32_t connectionVersion) {
    if (!sink.IsCurrent()) return Fault(FrameFault::NotCurrent, 0, 0);
    if (!CountFits(buffer, totalCount)) return BadCount(totalCount);
    const auto total = static_cast<size_t>(totalCount);
    FrameScan scan;
    std::string detail;  // written only on the way to a fault
    ReceiveData::Source records;
    size_t index = 0;
    while (index < total) {
        // Asked again for each frame, since handling the previous one may have ended the
        // connection.
        if (!sink.IsCurrent()) return Fault(FrameFault::NotCurrent, index, 0);
        if (total - index < static_cast<size_t>(TCPDataLen)) break;
        const int32_t length = ReadInt32(buffer.data() + index);
        // Checked before the length is used: a negative value would turn into a huge size_t, and
        // below 4 there would be no room for the message id.
        if (!LengthInRange(length)) return Fault(FrameFault::BadLength, index, length);
        const size_t frameSize = static_cast<size_t>(length) + TCPDataLen;
        // The frame is still incomplete; its bytes stay in the buffer through KeepTail.
        if (total - index < frameSize) break;
        const int32_t msgId = ReadInt32(buffer.data() + index + TCPDataLen);
        // Acknowledged before decoding, so even a heartbeat whose payload then fails has been
        // answered. The frame still goes on to the sink like the others.
        if (msgId == NetFrame::heartBeatId) sink.AcknowledgeHeartbeat();

        ReceiveData* record = records.Take();
        FrameInfo info{index, length, msgId, -1};
        const FrameFault fault = DecodeTcpPayload(
            std::span<const uint8_t>(buffer.data() + index + HeaderLength, frameSize - HeaderLength), options,
            record->data, detail, info);
        if (fault != FrameFault::None) {
            record->Return();
            return Fault(fault, index, length, std::move(detail));
        }
        // The connection may have closed during decoding; its message must then not be delivered.
        if (!sink.IsCurrent()) {
            record->Return();
            return Fault(FrameFault::NotCurrent, index, length);
        }
        record->MsgId = msgId;
        record->ConnectionVersion = connectionVersion;
        // Reported before Deliver, which hands the record over; the reader does not touch it
        // afterwards.
        sink.OnFrame(info);
        sink.Deliver(record);
        ++scan.frames;
        // Length 14 advances by 18, because the length field does not count its own 4 bytes.
        index += frameSize;
    }
    scan.remain = KeepTail(buffer, index, total);
    return scan;
}

// Unlike ReadBuffer, this neither asks IsCurrent nor acknowledges heartbeats, and the delivered
// data still has its compression flag.
FrameScan ReadUdpBuffer(std::span<uint8_t> buffer, int64_t totalCount, const PayloadOptions& options,
                        FrameSink& sink, int32_t connectionVersion) {
    if (!CountFits(buffer, totalCount)) return BadCount(totalCount);
    const auto total = static_cast<size_t>(totalCount);
    FrameScan scan;
    ReceiveData::Source records;
    size_t p = 0;
    while (p < total) {
        // Waits for the full 8-byte header, where ReadBuffer starts with the 4 length bytes.
        if (total - p < static_cast<size_t>(HeaderLength)) break;
        const int32_t length = ReadInt32(buffer.data() + p);
        if (length <= 0) {
            ++p;  // resynchronise one byte at a time
            continue;
        }
        // Zero and negative lengths never get here, so this rejects 1 to 3 and values above the
        // maximum.
        if (!LengthInRange(length)) return Fault(FrameFault::BadLength, p, length);
        const size_t frameSize = static_cast<size_t>(length) + TCPDataLen;
        if (total - p < frameSize) break;

        ReceiveData* record = records.Take();
        const std::span<const uint8_t> payload(buffer.data() + p + HeaderLength, frameSize - HeaderLength);
        if (options.needCode && !payload.empty()) {
            const std::string error = PayloadCipher::DecryptInto(payload, options.keys, record->data);
            // Delivered with no data: handlers rely on seeing the message id.
            if (!error.empty()) engine::Log::Error("decrypt failed: " + error);
        } else {
            record->data.assign(payload.begin(), payload.end());
        }
        // The id lies outside the encrypted part, so it can be read even when decryption failed.
        record->MsgId = ReadInt32(buffer.data() + p + TCPDataLen);
        record->ConnectionVersion = connectionVersion;
        sink.OnFrame(FrameInfo{p, length, record->MsgId, -1});
        sink.Deliver(record);
        ++scan.frames;
        p += frameSize;
    }
    scan.remain = KeepTail(buffer, p, total);
    return scan;
}

}  // namespace zorvan
