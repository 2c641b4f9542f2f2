/*
 * Checks the conversions between int and four bytes in both byte orders, and between int and the
 * bits of a float. Writers and readers are first tested against fixed bytes and then against each
 * other, so a mistake made in the same way on both sides still shows up.
 */
#include "src/utils/UtilsExtendBytes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <stdexcept>

namespace zorvan {
namespace {

namespace UE = UtilsExtend;
using engine::codec::Bytes;

TEST(UtilsExtendBytes, ByteOrdersMatchTheirWorkedExamples) {
    EXPECT_EQ(UE::IntToBytes(1), (Bytes{0, 0, 0, 1}));
    EXPECT_EQ(UE::IntToBytesLittEnd(1), (Bytes{0, 0, 0, 1}));  // big-endian despite the name
    EXPECT_EQ(UE::IntoBytesLittleEnd(1), (Bytes{1, 0, 0, 0}));
    EXPECT_EQ(UE::IntoBytesLittleEnd(0x12345678), (Bytes{0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(UE::BytesToIntLittEnd(Bytes{0, 0, 1, 0}), 256);
    // The first byte is the highest one, so 0x80 there sets just the sign bit.
    EXPECT_EQ(UE::BytesToInt(Bytes{0x80, 0, 0, 0}), INT_MIN);
    EXPECT_EQ(UE::BytesToIntLittleEnd(Bytes{0xFF, 0xFF, 0xFF, 0x7F}), INT_MAX);
}

// The two big-endian readers answer 0 for a length other than four. The little-endian reader
// ignores extra bytes and throws when there are fewer than four.
TEST(UtilsExtendBytes, ReadersHandleOtherLengths) {
    EXPECT_EQ(UE::BytesToInt(Bytes{1, 2, 3}), 0);
    EXPECT_EQ(UE::BytesToInt(Bytes{0, 0, 0, 1, 9}), 0);
    EXPECT_EQ(UE::BytesToIntLittEnd(Bytes{}), 0);
    EXPECT_EQ(UE::BytesToIntLittleEnd(Bytes{1, 0, 0, 0, 9}), 1);  // reads the first four
    EXPECT_THROW(UE::BytesToIntLittleEnd(Bytes{1, 2, 3}), std::out_of_range);
    EXPECT_THROW(UE::BytesToIntLittleEnd(Bytes{}), std::out_of_range);
}

TEST(UtilsExtendBytes, EveryOrderRoundTrips) {
    for (int v : {0, 1, -1, 256, INT_MIN, INT_MAX, 0x12345678, -123456789}) {
        EXPECT_EQ(UE::BytesToIntLittleEnd(UE::IntoBytesLittleEnd(v)), v);
        EXPECT_EQ(UE::BytesToIntLittEnd(UE::IntToBytesLittEnd(v)), v);
        EXPECT_EQ(UE::BytesToInt(UE::IntToBytes(v)), v);
        // The comparison is made on ints because -1 and INT_MAX are NaN patterns, and a NaN never
        // equals itself.
        EXPECT_EQ(UE::SingleToInt32Bits(UE::Int32BitsToSingle(v)), v);  // NaN payloads included
    }
    EXPECT_EQ(UE::SingleToInt32Bits(1.f), 0x3F800000);
    EXPECT_EQ(UE::SingleToInt32Bits(-0.f), INT_MIN);
    EXPECT_EQ(UE::Int32BitsToSingle(0x40490FDB), 3.14159274f);
    EXPECT_TRUE(std::isinf(UE::Int32BitsToSingle(0x7F800000)));
}

}  // namespace
}  // namespace zorvan
