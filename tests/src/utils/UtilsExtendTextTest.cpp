/*
 * Pins the text helpers with tables of input and expected output: display width, line splitting,
 * digit extraction, rich-text tags and the conversion between colours and hex. Text is handled as
 * UTF-8 code points rather than bytes, so the cases mix ASCII, ideographs and broken sequences.
 * The helpers are called as plain functions and no case depends on another.
 */
#include "src/utils/UtilsExtendText.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "src/utils/UtilsExtendRichText.h"

namespace zorvan {
namespace {

namespace UE = UtilsExtend;

// An ideograph from U+4E00 to U+9FFF weighs 3, an ASCII digit 2 and anything else 1, so "a1中" is 1
// + 2 + 3 = 6.
TEST(UtilsExtendText, CharsetLengthCountWeighsDigitsAndIdeographs) {
    struct Case {
        const char* text;
        int width;
    } cases[] = {
        {"", 0}, {"a1中", 6}, {"第3关", 8}, {"abc", 3}, {"2024", 8}, {"〇", 1},  // U+3007 lies outside the block
        {"\xE4\xB8\x80\xE9\xBF\xBF", 6},                                          // U+4E00 and U+9FFF
        {"😀", 1}, {"\xFF", 1}, {"a\xE4\xB8", 2},                                 // invalid bytes count once each part
    };
    for (const auto& c : cases) EXPECT_EQ(UE::CharsetLengthCount(c.text), c.width) << c.text;
    EXPECT_TRUE(UE::IsChineseCharacter(U'中'));
    EXPECT_FALSE(UE::IsChineseCharacter(U'a'));
    EXPECT_FALSE(UE::IsChineseCharacter(0xA000));
}

// The first line holds gap characters and later ones gap + 1: with gap 2, "abcdefg" becomes 2, 3
// and the remaining 2. A negative gap returns the text unchanged.
TEST(UtilsExtendText, SplitByGapPutsGapCharactersOnTheFirstLine) {
    struct Case {
        const char* text;
        int gap;
        const char* out;
    } cases[] = {
        {"abcdefg", 2, "ab\ncde\nfg"},
        {"abc", 1, "a\nbc"},
        {"abcdef", 3, "abc\ndef"},
        {"abc", 5, "abc"},
        {"", 3, ""},
        {"中文字符测试", 2, "中文\n字符测\n试"},
        {"abc", 0, "\na\nb\nc"},  // no character fits a line, so each starts a new one
        {"abc", -4, "abc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UE::StringSplitByGap(c.text, c.gap), c.out) << c.text << " " << c.gap;
        EXPECT_EQ(UE::GapLine(c.text, c.gap), c.out) << c.text << " " << c.gap;
    }
    // The literal is in two pieces because the hex escape would otherwise take the b as another
    // digit.
    EXPECT_EQ(UE::StringSplitByGap("a\xFF" "b", 5), "a\xEF\xBF\xBD" "b");  // repaired, not split inside a byte
}

TEST(UtilsExtendText, DigitHelpers) {
    EXPECT_EQ(UE::StringNeedSizeGapStringBy(3), "   ");
    EXPECT_EQ(UE::StringNeedSizeGapStringBy(0), "");
    EXPECT_EQ(UE::StringNeedSizeGapStringBy(-2), "");
    EXPECT_EQ(UE::replaceAllDigt("a1b22c"), "abc");
    EXPECT_EQ(UE::replaceAllDigt("第3关"), "第关");
    // Digits are joined across the letters between them, so 12 and 3 read as 123. No digits give
    // 0, and a value beyond int throws.
    EXPECT_EQ(UE::FindDigit("lv12x3"), 123);
    EXPECT_EQ(UE::FindDigit("a007"), 7);
    EXPECT_EQ(UE::FindDigit("none"), 0);
    EXPECT_EQ(UE::FindDigit("-5"), 5);  // a sign is not a digit
    EXPECT_EQ(UE::FindDigit("x2147483647"), 2147483647);
    EXPECT_THROW(UE::FindDigit("id 99999999999"), std::out_of_range);
}

TEST(UtilsExtendRichText, TagsWrapTheText) {
    EXPECT_EQ(UE::ColorText("hi", "#ff0000"), "<color=#ff0000>hi</color>");
    EXPECT_EQ(UE::FontSize("大", 20), "<size=20>大</size>");
}

TEST(UtilsExtendRichText, ColorToHexRoundsHalvesToEvenAndClamps) {
    // Channels are scaled by 255 and ties go to the even byte: 2.5 and 1.5 both give 02. Values
    // outside 0 to 1 are clamped, and NaN becomes 00.
    struct Case {
        engine::Color color;
        const char* hex;
    } cases[] = {
        {engine::Color::White(), "FFFFFFFF"},
        {{1, 0, 0, 1}, "FF0000FF"},
        {{0.5f, 0.5f, 0.5f, 0}, "80808000"},  // 127.5 goes to 128
        {{2.5f / 255, 1.5f / 255, 0.2f, 0.6f}, "02023399"},
        {{2.f, -1.f, std::nanf(""), 1}, "FF0000FF"},
    };
    for (const auto& c : cases) EXPECT_EQ(UE::ColorToHex(c.color), c.hex);
}

TEST(UtilsExtendRichText, HexToColorReadsSixOrEightDigits) {
    EXPECT_EQ(UE::HexToColor("FF0000"), (engine::Color{1, 0, 0, 1}));
    EXPECT_EQ(UE::HexToColor("00ff0080"), (engine::Color{0, 1, 0, 128 / 255.f}));
    // Digits after the eighth are ignored, so alpha here is 00 and not the trailing FF.
    EXPECT_EQ(UE::HexToColor("FF000000FF"), (engine::Color{1, 0, 0, 0}));
    // The round trip needs upper-case input, since ColorToHex writes upper case.
    for (const char* hex : {"12AB34CD", "00000000", "FFFFFFFF", "7F80817E"}) EXPECT_EQ(UE::ColorToHex(UE::HexToColor(hex)), hex);
    for (const char* bad : {"", "FF000", "FF00000", "GG0000", "#FF0000", "FF 000FF"})
        EXPECT_THROW(UE::HexToColor(bad), std::invalid_argument) << bad;
}

}  // namespace
}  // namespace zorvan
