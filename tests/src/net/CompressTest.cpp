/*
 * Pins down how payload bodies are packed and unpacked, how frame integers are laid out and how a
 * range of bytes is decrypted. A body is a flag byte followed by the plain or gzipped data, and
 * compression is used just when it pays. The helpers differ in how they report bad input, and
 * callers depend on that: StripFlag hands the body back, Decompress throws, and DecryptFromBytes
 * logs and returns nothing.
 */
#include "src/net/Compress.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "engine/core/Log.h"
#include "src/net/PayloadCipher.h"
#include "tests/src/net/FrameTestSupport.h"

namespace zorvan {
namespace {

using test::ToBytes;

Bytes Repeated(size_t n) { return Bytes(n, 'z'); }

// The fixed seed gives the same bytes on each run, so the case that relies on them not compressing
// is repeatable.
Bytes Noise(size_t n) {
    std::mt19937 random(11);
    Bytes out(n);
    for (auto& b : out) b = static_cast<uint8_t>(random());
    return out;
}

// Two conditions decide the flag: the input must have at least 64 bytes, and gzip must make it
// smaller. 63 equal bytes fail the first, 64 random bytes fail the second.
TEST(Compress, PayloadFlagFollowsSizeAndGain) {
    struct Case {
        const char* name;
        Bytes plain;
        uint8_t flag;
    } cases[] = {
        {"empty", {}, Compress::FlagNone},
        {"63 compressible bytes stay plain", Repeated(63), Compress::FlagNone},
        {"64 compressible bytes shrink", Repeated(64), Compress::FlagCompress},
        {"64 random bytes would grow", Noise(64), Compress::FlagNone},
        {"large text", Repeated(100000), Compress::FlagCompress},
    };
    for (const Case& c : cases) {
        const Bytes body = Compress::CompressPayload(c.plain);
        // Even an empty payload yields its flag byte; the assertion stops the test before body[0]
        // would read from an empty body.
        ASSERT_FALSE(body.empty()) << c.name;
        EXPECT_EQ(body[0], c.flag) << c.name;
        if (c.flag == Compress::FlagNone) EXPECT_EQ(body.size(), c.plain.size() + 1) << c.name;
        else EXPECT_LT(body.size(), c.plain.size()) << c.name;
        EXPECT_EQ(Compress::StripFlag(body), c.plain) << c.name;
    }
}

TEST(Compress, StripFlagKeepsUnknownAndBrokenBodies) {
    engine::LogCapture log;
    EXPECT_EQ(Compress::StripFlag(Bytes{0}), Bytes{});
    EXPECT_EQ(Compress::StripFlag(Bytes{}), Bytes{});
    // An unknown flag is treated as data, so the leading 7 stays in the result.
    EXPECT_EQ(Compress::StripFlag(Bytes{7, 1, 2}), (Bytes{7, 1, 2}));
    // A broken gzip body comes back as received, and nothing is reported.
    EXPECT_EQ(Compress::StripFlag(Bytes{1, 9, 9}), (Bytes{1, 9, 9}));
    EXPECT_TRUE(log.Lines().empty());
}

TEST(Compress, DecompressFailuresThrowPlainErrors) {
    const Bytes packed = Compress::CompressData(Repeated(5000));
    EXPECT_EQ(Compress::Decompress(packed), Repeated(5000));
    // The second argument limits the output size, and 4999 is one byte short of the 5000 needed.
    EXPECT_THROW(Compress::Decompress(packed, 4999), std::runtime_error);
    // The last four bytes of a gzip member hold the original length, so the data is complete here
    // but its trailer is not.
    EXPECT_THROW(Compress::Decompress(Bytes(packed.begin(), packed.end() - 4)), std::runtime_error);
    EXPECT_THROW(Compress::Decompress(ToBytes("not gzip")), std::runtime_error);
}

TEST(Compress, StringsRoundTripThroughBase64) {
    const std::string text = "消息 message ✓ 0123456789 0123456789 0123456789";
    const std::string packed = Compress::CompressString(text);
    EXPECT_EQ(Compress::DecompressString(packed), text);
    EXPECT_THROW(Compress::DecompressString("***"), std::invalid_argument);
}

TEST(Compress, SliceChecksItsOffset) {
    const Bytes data{1, 2, 3};
    EXPECT_EQ(Compress::Slice(data, 1), (Bytes{2, 3}));
    // An offset equal to the size is still valid and gives an empty slice; one more throws.
    EXPECT_EQ(Compress::Slice(data, 3), Bytes{});
    EXPECT_THROW(Compress::Slice(data, 4), std::out_of_range);
}

TEST(FrameCodec, IntegersAreLittleEndian) {
    // Despite the function names, the lowest byte comes first. Reading uses the first four bytes
    // and ignores the extra 9, but fewer than four throw.
    EXPECT_EQ(NetFrame::IntoBytesBigEnd(0x01020304), (Bytes{4, 3, 2, 1}));
    EXPECT_EQ(NetFrame::IntoBytesBigEnd(-2), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(NetFrame::BytesToIntBigEnd(Bytes{4, 3, 2, 1, 9}), 0x01020304);
    EXPECT_THROW(NetFrame::BytesToIntBigEnd(Bytes{1, 2, 3}), std::invalid_argument);
    // An empty payload with id 10 or id 0 must reproduce the fixed heartbeat and close bytes
    // exactly.
    EXPECT_EQ(NetFrame::BuildFrame(10, {}), Bytes(NetFrame::heartBeatBytes.begin(), NetFrame::heartBeatBytes.end()));
    EXPECT_EQ(NetFrame::BuildFrame(0, {}), Bytes(NetFrame::closeBytes.begin(), NetFrame::closeBytes.end()));
    EXPECT_THROW(NetFrame::BuildFrame(1, Bytes(NetFrame::MaxPayloadLength + 1)), std::length_error);
}

TEST(FrameCodec, DecryptFromBytesReportsFailureAsNothing) {
    const CipherKeys& keys = test::TestKeys();
    const Bytes cipher = PayloadCipher::Encrypt(ToBytes("secret"), keys);
    // Two filler bytes in front make the offset matter: decryption from 0 would start on the wrong
    // bytes.
    Bytes framed = {9, 9};
    framed.insert(framed.end(), cipher.begin(), cipher.end());
    EXPECT_EQ(PayloadCipher::DecryptFromBytes(framed, 2, cipher.size(), keys.Key, keys.Iv), ToBytes("secret"));
    EXPECT_EQ(PayloadCipher::DecryptFromBytes(cipher, keys.Key, keys.Iv), ToBytes("secret"));

    engine::LogCapture log;
    const Bytes wrongKey = ToBytes("other-ky");
    struct Case {
        const char* name;
        size_t offset;
        size_t count;
        std::span<const uint8_t> key;
    } cases[] = {
        {"range past the end", 2, cipher.size() + 1, keys.Key},
        {"offset past the end", framed.size() + 1, 0, keys.Key},
        {"not whole blocks", 2, cipher.size() - 1, keys.Key},
        {"short key", 2, cipher.size(), std::span<const uint8_t>(keys.Key).first(7)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PayloadCipher::DecryptFromBytes(framed, c.offset, c.count, c.key, keys.Iv), std::nullopt) << c.name;
    // One exception entry per case; the successful calls ran before the capture began.
    EXPECT_EQ(log.Texts(engine::LogLevel::Exception).size(), std::size(cases));
    EXPECT_THROW(CipherKeys::FromText("short", "iv-8char"), std::invalid_argument);
}

}  // namespace
}  // namespace zorvan
