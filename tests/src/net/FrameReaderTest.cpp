/*
 * Feeds hand-built byte streams to the TCP and UDP frame readers and compares what reaches the
 * sink with what the returned scan reports. A frame is a four-byte length, a four-byte id and a
 * payload, and the length counts the id and payload but not itself. Complete frames go to the sink
 * in order, and an unfinished tail is moved to the buffer start, where the caller must append the
 * next bytes. The TCP reader stops at a malformed frame and handles the body flag, while the UDP
 * reader steps over zero and negative lengths and leaves the body as decrypted.
 */
#include "src/net/FrameReader.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "engine/core/Log.h"
#include "tests/src/net/FrameTestSupport.h"

namespace zorvan {
namespace {

using test::Concat;
using test::RawFrame;
using test::Received;
using test::RecordingSink;
using test::ServerFrame;
using test::ToBytes;

// Runs one extraction over bytes copied into a receive-sized buffer.
struct Extraction {
    Bytes buffer;
    RecordingSink sink;
    FrameScan scan;

    // The buffer is larger than a short stream and filled with 0xEE, so the reader has to respect
    // the count it is given. Bytes taken from beyond it would show up as 0xEE in a message or
    // tail.
    Extraction(const Bytes& bytes, const PayloadOptions& options, bool udp = false) {
        buffer.assign(std::max<size_t>(bytes.size(), 64), 0xEE);
        std::copy(bytes.begin(), bytes.end(), buffer.begin());
        scan = udp ? ReadUdpBuffer(buffer, static_cast<int64_t>(bytes.size()), options, sink)
                   : ReadBuffer(buffer, static_cast<int64_t>(bytes.size()), options, sink);
    }
    Bytes Head(size_t n) const { return Bytes(buffer.begin(), buffer.begin() + static_cast<long>(n)); }
};

Bytes Compressible(size_t n) {
    Bytes out(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>('a' + i % 3);
    return out;
}

// Builds the flag 1 body directly, so the result is compressed whatever the size or gain of the
// message.
Bytes Gzipped(const Bytes& message) {
    Bytes body{Compress::FlagCompress};
    Bytes z = Compress::CompressData(message);
    body.insert(body.end(), z.begin(), z.end());
    return body;
}

TEST(TcpFrames, CompleteAndPartialFramesTable) {
    const Bytes hello = ToBytes("hello");
    const Bytes big = Compressible(5000);
    const Bytes third = ServerFrame(9, ToBytes("third message"));
    // The remain column counts bytes left for the next read. RawFrame(20, 3) announces 24 bytes in
    // total but brings 8, so those 8 wait. In the last row the third frame is cut after 11 bytes,
    // its header and 3 payload bytes, and just those stay behind.
    struct Case {
        const char* name;
        Bytes stream;
        bool encrypted;
        std::vector<Received> messages;
        int remain;
        int heartbeats;
    } cases[] = {
        {"heartbeat alone", RawFrame(4, 10), true, {{10, {}}}, 0, 1},
        {"one byte", Bytes{4}, true, {}, 1, 0},
        {"three bytes", Bytes{4, 0, 0}, true, {}, 3, 0},
        {"header only", RawFrame(20, 3), true, {}, 8, 0},
        {"encrypted message", ServerFrame(7, hello), true, {{7, hello}}, 0, 0},
        {"plain message", ServerFrame(7, hello, false), false, {{7, hello}}, 0, 0},
        {"plain body flag 0 loses its flag", RawFrame(7, 2, {0, 'h', 'i'}), false, {{2, ToBytes("hi")}}, 0, 0},
        {"plain body other flag kept whole", RawFrame(7, 2, {7, 'h', 'i'}), false, {{2, {7, 'h', 'i'}}}, 0, 0},
        {"plain single flag byte", RawFrame(5, 2, {0}), false, {{2, {}}}, 0, 0},
        {"gzip flag on", ServerFrame(8, big), true, {{8, big}}, 0, 0},
        {"gzip body plain", NetFrame::BuildFrame(8, Gzipped(big)), false, {{8, big}}, 0, 0},
        {"two and a half",
         Concat({ServerFrame(1, hello), RawFrame(4, 10), Bytes(third.begin(), third.begin() + 11)}),
         true,
         {{1, hello}, {10, {}}},
         11,
         1},
    };
    for (const Case& c : cases) {
        Extraction x(c.stream, c.encrypted ? test::Encrypted() : test::Plain());
        ASSERT_TRUE(x.scan.ok) << c.name << ": " << x.scan.Describe();
        EXPECT_EQ(x.sink.messages, c.messages) << c.name;
        EXPECT_EQ(x.scan.remain, c.remain) << c.name;
        EXPECT_EQ(x.sink.heartbeats, c.heartbeats) << c.name;
        // The partial tail now starts the buffer.
        const Bytes tail(c.stream.end() - c.remain, c.stream.end());
        // Checks the content as well as the count, since the next read continues from these bytes.
        EXPECT_EQ(x.Head(static_cast<size_t>(c.remain)), tail) << c.name;
    }
}

TEST(TcpFrames, BrokenStreamsReportFaultAndOffset) {
    const Bytes good = ServerFrame(1, ToBytes("ok"));
    const Bytes goodPlain = ServerFrame(1, ToBytes("ok"), false);
    Bytes badPadding = ServerFrame(2, ToBytes("padding"));
    // Changing the last cipher byte garbles the final decrypted block, which is where the padding
    // is checked.
    badPadding.back() ^= 0x5A;
    struct Case {
        const char* name;
        Bytes tail;
        bool encrypted;
        FrameFault fault;
        // The length as declared in the bad frame, which leaves out its own four bytes; hence
        // size() - 4 for the padding case. In the last case 9 - 4 leaves 5 payload bytes, which
        // are not whole blocks.
        int32_t length;
    } cases[] = {
        {"length 3", RawFrame(3, 1), true, FrameFault::BadLength, 3},
        {"length 1", RawFrame(1, 1), true, FrameFault::BadLength, 1},
        {"length 0", RawFrame(0, 1), true, FrameFault::BadLength, 0},
        {"length -1", RawFrame(-1, 1), true, FrameFault::BadLength, -1},
        {"length INT_MIN", RawFrame(INT_MIN, 1), true, FrameFault::BadLength, INT_MIN},
        {"one above the maximum", RawFrame(3145725, 1), true, FrameFault::BadLength, 3145725},
        {"bad padding", badPadding, true, FrameFault::DecryptFailed, static_cast<int32_t>(badPadding.size() - 4)},
        {"not a block multiple", RawFrame(9, 1, {1, 2, 3, 4, 5}), true, FrameFault::DecryptFailed, 9},
    };
    for (const Case& c : cases) {
        const Bytes& head = c.encrypted ? good : goodPlain;
        Extraction x(Concat({head, c.tail}), c.encrypted ? test::Encrypted() : test::Plain());
        EXPECT_FALSE(x.scan.ok) << c.name;
        EXPECT_EQ(x.scan.fault, c.fault) << c.name << ": " << x.scan.Describe();
        // The offset points at the length field of the bad frame, right after the good one.
        EXPECT_EQ(x.scan.offset, head.size()) << c.name;
        EXPECT_EQ(x.scan.length, c.length) << c.name;
        // Records before the bad frame were already handed on.
        EXPECT_EQ(x.sink.messages, (std::vector<Received>{{1, ToBytes("ok")}})) << c.name;
    }
    Extraction short3(RawFrame(3, 1), test::Encrypted());
    EXPECT_EQ(short3.scan.Describe(), "frame at byte 0: length 3 is outside 4..3145724");
}

TEST(TcpFrames, LargestFrameFillsTheWholeBuffer) {
    Bytes buffer(NetFrame::ReceiveBufferSize);
    // With the largest permitted length, the four length bytes and the data fill the buffer to its
    // end, so a frame of any valid length can be completed in it.
    NetFrame::WriteInt32(buffer.data(), NetFrame::MaxPacketDataLength);
    NetFrame::WriteInt32(buffer.data() + 4, 3);
    buffer[8] = Compress::FlagNone;
    buffer.back() = 0x42;
    RecordingSink sink;
    FrameScan scan = ReadBuffer(buffer, static_cast<int64_t>(buffer.size()), test::Plain(), sink);
    ASSERT_TRUE(scan.ok) << scan.Describe();
    ASSERT_EQ(sink.messages.size(), 1u);
    // The payload loses one byte to the flag.
    EXPECT_EQ(sink.messages[0].data.size(), static_cast<size_t>(NetFrame::MaxPayloadLength - 1));
    // The marker in the buffer's last byte shows that the message reaches the very end.
    EXPECT_EQ(sink.messages[0].data.back(), 0x42);
    EXPECT_EQ(scan.remain, 0);
}

// A raw binary message may begin with byte 1: peers rely on getting it back whole.
TEST(TcpFrames, FlagOneBodiesThatDoNotGunzipArriveUnchanged) {
    const Bytes gz = Gzipped(Compressible(4000));
    Bytes badCrc = gz;
    // A gzip member ends in a four-byte CRC and a four-byte length, so the eighth byte from the
    // end belongs to the CRC. The data itself still inflates and just the check fails.
    badCrc[badCrc.size() - 8] ^= 0x01;
    Bytes badHeader = gz;
    // Index 0 is the body flag, so the gzip magic starts at index 1.
    badHeader[1] = 0x00;
    Bytes reservedFlags = gz;  // the magic is right, the header is not
    // Index 4 is the fourth gzip byte, the header flags, whose top three bits are reserved.
    reservedFlags[4] = 0xE0;
    // Ten bytes remove the whole eight-byte trailer and the last two bytes of compressed data.
    const Bytes truncated(gz.begin(), gz.end() - 10);
    const Bytes cutInHeader(gz.begin(), gz.begin() + 5);
    const Bytes trailing = Concat({gz, Bytes{0xAB, 0xCD}});
    const std::pair<const char*, Bytes> bodies[] = {
        {"flag alone", Bytes{1}},        {"junk", Bytes{1, 9, 9, 9}},   {"bad header", badHeader},
        {"reserved header flags", reservedFlags},
        {"bad CRC", badCrc},             {"truncated", truncated},      {"cut in the header", cutInHeader},
        {"trailing bytes after a member", trailing},
    };
    engine::LogCapture log;
    for (const auto& [name, body] : bodies) {
        for (const bool encrypted : {true, false}) {
            SCOPED_TRACE(std::string(name) + (encrypted ? ", encrypted" : ", plain"));
            const Bytes payload = encrypted ? PayloadCipher::Encrypt(body, test::TestKeys()) : body;
            // The good frame behind the odd one shows that reading resumes at the right byte after
            // the body was kept as it came.
            Extraction x(Concat({NetFrame::BuildFrame(5, payload), ServerFrame(1, ToBytes("ok"), encrypted)}),
                         encrypted ? test::Encrypted() : test::Plain());
            ASSERT_TRUE(x.scan.ok) << x.scan.Describe();
            EXPECT_EQ(x.sink.messages, (std::vector<Received>{{5, body}, {1, ToBytes("ok")}}));
            ASSERT_EQ(x.sink.frames.size(), 2u);
            // The flag still reads 1 although the body was passed on whole; raw is what tells such
            // a frame from one that was unpacked.
            EXPECT_EQ(x.sink.frames[0].flag, 1);
            EXPECT_TRUE(x.sink.frames[0].raw);
            EXPECT_FALSE(x.sink.frames[1].raw);
        }
        EXPECT_EQ(Compress::StripFlag(body), body) << name;
    }
    EXPECT_TRUE(log.Texts(engine::LogLevel::Error).empty());
}

TEST(TcpFrames, DecompressedSizeIsCapped) {
    const Bytes big = Compressible(100000);
    PayloadOptions options = test::Plain();
    options.maxDecompressed = 99999;
    Extraction x(NetFrame::BuildFrame(4, Gzipped(big)), options);
    // Passing the limit stops the scan, unlike a body that fails to gunzip, which is delivered
    // unchanged.
    EXPECT_EQ(x.scan.fault, FrameFault::OverCap);
    EXPECT_EQ(x.scan.Describe(), "frame at byte 0: compressed body inflates past the limit of 99999 bytes");
    EXPECT_TRUE(x.sink.messages.empty());
    // The limit is inclusive: exactly 100000 bytes still pass.
    options.maxDecompressed = 100000;
    Extraction fits(NetFrame::BuildFrame(4, Gzipped(big)), options);
    EXPECT_TRUE(fits.scan.ok) << fits.scan.Describe();
}

TEST(TcpFrames, StaleConnectionAndBadCountsDeliverNothing) {
    const Bytes frame = ServerFrame(1, ToBytes("x"));
    Bytes buffer(64);
    std::copy(frame.begin(), frame.end(), buffer.begin());
    RecordingSink sink;
    // A sink that is no longer current refuses the frame even though its bytes are complete and
    // valid.
    sink.current = false;
    EXPECT_EQ(ReadBuffer(buffer, static_cast<int64_t>(frame.size()), test::Encrypted(), sink).fault,
              FrameFault::NotCurrent);
    sink.current = true;
    // The buffer holds 64 bytes, so 65 is the first count too large, and the maximum would
    // overflow if anything were added to it before the check.
    for (int64_t count : {int64_t{-1}, int64_t{65}, int64_t{INT64_MAX}})
        EXPECT_EQ(ReadBuffer(buffer, count, test::Encrypted(), sink).fault, FrameFault::BadCount) << count;
    EXPECT_TRUE(sink.messages.empty());
}

TEST(TcpFrames, MissingKeysFailDecryption) {
    PayloadOptions options = test::Encrypted();
    // Encryption stays on without keys, which must end as a decryption fault, not as a message
    // passed on undecrypted.
    options.keys = nullptr;
    Extraction x(ServerFrame(1, ToBytes("x")), options);
    EXPECT_EQ(x.scan.fault, FrameFault::DecryptFailed);
}

// The receive loop of a connection: bytes arrive in arbitrary pieces, the tail of a partial
// frame waits at the buffer start for the next piece.
TEST(TcpFrames, StreamCutIntoRandomPiecesYieldsEveryFrameInOrder) {
    std::mt19937 random(7);
    std::vector<Received> sent;
    Bytes stream;
    for (int i = 0; i < 200; ++i) {
        Bytes message(random() % 300, 0);
        for (auto& b : message) b = static_cast<uint8_t>(random() % 4);  // compressible now and then
        // Every tenth frame has id 10, which makes 20 of the 200. They may carry data here, so
        // heartbeats are counted by id, and they are still delivered as messages.
        const int32_t id = static_cast<int32_t>(i % 10 == 0 ? 10 : 100 + i);
        sent.push_back({id, message});
        const Bytes frame = ServerFrame(id, message);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    // With one-byte pieces even the header takes eight reads; with 4096 a single read can bring
    // several frames and part of another.
    for (size_t maxPiece : {size_t{1}, size_t{7}, size_t{4096}}) {
        Bytes buffer(8192);
        RecordingSink sink;
        size_t held = 0;
        size_t pos = 0;
        while (pos < stream.size()) {
            const size_t n = std::min<size_t>(1 + random() % maxPiece, stream.size() - pos);
            // New bytes go right behind the held tail. That tail is shorter than one frame of
            // about 300 bytes, so tail and piece fit in 8192.
            std::copy_n(stream.begin() + static_cast<long>(pos), n, buffer.begin() + static_cast<long>(held));
            pos += n;
            FrameScan scan = ReadBuffer(buffer, static_cast<int64_t>(held + n), test::Encrypted(), sink);
            ASSERT_TRUE(scan.ok) << scan.Describe();
            // Replaces the old count, not adds to it, because the reader was given the held bytes
            // again together with the new ones.
            held = static_cast<size_t>(scan.remain);
        }
        EXPECT_EQ(held, 0u);
        EXPECT_EQ(sink.messages, sent) << "pieces up to " << maxPiece;
        EXPECT_EQ(sink.heartbeats, 20);
    }
}

TEST(UdpFrames, WalkTable) {
    const Bytes hello = ToBytes("hello");
    const Bytes helloCipher = PayloadCipher::Encrypt(Bytes{0, 'h', 'i'}, test::TestKeys());
    // A length of zero or less moves the walk on by one byte until fewer than the eight header
    // bytes are left. Eight zero bytes therefore take one skip and eleven take four, and both
    // leave 7.
    struct Case {
        const char* name;
        Bytes stream;
        std::vector<Received> messages;
        int remain;
    } cases[] = {
        {"encrypted, no flag stripped", NetFrame::BuildFrame(3, helloCipher), {{3, {0, 'h', 'i'}}}, 0},
        {"empty payload", RawFrame(4, 10), {{10, {}}}, 0},
        {"seven bytes wait", Bytes{4, 0, 0, 0, 10, 0, 0}, {}, 7},
        {"zero length skips one byte", Bytes(8, 0), {}, 7},
        {"zero lengths walk byte by byte", Bytes(11, 0), {}, 7},
        {"negative length skips one byte", Concat({Bytes{0xFF, 0xFF, 0xFF, 0xFF}, Bytes(4, 0)}), {}, 7},
        {"header then more", Concat({NetFrame::BuildFrame(3, helloCipher), Bytes{9}}), {{3, {0, 'h', 'i'}}}, 1},
        {"a leading 1 is no flag either",
         NetFrame::BuildFrame(3, PayloadCipher::Encrypt(Bytes{1, 9, 9}, test::TestKeys())),
         {{3, {1, 9, 9}}},
         0},
    };
    for (const Case& c : cases) {
        Extraction x(c.stream, test::Encrypted(), true);
        ASSERT_TRUE(x.scan.ok) << c.name << ": " << x.scan.Describe();
        EXPECT_EQ(x.sink.messages, c.messages) << c.name;
        EXPECT_EQ(x.scan.remain, c.remain) << c.name;
        const Bytes tail(c.stream.end() - c.remain, c.stream.end());
        EXPECT_EQ(x.Head(static_cast<size_t>(c.remain)), tail) << c.name;
    }
}

TEST(UdpFrames, LengthsWithoutRoomForTheIdOrAboveTheMaximumBreakTheChannel) {
    // Lengths 1 to 3 are positive but cannot hold the four-byte id, so they are faults and not
    // skipped as 0 is. INT_MAX covers a length to which the four length bytes cannot be added in
    // 32 bits.
    for (int32_t length : {1, 2, 3, 3145725, INT_MAX}) {
        Extraction x(RawFrame(length, 1, Bytes(8, 0)), test::Encrypted(), true);
        EXPECT_EQ(x.scan.fault, FrameFault::BadLength) << length;
        EXPECT_EQ(x.scan.offset, 0u);
        EXPECT_TRUE(x.sink.messages.empty());
    }
}

TEST(UdpFrames, FailedDecryptionIsLoggedAndDeliveredEmpty) {
    engine::LogCapture log;
    // Five payload bytes are not whole blocks. The TCP reader stops on such a frame; here the scan
    // stays ok and id 6 arrives with no data.
    Extraction x(RawFrame(9, 6, {1, 2, 3, 4, 5}), test::Encrypted(), true);
    ASSERT_TRUE(x.scan.ok);
    EXPECT_EQ(x.sink.messages, (std::vector<Received>{{6, {}}}));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "decrypt failed"));
}

TEST(UdpFrames, HeaderAndPayloadInSeparateReadsAreJoined) {
    const Bytes frame = NetFrame::BuildFrame(3, PayloadCipher::Encrypt(ToBytes("joined"), test::TestKeys()));
    Bytes buffer(256);
    RecordingSink sink;
    std::copy_n(frame.begin(), 8, buffer.begin());
    FrameScan first = ReadUdpBuffer(buffer, 8, test::Encrypted(), sink);
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.remain, 8);
    // Continues at byte 8 because the first read left the header at the buffer start.
    std::copy(frame.begin() + 8, frame.end(), buffer.begin() + 8);
    // The count covers the waiting header and the new payload, not just the bytes that have
    // arrived since.
    FrameScan second = ReadUdpBuffer(buffer, static_cast<int64_t>(frame.size()), test::Encrypted(), sink);
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(sink.messages, (std::vector<Received>{{3, ToBytes("joined")}}));
}

}  // namespace
}  // namespace zorvan
