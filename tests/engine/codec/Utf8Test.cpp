// UTF-8 decoding replaces each maximal invalid subpart with one U+FFFD.
#include <gtest/gtest.h>

#include <string>

#include "engine/codec/Utf8.h"

namespace zorvan::engine::codec {
namespace {

// Serves both as the expected output for bad input and, below, as the sign that a case is invalid.
constexpr char32_t R = Utf8::Replacement;

TEST(Utf8, DecodesValidAndInvalidSequences) {
    // Bytes that begin a valid sequence collapse into one R: F0 9F 98 at the end gives one. In E0
    // 80 AF the 80 may not follow E0, so each byte gets its own R. Literals are split, as in
    // "\xC2" "b", because a hex escape would otherwise swallow the following letter as another
    // digit.
    const struct {
        const char* name;
        std::string bytes;
        std::u32string codePoints;
    } cases[] = {
        {"ascii", "a", U"a"},
        {"two bytes", "\xC3\xA9", U"\u00E9"},
        {"three bytes", "\xE6\xAD\xA3", U"\u6B63"},
        {"four bytes", "\xF0\x9F\x98\x80", U"\U0001F600"},
        {"embedded NUL", std::string("a\0b", 3), std::u32string(U"a\0b", 3)},
        {"lone continuation", "\x80", {R}},
        {"overlong two bytes", "\xC0\xAF", {R, R}},
        {"overlong three bytes", "\xE0\x80\xAF", {R, R, R}},
        {"surrogate", "\xED\xA0\x80", {R, R, R}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"invalid lead", "\xF5\xFF", {R, R}},
        {"truncated then ascii", "\xE6\xAD" "x", {R, U'x'}},
        {"truncated at end", "\xF0\x9F\x98", {R}},
        {"Unicode's mixed example", "a\xF1\x80\x80\xE1\x80\xC2" "b\x80" "c\x80\xBF" "d",
         {U'a', R, R, R, U'b', R, U'c', R, R, U'd'}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8::Decode(c.bytes), c.codePoints) << c.name;
        EXPECT_EQ(Utf8::CodePointCount(c.bytes), c.codePoints.size()) << c.name;
        // Validity is derived from the expected output. This holds while no case has a genuine
        // U+FFFD in its input; such a case would be valid text and still contain R.
        const bool valid = c.codePoints.find(R) == std::u32string::npos;
        EXPECT_EQ(Utf8::IsValid(c.bytes), valid) << c.name;
        // Repair gives valid text that decodes the same, and leaves valid text alone.
        const std::string repaired = Utf8::Repair(c.bytes);
        EXPECT_TRUE(Utf8::IsValid(repaired)) << c.name;
        EXPECT_EQ(Utf8::Decode(repaired), c.codePoints) << c.name;
        if (valid) {
            EXPECT_EQ(repaired, c.bytes) << c.name;
        }
    }
}

TEST(Utf8, EncodesBoundariesAndReplacesNonScalarValues) {
    // The values sit on both sides of each change in encoded length, and on both sides of the
    // surrogate range D800 to DFFF, which is left out because it cannot round-trip.
    const std::u32string boundaries = {0x0, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xE000, 0xFFFF, 0x10000, 0x10FFFF};
    const std::string encoded = Utf8::Encode(boundaries);
    EXPECT_TRUE(Utf8::IsValid(encoded));
    EXPECT_EQ(Utf8::Decode(encoded), boundaries);
    // One term per code point in order, 26 bytes in total.
    EXPECT_EQ(encoded.size(), 1u + 1 + 2 + 2 + 3 + 3 + 3 + 3 + 4 + 4);
    EXPECT_EQ(Utf8::Encode(U"\u6B63"), "\xE6\xAD\xA3");
    // Two surrogates and a value past U+10FFFF each become EF BF BD, so three inputs give nine
    // bytes.
    EXPECT_EQ(Utf8::Encode(std::u32string{0xD800, 0xDFFF, 0x110000}), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Utf8, ByteOrderMarkIsHonouredOnReadAndOptionalOnWrite) {
    const std::string text = "正在检查更新";
    EXPECT_EQ(Utf8::FromBytes(Utf8::ToBytes(text, true)), text);
    EXPECT_EQ(Utf8::FromBytes(Utf8::ToBytes(text, false)), text);
    // The mark is the three bytes EF BB BF; the six characters take 18 bytes, or 21 with it.
    EXPECT_EQ(Utf8::ToBytes(text, true).size(), text.size() + 3);
    EXPECT_TRUE(Utf8::HasBom("\xEF\xBB\xBFx"));
    EXPECT_FALSE(Utf8::HasBom("\xEF\xBB"));
    // Only one mark is dropped; a second one is content (U+FEFF).
    EXPECT_EQ(Utf8::StripBom("\xEF\xBB\xBF\xEF\xBB\xBFx"), "\xEF\xBB\xBFx");
    // FromBytes both drops the mark and repairs the rest: FF becomes U+FFFD and "ok" survives.
    EXPECT_EQ(Utf8::FromBytes(AsBytes("\xEF\xBB\xBF\xFFok")), "\xEF\xBF\xBDok");
    EXPECT_EQ(Utf8::FromBytes({}), "");
}

}  // namespace
}  // namespace zorvan::engine::codec
