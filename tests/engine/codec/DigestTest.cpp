// MD5 (RFC 1321 test suite), CRC-32 check values, and the 128-bit hash built on MD5.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "engine/codec/Crc32.h"
#include "engine/codec/Hash128.h"
#include "engine/codec/Hex.h"
#include "engine/codec/Md5.h"

namespace zorvan::engine::codec {
namespace {

TEST(Md5, Rfc1321TestSuite) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : vectors) EXPECT_EQ(Md5::HexDigest(AsBytes(text)), digest) << text;
    // Fed in pieces, and reused after Final.
    Md5::Hasher hasher;
    for (const auto& [text, digest] : vectors) {
        for (size_t at = 0; at < text.size(); at += 13) hasher.Update(AsBytes(text.substr(at, 13)));
        const Md5::Digest d = hasher.Final();
        EXPECT_EQ(Hex::Encode(ByteView(d.data(), d.size())), digest) << text;
    }
}

TEST(Crc32, KnownValuesAndIncrementalEqualsWhole) {
    EXPECT_EQ(Crc32::Compute({}), 0u);
    EXPECT_EQ(Crc32::Compute(AsBytes("123456789")), 0xCBF43926u);
    EXPECT_EQ(Crc32::Compute(AsBytes("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
    const std::string text = "The quick brown fox jumps over the lazy dog";
    for (size_t cut = 0; cut <= text.size(); cut += 7) {
        uint32_t crc = Crc32::Update(0, AsBytes(text.substr(0, cut)));
        EXPECT_EQ(Crc32::Update(crc, AsBytes(text.substr(cut))), 0x414FA339u) << cut;
    }
}

TEST(Hash128, ParsesEitherCaseAndFormatsLowerCase) {
    auto hash = Hash128::Parse("00112233445566778899AABBccddeeff");
    EXPECT_EQ(hash.ToString(), "00112233445566778899aabbccddeeff");
    EXPECT_EQ(hash.Bytes()[0], 0x00);
    EXPECT_EQ(hash.Bytes()[15], 0xFF);
    EXPECT_EQ(Hash128::Parse(hash.ToString()), hash);
    EXPECT_TRUE(Hash128().IsZero());
    EXPECT_FALSE(hash.IsZero());
}

TEST(Hash128, ParseErrorsSayWhatIsWrong) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "a 128-bit hash needs 32 hex digits, got 0 characters"},
        {"0011223344556677889aabbccddeeff", "a 128-bit hash needs 32 hex digits, got 31 characters"},
        {"00112233445566778899aabbccddeeff0", "a 128-bit hash needs 32 hex digits, got 33 characters"},
        {"0011223344556677889 aabbccddeeff", "a 128-bit hash has a non-hex character at offset 19"},
        {"0x112233445566778899aabbccddeeff", "a 128-bit hash has a non-hex character at offset 1"},
        {std::string("00112233445566778899aabbccddee\0f", 32), "a 128-bit hash has a non-hex character at offset 30"},
    };
    for (const auto& [text, message] : cases) {
        try {
            (void)Hash128::Parse(text);
            ADD_FAILURE() << text;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(e.what(), message);
        }
        std::string error;
        EXPECT_FALSE(Hash128::TryParse(text, &error));
        EXPECT_EQ(error, message);
    }
    std::string error = "stale";
    EXPECT_TRUE(Hash128::TryParse("d41d8cd98f00b204e9800998ecf8427e", &error));
    EXPECT_EQ(error, "");
}

TEST(Hash128, OrdersComparesAndHashesByValue) {
    auto low = Hash128::Parse("00000000000000000000000000000001");
    auto high = Hash128::Parse("10000000000000000000000000000000");
    EXPECT_LT(low, high);
    EXPECT_NE(low, high);
    EXPECT_EQ(low, Hash128::Parse("00000000000000000000000000000001"));
    std::set<Hash128> ordered{high, low, high};
    EXPECT_EQ(ordered.size(), 2u);
    EXPECT_EQ(*ordered.begin(), low);
    std::unordered_set<Hash128> seen{low, high, low};
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen.contains(Hash128::Parse("10000000000000000000000000000000")));
}

TEST(Hash128, ComputeIsTheMd5OfTheContent) {
    EXPECT_EQ(Hash128::Compute(AsBytes("abc")).ToString(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_NE(Hash128::Compute(AsBytes("abc")), Hash128::Compute(AsBytes("abd")));
}

}  // namespace
}  // namespace zorvan::engine::codec
