/*
 * Checks the reading of numbers as Chinese numerals, from whole numbers and decimals to input that
 * must be refused. Convert takes a double and covers sign, integer part and decimals, while
 * ConvertInteger and ConvertDecimal take digit strings. The UtilsExtend functions are checked as
 * further ways in for single digits and for other number types.
 */
#include "src/utils/NumberToChinese.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "src/utils/UtilsExtendNumerals.h"

namespace zorvan {
namespace {

// Digits are read in groups of four, and the table fixes where a zero is spoken. 310003000 splits
// into 3, 1000 and 3000: the zeros only end their groups, so none is read. 300003000 splits into
// 3, 0000 and 3000, and the empty middle group is read as one zero. A ten at the very start drops
// its leading one, as in 10 and 110000, but 110 keeps it.
TEST(NumberToChinese, IntegersReadTheStandardWay) {
    struct Case {
        double in;
        const char* out;
    } cases[] = {
        {0, "零"},
        {7, "七"},
        {10, "十"},
        {11, "十一"},
        {20, "二十"},
        {100, "一百"},
        {101, "一百零一"},
        {110, "一百一十"},
        {1001, "一千零一"},
        {1010, "一千零一十"},
        {1100, "一千一百"},
        {10000, "一万"},
        {10001, "一万零一"},
        {10100, "一万零一百"},
        {12345, "一万二千三百四十五"},
        {100000, "十万"},
        {110000, "十一万"},
        {1000000, "一百万"},
        {1010000, "一百零一万"},
        {100000000, "一亿"},
        {100000001, "一亿零一"},
        {100010000, "一亿零一万"},
        // Zeros that end a group are not spoken; a whole group of zeros is, once.
        {10001000, "一千万一千"},
        {40004000, "四千万四千"},
        {310003000, "三亿一千万三千"},
        {300003000, "三亿零三千"},
        {100001000, "一亿零一千"},
        {102000000, "一亿零二百万"},
        {100010001000, "一千亿一千万一千"},
        {100000000001, "一千亿零一"},
        {200000010, "二亿零一十"},
        {1000000000, "十亿"},
        {100000000000, "一千亿"},
        {999999999999, "九千九百九十九亿九千九百九十九万九千九百九十九"},
        {-5, "负五"},
        {-100000, "负十万"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberToChinese::Convert(c.in), c.out) << c.in;
}

TEST(NumberToChinese, DecimalsNameEveryDigit) {
    struct Case {
        double in;
        const char* out;
    } cases[] = {
        {0.5, "零点五"}, {3.05, "三点零五"}, {-0.25, "负零点二五"}, {10.01, "十点零一"}, {12345.678, "一万二千三百四十五点六七八"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberToChinese::Convert(c.in), c.out) << c.in;
    // ConvertDecimal takes the digits behind the point and names them one by one without place
    // values. An empty string still reads as zero.
    EXPECT_EQ(NumberToChinese::ConvertDecimal(""), "零");
    EXPECT_EQ(NumberToChinese::ConvertDecimal("0"), "零");
    EXPECT_EQ(NumberToChinese::ConvertDecimal("905"), "九零五");
}

// Integers are readable up to twelve digits, so 999999999999 passes above and 1e12 throws. Very
// small fractions, NaN and both infinities throw as well.
TEST(NumberToChinese, RejectsWhatItCannotRead) {
    for (double bad : {1e12, -1e13, 1e16, 1e-5, std::nan(""), double(INFINITY), -double(INFINITY)})
        EXPECT_THROW(NumberToChinese::Convert(bad), std::out_of_range) << bad;
    // Leading zeros are dropped, and a text with nothing left after that reads as zero.
    EXPECT_EQ(NumberToChinese::ConvertInteger("007"), "七");
    EXPECT_EQ(NumberToChinese::ConvertInteger(""), "零");
    EXPECT_EQ(NumberToChinese::ConvertInteger("000"), "零");
    // ConvertInteger accepts digits only, so a sign, a space or an exponent throws. The long entry
    // has thirteen digits, one more than can be read.
    for (const char* bad : {"12a", "-1", " 1", "1234567890123", "1e5"})
        EXPECT_THROW(NumberToChinese::ConvertInteger(bad), std::out_of_range) << bad;
    EXPECT_THROW(NumberToChinese::ConvertDecimal("5x"), std::out_of_range);
}

TEST(NumberToChinese, SingleAndMultiNumberForms) {
    const char* singles[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(UtilsExtend::SingleNumberToChinese(i), singles[i]);
    EXPECT_THROW(UtilsExtend::SingleNumberToChinese(11), std::out_of_range);
    EXPECT_THROW(UtilsExtend::SingleNumberToChinese(-1), std::out_of_range);
    EXPECT_EQ(UtilsExtend::MultiNumberToChinese(12345), "一万二千三百四十五");
    // The argument's own type is kept open: int, short and float all go through the same function.
    EXPECT_EQ(UtilsExtend::MultiNumberToChinese(short{-20}), "负二十");
    EXPECT_EQ(UtilsExtend::MultiNumberToChinese(0.5f), "零点五");
    // A float widens to its exact double value first.
    EXPECT_EQ(UtilsExtend::MultiNumberToChinese(0.1f), "零点一零零零零零零零一四九零一一六一二");
}

}  // namespace
}  // namespace zorvan
