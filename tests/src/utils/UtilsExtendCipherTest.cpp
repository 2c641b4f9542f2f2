/*
 * Checks DES-CBC encryption at two levels against ciphertexts produced with openssl. The
 * UtilsExtend functions work on bytes, take key and iv with each call, and report failure by a log
 * line and an empty result. DESHelper works on Base64 text and uses keys that are set once
 * beforehand, so its tests have to set and clear them.
 */
#include "src/utils/UtilsExtendCipher.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/codec/Base64.h"
#include "engine/core/Log.h"
#include "src/utils/DESHelper.h"

namespace zorvan {
namespace {

namespace UE = UtilsExtend;
namespace codec = engine::codec;

// Produced with: printf '%s' TEXT | openssl enc -des-cbc -provider legacy -provider default
//   -K 3132333435363738 -iv 3837363534333231 | base64
const std::string Key = "12345678";
const std::string Iv = "87654321";
struct Fixture {
    const char* plain;
    const char* cipher;
};
// Padding is always added, so a text that fills its block grows by a whole one: the 8 bytes of
// "exactly8" become 16, and the empty text becomes 8.
const Fixture OpensslFixtures[] = {
    {"", "zazGg9qwr7w="},
    {"hello", "9GxQvERTbMU="},
    {"exactly8", "Pk4UUBxqY30CFNa4Lcgudw=="},
    {"中文测试 with UTF-8", "U58gWmi6VdcCf5bKr9m/Lca5ODHjZMei"},
    {"slash test 8", "MVvVEv6KsfdR1+9D/NZ0Vg=="},
};

TEST(UtilsExtendCipher, BytesMatchOpensslFixtures) {
    for (const auto& f : OpensslFixtures) {
        auto encrypted = UE::EncryptFromBytes(codec::AsBytes(f.plain), codec::AsBytes(Key), codec::AsBytes(Iv));
        // The optional must hold a value before it is dereferenced below, so a failure stops the
        // test here.
        ASSERT_TRUE(encrypted) << f.plain;
        EXPECT_EQ(*encrypted, codec::Base64::Decode(f.cipher)) << f.plain;
        auto decrypted = UE::DecryptFromBytes(*encrypted, codec::AsBytes(Key), codec::AsBytes(Iv));
        ASSERT_TRUE(decrypted);
        EXPECT_EQ(codec::ToString(*decrypted), f.plain);
    }
    auto padding = UE::EncryptFromBytes({}, codec::AsBytes(Key), codec::AsBytes(Iv));
    ASSERT_TRUE(padding);
    EXPECT_EQ(padding->size(), 8u);
}

TEST(UtilsExtendCipher, ByteFailuresAreLoggedAndGiveNothing) {
    const codec::Bytes block = codec::Base64::Decode("9GxQvERTbMU=");
    struct Case {
        const char* name;
        codec::Bytes data;
        std::string key, iv;
        bool encrypt;
    } cases[] = {
        {"short key", block, "1234567", Iv, true},
        {"long iv", block, Key, "876543210", false},
        {"wrong key", codec::Base64::Decode("U58gWmi6VdcCf5bKr9m/Lca5ODHjZMei"), "abcdefgh", Iv, false},
        {"partial block", codec::Bytes(block.begin(), block.begin() + 7), Key, Iv, false},
        {"empty ciphertext", {}, Key, Iv, false},
    };
    for (const auto& c : cases) {
        // A new capture for each case makes the count below belong to that case alone: one
        // failure, one line.
        engine::LogCapture log;
        auto result = c.encrypt ? UE::EncryptFromBytes(c.data, codec::AsBytes(c.key), codec::AsBytes(c.iv))
                                : UE::DecryptFromBytes(c.data, codec::AsBytes(c.key), codec::AsBytes(c.iv));
        EXPECT_FALSE(result) << c.name;
        EXPECT_EQ(log.Lines().size(), 1u) << c.name;
    }
}

// The keys are static state of DESHelper. Setting them before each test and clearing them after it
// keeps one test's keys out of the next, which matters because a test below replaces them.
class DESHelperTest : public ::testing::Test {
protected:
    void SetUp() override { DESHelper::SetKeys(Key, Iv); }
    void TearDown() override { DESHelper::ClearKeys(); }
};

TEST_F(DESHelperTest, TextsMatchOpensslFixtures) {
    for (const auto& f : OpensslFixtures) {
        EXPECT_EQ(DESHelper::DesEncrypt(f.plain), f.cipher) << f.plain;
        EXPECT_EQ(DESHelper::DesDecrypt(f.cipher), f.plain) << f.plain;
    }
    // printf '\xef\xbb\xbfbom text' through the same command: the mark is dropped.
    EXPECT_EQ(DESHelper::DesDecrypt("a1NUIB/VTKSqu26alUq8Iw=="), "bom text");
}

// The sequence _%_ stands for a slash: 9D_%_NZ0 is read as 9D/NZ0, and the rest is ordinary
// Base64.
TEST_F(DESHelperTest, DecryptReadsEscapedSlashes) {
    EXPECT_EQ(DESHelper::DesDecrypt("MVvVEv6KsfdR1+9D_%_NZ0Vg=="), "slash test 8");
    EXPECT_EQ(DESHelper::DesDecrypt("U58gWmi6VdcCf5bKr9m_%_Lca5ODHjZMei"), "中文测试 with UTF-8");
}

// Text that is not Base64 gives nullopt, and that includes a missing = at the end. Text that
// decodes but cannot be decrypted throws instead.
TEST_F(DESHelperTest, BadTextGivesNothingBadCiphertextThrows) {
    for (const char* bad : {"not base64!", "9GxQvERTbMU", "9GxQ-%-vERTbMU="}) EXPECT_EQ(DESHelper::DesDecrypt(bad), std::nullopt) << bad;
    EXPECT_THROW(DESHelper::DesDecrypt("9GxQ"), std::invalid_argument);  // 3 bytes: not a whole block
    // The ciphertext is 24 bytes long, so its length is fine and it is the replaced key that makes
    // decryption throw.
    DESHelper::SetKeys("abcdefgh", Iv);
    EXPECT_THROW(DESHelper::DesDecrypt("U58gWmi6VdcCf5bKr9m/Lca5ODHjZMei"), std::invalid_argument);
}

TEST(DESHelper, KeysMustBeSetAndEightBytes) {
    // Starts from cleared keys, so the result does not depend on which tests ran before.
    DESHelper::ClearKeys();
    EXPECT_THROW(DESHelper::DesEncrypt("x"), std::runtime_error);
    EXPECT_THROW(DESHelper::DesDecrypt("9GxQvERTbMU="), std::runtime_error);
    EXPECT_THROW(DESHelper::SetKeys("short", Iv), std::invalid_argument);
    EXPECT_THROW(DESHelper::SetKeys(Key, "toolong99"), std::invalid_argument);
}

}  // namespace
}  // namespace zorvan
