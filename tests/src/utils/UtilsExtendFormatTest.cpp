/*
 * Fixes the exact text that the number formatters produce, with the limits of their input. The
 * functions don't share one rounding rule: the abbreviations and NumStringDotLeft cut digits off,
 * DotLeft rounds halves away from zero, and Round takes halves to the even neighbour. Swapping one
 * for another therefore changes what is shown. The tables put their rows on the edges where a
 * unit, a sign or a digit count changes.
 */
#include "src/utils/UtilsExtendFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace zorvan {
namespace {

namespace UE = UtilsExtend;
// The magnitude of this value is one more than Max64, so it can't be negated in int64. Its rows
// catch a formatter that takes the absolute value that way.
constexpr int64_t Min64 = std::numeric_limits<int64_t>::min();
constexpr int64_t Max64 = std::numeric_limits<int64_t>::max();

TEST(UtilsExtendFormat, NumShowAbbreviatesWithLatinUnits) {
    struct Case {
        int64_t in;
        const char* out;
    } cases[] = {
        {0, "0"},           {999, "999"},         {-999, "-999"},     {1000, "1000"},
        {1001, "1.0K"},     {1500, "1.5K"},       {-2500, "-2.5K"},   {999999, "999.9K"},
        {1000000, "1000K"}, {1000001, "1.0M"},    {1234567, "1.2M"},  {1000000000, "1000M"},
        {1000000001, "1.0B"}, {2147483647, "2.1B"}, {Max64, "9223372036.8B"}, {Min64, "-9223372036.8B"},
    };
    // A unit starts above its limit, not at it: 1000 stays "1000" and 1000000 is "1000K". Digits
    // are cut, so 999999 gives "999.9K" and doesn't round up to 1000.0K.
    for (const auto& c : cases) EXPECT_EQ(UE::NumShow(c.in), c.out) << c.in;
}

TEST(UtilsExtendFormat, NumShowChineseAbbreviatesWithChineseUnits) {
    struct Case {
        int64_t in;
        const char* out;
    } cases[] = {
        {-5, "-5"},
        {9999, "9999"},
        {10000, "10000"},
        {10001, "1.0万"},
        {123456, "12.3万"},
        {-123456, "-12.3万"},
        {99999999, "9999.9万"},
        {100000000, "1亿"},
        {123456789012, "1234.5亿"},
        {1000000000000, "1万亿"},
        {99999999999999, "99.9万亿"},
        {100000000000000, "1百万亿"},
        {Min64, "-92233.7百万亿"},
    };
    // The first unit starts above 10000, but the larger ones start at their exact value: 100000000
    // is already "1亿". Digits are cut here too: 123456789012 / 10^8 is 1234.56…, shown as 1234.5.
    for (const auto& c : cases) EXPECT_EQ(UE::NumShowChinese(c.in), c.out) << c.in;
}

TEST(UtilsExtendFormat, NumStringDotLeftTruncatesAfterTheLastDot) {
    struct Case {
        const char* in;
        int left;
        const char* out;
    } cases[] = {
        {"3.14159", 2, "3.14"}, {"3.1", 3, "3.1"}, {"42", 1, "42"},
        {"1.2.34", 1, "1.2.3"}, {"5.67", 0, "5."}, {"5.67", -3, "5."}, {"", 2, ""},
    };
    // Works on the text alone: missing digits are not filled in, text without a dot is unchanged,
    // and a negative count acts as 0, which still keeps the dot.
    for (const auto& c : cases) EXPECT_EQ(UE::NumStringDotLeft(c.in, c.left), c.out) << c.in << " " << c.left;
}

TEST(UtilsExtendFormat, DotLeftRoundsFifteenDigitsHalfAwayFromZero) {
    struct Case {
        double in;
        int decimals;
        const char* out;
    } cases[] = {
        {0, 2, "0"},
        {-0.0, 3, "0"},
        {3.14159, 2, "3.14"},
        {2.675, 2, "2.68"},  // 2.67499999... in binary, 2.675 in 15 digits
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {0.125, 2, "0.13"},
        {9.995, 2, "10.00"},
        {0.96, 1, "1.0"},
        {0.06, 1, "0.1"},
        {0.04, 1, "0.0"},
        {-0.001, 2, "0.00"},
        {1234.5, 1, "1234.5"},
        {7, 3, "7.000"},
        {0.1, 20, "0.10000000000000000000"},
        {1e20, 1, "100000000000000000000.0"},
        {123456789.987654321, 4, "123456789.9877"},
        {std::nan(""), 2, "NaN"},
        {INFINITY, 2, "Infinity"},
        {-INFINITY, 2, "-Infinity"},
    };
    // Exact zero gives "0" without decimals, but a value that rounds to zero keeps them and loses
    // its minus: -0.001 gives "0.00". Digits past the fifteenth are written as zeros, as in the
    // row with 20 decimals.
    for (const auto& c : cases) EXPECT_EQ(UE::DotLeft(c.in, c.decimals), c.out) << c.in << " " << c.decimals;
    EXPECT_THROW(UE::DotLeft(1.5, -1), std::invalid_argument);
}

TEST(UtilsExtendFormat, NumSplitGroupsThousands) {
    struct Case {
        const char* in;
        const char* out;
    } texts[] = {
        {"", ""}, {"0", ""}, {"-0", ""}, {"7", "7"}, {"1234", "1,234"}, {" -1234567 ", "-1,234,567"},
        {"+12", "12"}, {"-2147483648", "-2,147,483,648"}, {"2147483647", "2,147,483,647"},
    };
    // The text form gives "" for zero, while the number form below gives "0".
    for (const auto& c : texts) EXPECT_EQ(UE::NumSplit(std::string(c.in)), c.out) << c.in;
    for (const char* bad : {"abc", "12a", "1 2", "--5", "+-5", "-", "+", " ", "1.5", "1,234"})
        EXPECT_THROW(UE::NumSplit(std::string(bad)), std::invalid_argument) << bad;
    // Text is held to the int32 range even though the number form takes all of int64. The error
    // type separates a number that is too big from text that isn't a number.
    for (const char* big : {"2147483648", "-2147483649", "99999999999999999999"})
        EXPECT_THROW(UE::NumSplit(std::string(big)), std::out_of_range) << big;

    struct Number {
        int64_t in;
        const char* out;
    } numbers[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {-1000, "-1,000"}, {123456, "123,456"},
        {Max64, "9,223,372,036,854,775,807"}, {Min64, "-9,223,372,036,854,775,808"},
    };
    for (const auto& c : numbers) EXPECT_EQ(UE::NumSplit(c.in), c.out) << c.in;
    EXPECT_EQ(UE::NumSplit(-42), "-42");
}

TEST(UtilsExtendFormat, NumNagtivePicksThePrefixBySign) {
    // The prefix goes in front of the number, which keeps its own minus, hence two signs. Zero
    // takes the first prefix.
    EXPECT_EQ(UE::NumNagtive(-5, "+", "-"), "--5");
    EXPECT_EQ(UE::NumNagtive(5, "+", "-"), "+5");
    EXPECT_EQ(UE::NumNagtive(0, "+", "-"), "+0");
    EXPECT_EQ(UE::NumNagtive(Min64, "", "减"), "减-9223372036854775808");
}

TEST(UtilsExtendFormat, RoundGoesToEvenAtTheHalves) {
    struct Case {
        double in;
        int digits;
        double out;
    } cases[] = {
        {2.5, -1, 2},     {3.5, -1, 4},      {-2.5, -1, -2},   {2.4, -1, 2},   {2.6, -1, 3},
        {-0.5, -1, -0.0}, {0.125, 2, 0.12},  {0.375, 2, 0.38}, {1.5f, 0, 2},   {2.5, 0, 2},
        {1.005, 2, 1},    {123.456, 1, 123.5}, {1e17 + 0.0, 2, 1e17},
    };
    // 0.125 to two digits is 12.5 hundredths and goes to 12, while 0.375 is 37.5 and goes to 38. A
    // digit count of -1 rounds to a whole number, just as 0 does.
    for (const auto& c : cases) EXPECT_EQ(UE::Round(c.in, c.digits), c.out) << c.in << " " << c.digits;
    EXPECT_TRUE(std::isnan(UE::Round(std::nan(""), 2)));
    EXPECT_EQ(UE::Round(INFINITY, -1), INFINITY);
    EXPECT_THROW(UE::Round(1.0, 16), std::out_of_range);
    EXPECT_THROW(UE::Round(1.0, -2), std::out_of_range);
}

}  // namespace
}  // namespace zorvan
