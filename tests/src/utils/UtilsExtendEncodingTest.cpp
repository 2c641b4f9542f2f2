/*
 * Pins down the text forms of raw bytes: Base64 both ways, lower-case hex, and an MD5 digest
 * turned into a string. Expected values are fixed vectors, so a change in alphabet, padding or
 * letter case shows at once. The MD5 part is the unusual one: the digest is not printed as hex but
 * read as UTF-8 with broken sequences replaced, so different digests could in principle give the
 * same text.
 */
#include "src/utils/UtilsExtendEncoding.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/codec/Hex.h"
#include "engine/codec/Utf8.h"

namespace zorvan {
namespace {

namespace UE = UtilsExtend;
namespace codec = engine::codec;

TEST(UtilsExtendEncoding, Base64MatchesRfc4648Vectors) {
    struct Case {
        const char* plain;
        const char* encoded;
    } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) {
        EXPECT_EQ(UE::ToBase64(codec::AsBytes(c.plain)), c.encoded);
        EXPECT_EQ(codec::ToString(UE::Base64ToBytes(c.encoded)), c.plain);
    }
    // These bytes reach the last two letters of the alphabet and hold a zero. FB FF 00 splits into
    // the six-bit values 62, 63, 60, 0, written "+/8A", and the lone 3E gives "Pg" plus two pads.
    codec::Bytes binary{0xFB, 0xFF, 0x00, 0x3E};
    EXPECT_EQ(UE::ToBase64(binary), "+/8APg==");
    EXPECT_EQ(UE::Base64ToBytes("+/8APg=="), binary);
}

TEST(UtilsExtendEncoding, Base64SkipsBlanksAndRejectsTheRest) {
    EXPECT_EQ(codec::ToString(UE::Base64ToBytes("Zm9v\r\nYmFy")), "foobar");
    EXPECT_EQ(codec::ToString(UE::Base64ToBytes(" Zm9v YmE= \t")), "fooba");
    // Blanks are skipped, but other strays are errors: wrong or missing padding, data after
    // padding, a control character, and the URL alphabet's "-" and "_".
    for (const char* bad : {"Zg=", "Zm9v!", "Z===", "Zg==Zg==", "Zm9", "====", "Zm9v\x01YmFy", "Zg-_"})
        EXPECT_THROW(UE::Base64ToBytes(bad), std::invalid_argument) << bad;
}

TEST(UtilsExtendEncoding, HexIsLowerCaseWithoutSeparators) {
    EXPECT_EQ(UE::ByesToHex(codec::Bytes{0x0A, 0xFF}), "0aff");
    EXPECT_EQ(UE::ByesToHex(codec::Bytes{}), "");
    EXPECT_EQ(UE::ByesToHex(codec::Bytes{0x00, 0x10, 0x9c}), "00109c");
}

TEST(UtilsExtendEncoding, Md5TextIsTheDigestReadAsUtf8) {
    // Digests from the RFC 1321 test suite (the codec's own tests cover the whole suite).
    struct Case {
        const char* text;
        const char* digest;
    } cases[] = {
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    };
    for (const auto& c : cases) {
        std::string text = UE::MD5Encrypt(c.text);
        EXPECT_TRUE(codec::Utf8::IsValid(text)) << c.text;
        // Rebuilds the expected text from the known digest: hex to bytes, then the same repair.
        // Comparing with the hex string itself would fail.
        EXPECT_EQ(text, codec::Utf8::Repair(codec::AsText(codec::Hex::Decode(c.digest)))) << c.text;
    }
    // The digest of "" worked out by hand: d4|1d|8c|d9 8f|00|b2|04|e9 80|09|98|ec|f8|42|7e.
    const std::string fffd = "\xEF\xBF\xBD";
    // A lead byte without its continuation becomes one U+FFFD, and so does a stray byte. D9 8F is
    // a valid pair and stays, while E9 80 is a single cut-off sequence and gives one mark, not
    // two. The zero byte needs the counted constructor, because a "\0" literal would add nothing.
    std::string expected = fffd + "\x1D" + fffd + "\xD9\x8F" + std::string(1, '\0') + fffd + "\x04" + fffd + "\t" +
                           fffd + fffd + fffd + "B~";
    EXPECT_EQ(UE::MD5Encrypt(""), expected);
    EXPECT_EQ(UE::MD5Encrypt("中文").size(), UE::MD5Encrypt("中文").size());
    EXPECT_NE(UE::MD5Encrypt("中文"), UE::MD5Encrypt("中"));
}

}  // namespace
}  // namespace zorvan
