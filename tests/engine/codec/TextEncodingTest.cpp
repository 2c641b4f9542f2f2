// Base64 and hex: the RFC 4648 vectors and every way a strict decoder must refuse text.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/codec/Base64.h"
#include "engine/codec/Hex.h"

namespace zorvan::engine::codec {
namespace {

TEST(Base64, Rfc4648VectorsRoundTrip) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    // Each pair is checked both ways. Inputs of 0 to 6 bytes meet each padding length (none, one,
    // two) at least twice.
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(Base64::Encode(AsBytes(plain)), encoded);
        EXPECT_EQ(ToString(Base64::Decode(encoded)), plain);
    }
}

TEST(Base64, UsesPlusAndSlashAndRoundTripsEveryByte) {
    // The 24 bits regroup as 111110 111111 111110 111111, that is 62, 63, 62, 63, the two last
    // places of the alphabet.
    EXPECT_EQ(Base64::Encode(Bytes{0xFB, 0xFF, 0xBF}), "+/+/");
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
    // A step of 37 leaves remainder 1 when divided by 3, so the lengths 0, 37, 74 and so on cycle
    // through unpadded, two-pad and one-pad endings.
    for (size_t n = 0; n <= all.size(); n += 37) {
        Bytes part(all.begin(), all.begin() + static_cast<long>(n));
        EXPECT_EQ(Base64::Decode(Base64::Encode(part)), part) << n;
    }
}

TEST(Base64, StrictDecodeRefusesMalformedText) {
    const char* bad[] = {
        "Zg",        // not a multiple of 4
        "Zg=",       // same
        "Zm9v\n",    // whitespace is not skipped
        "Zm 9",      // inner space
        "Zm9-",      // URL-safe alphabet is not ours
        "Z===",      // three pads
        "====",      // only pads
        "Zg==Zg==",  // pad in the middle
        "Zm=v",      // pad before a digit
        "Zm9\xC3",   // non-ASCII
    };
    for (const char* text : bad) {
        EXPECT_THROW((void)Base64::Decode(text), std::invalid_argument) << text;
    }
    // The loop above checks only the exception type; this checks the text too. Offsets count from
    // zero, so the '-' after "Zm9" is at 3.
    try {
        (void)Base64::Decode("Zm9-");
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid Base64 text: character at offset 3 is not in the alphabet");
    }
}

TEST(Hex, EncodesBothCasesAndDecodesEither) {
    const Bytes bytes{0x0A, 0xFF, 0x00, 0x9c};
    EXPECT_EQ(Hex::Encode(bytes), "0aff009c");
    EXPECT_EQ(Hex::Encode(bytes, Hex::Case::Upper), "0AFF009C");
    EXPECT_EQ(Hex::Decode("0aFF009C"), bytes);
    EXPECT_EQ(Hex::Encode({}), "");
    EXPECT_TRUE(Hex::Decode("").empty());
}

TEST(Hex, DecodeRefusesOddLengthAndNonDigits) {
    // "00 1" has an even length, so it passes the length check and is refused for the space at
    // offset 2. "abc" holds valid digits and fails on length alone.
    const std::pair<const char*, const char*> cases[] = {
        {"abc", "hex text has an odd length (3)"},
        {"0g", "hex text has a non-hex character at offset 1"},
        {"x0", "hex text has a non-hex character at offset 0"},
        {"00 1", "hex text has a non-hex character at offset 2"},
    };
    for (const auto& [text, message] : cases) {
        try {
            (void)Hex::Decode(text);
            // ADD_FAILURE records the miss and lets the remaining cases run, where FAIL would
            // leave the test.
            ADD_FAILURE() << text;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

}  // namespace
}  // namespace zorvan::engine::codec
