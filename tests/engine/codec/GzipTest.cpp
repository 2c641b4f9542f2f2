// gzip: round trips, output of gzip(1), damaged and truncated data, and the output cap.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>

#include "engine/codec/Crc32.h"
#include "engine/codec/Gzip.h"
#include "tests/engine/codec/Fixtures.h"

namespace zorvan::engine::codec {
namespace {

using test::ReadFixture;

Bytes RandomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<uint8_t>(rng());
    return out;
}

Bytes Text(size_t n) {
    std::string s;
    while (s.size() < n) s += "{\"id\":" + std::to_string(s.size() % 977) + ",\"name\":\"item\"},";
    s.resize(n);
    return ToBytes(s);
}

uint32_t ReadLE32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

std::string ErrorOf(ByteView data, size_t cap = Gzip::MaxDecodedBytes) {
    try {
        (void)Gzip::Decompress(data, cap);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "no error";
}

TEST(Gzip, CompressWritesRfc1952MembersThatRoundTrip) {
    const Bytes inputs[] = {{}, ToBytes("a"), Text(63), Text(4096), Text(1 << 20), RandomBytes(100000, 1)};
    for (const Bytes& input : inputs) {
        const Bytes packed = Gzip::Compress(input);
        ASSERT_GE(packed.size(), 18u);
        EXPECT_EQ(packed[0], 0x1F);
        EXPECT_EQ(packed[1], 0x8B);
        EXPECT_EQ(packed[2], 8);  // deflate
        // The trailer is CRC-32 and length of the input, which ties the format to the data.
        EXPECT_EQ(ReadLE32(packed, packed.size() - 8), Crc32::Compute(input));
        EXPECT_EQ(ReadLE32(packed, packed.size() - 4), static_cast<uint32_t>(input.size()));
        EXPECT_EQ(Gzip::Decompress(packed), input) << input.size();
    }
    EXPECT_LT(Gzip::Compress(Text(1 << 20)).size(), size_t{1 << 18});
}

TEST(Gzip, DecodesGzipToolOutputIncludingConcatenatedMembers) {
    EXPECT_EQ(ToString(Gzip::Decompress(ReadFixture("gzip/one-member.gz"))), "first member\n");
    EXPECT_EQ(ToString(Gzip::Decompress(ReadFixture("gzip/two-members.gz"))), "first member\nsecond member\n");
}

TEST(Gzip, StreamingDecoderMatchesWholeDecodeForAnyChunking) {
    const Bytes input = Text(300000);
    Bytes packed = Gzip::Compress(input);
    const Bytes second = Gzip::Compress(ToBytes("tail"));
    packed.insert(packed.end(), second.begin(), second.end());
    Bytes expected = input;
    expected.insert(expected.end(), {'t', 'a', 'i', 'l'});
    for (size_t chunk : {size_t{1}, size_t{7}, size_t{4096}, packed.size()}) {
        Gzip::Decoder decoder;
        Bytes out;
        for (size_t at = 0; at < packed.size(); at += chunk)
            decoder.Feed(ByteView(packed).subspan(at, std::min(chunk, packed.size() - at)), out);
        decoder.Finish();
        EXPECT_EQ(out, expected) << chunk;
        EXPECT_EQ(decoder.DecodedBytes(), expected.size());
    }
}

TEST(Gzip, DamagedDataFailsWithZlibsMessage) {
    const Bytes good = Gzip::Compress(Text(10000));
    auto damaged = [&](size_t at, uint8_t x) {
        Bytes b = good;
        b[at] ^= x;
        return b;
    };
    Bytes trailing = good;
    trailing.insert(trailing.end(), {0, 0, 0, 0});
    const struct {
        const char* name;
        Bytes data;
        std::string error;
    } cases[] = {
        {"empty", {}, "gzip decompress failed: unexpected end of data"},
        {"not gzip", ToBytes("plain text, not compressed"), "gzip decompress failed: incorrect header check"},
        {"bad method", damaged(2, 0x01), "gzip decompress failed: unknown compression method"},
        {"bad crc", damaged(good.size() - 6, 0x40), "gzip decompress failed: incorrect data check"},
        {"bad length", damaged(good.size() - 2, 0x01), "gzip decompress failed: incorrect length check"},
        {"garbage after member", trailing, "gzip decompress failed: incorrect header check"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.data), c.error) << c.name;
}

TEST(Gzip, TruncatedDataFailsAtEveryCut) {
    const Bytes good = Gzip::Compress(Text(5000));
    for (size_t cut = 0; cut < good.size(); cut += 1 + cut / 4) {
        EXPECT_EQ(ErrorOf(ByteView(good).first(cut)), "gzip decompress failed: unexpected end of data") << cut;
    }
}

TEST(Gzip, OutputCapStopsABombWithoutDecodingIt) {
    const size_t cap = 1 << 20;
    const Bytes bomb = Gzip::Compress(Bytes(16 << 20, 0));  // 16 MiB of zeros in a few KiB
    ASSERT_LT(bomb.size(), size_t{64 << 10});
    Gzip::Decoder decoder(cap);
    Bytes out;
    try {
        decoder.Feed(bomb, out);
        FAIL() << "the cap did not stop the bomb";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "gzip decompress failed: output exceeds the limit of 1048576 bytes");
    }
    EXPECT_LE(out.size(), cap);
    EXPECT_LE(out.capacity(), 2 * cap + 1);

    // Exactly at the cap is fine; one byte more is not.
    EXPECT_EQ(Gzip::Decompress(Gzip::Compress(Text(cap)), cap).size(), cap);
    EXPECT_EQ(ErrorOf(Gzip::Compress(Text(cap + 1)), cap),
              "gzip decompress failed: output exceeds the limit of 1048576 bytes");
    EXPECT_EQ(Gzip::Decompress(Gzip::Compress({}), 0).size(), 0u);
    EXPECT_EQ(Gzip::Decompress(Gzip::Compress(Text(100)), SIZE_MAX), Text(100));  // "no cap" does not wrap
}

}  // namespace
}  // namespace zorvan::engine::codec
