#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/codec/Json.h"

using namespace zorvan::engine::codec;

namespace {

// "" when text reads as T, else the error; the value read is stored in out.
template <typename T>
std::string Read(const std::string& text, T* out = nullptr) {
    try {
        T v = Json::Parse(text).get<T>();
        if (out) *out = v;
        return "";
    } catch (const std::out_of_range& e) {
        return e.what();
    }
}

struct Case {
    const char* text;
    bool i8, u8, i16, u16, i32, u32, i64, u64, f32;
};

}  // namespace

TEST(JsonNumberTest, NumbersThatDoNotFitTheTypeAreRefused) {
    // Whether each text reads into int8 uint8 int16 uint16 int32 uint32 int64 uint64 float.
    const Case cases[] = {
        {"0", 1, 1, 1, 1, 1, 1, 1, 1, 1},
        {"-0.0", 1, 1, 1, 1, 1, 1, 1, 1, 1},
        {"127", 1, 1, 1, 1, 1, 1, 1, 1, 1},
        {"128", 0, 1, 1, 1, 1, 1, 1, 1, 1},
        {"-128", 1, 0, 1, 0, 1, 0, 1, 0, 1},
        {"-129", 0, 0, 1, 0, 1, 0, 1, 0, 1},
        {"255", 0, 1, 1, 1, 1, 1, 1, 1, 1},
        {"256", 0, 0, 1, 1, 1, 1, 1, 1, 1},
        {"-1", 1, 0, 1, 0, 1, 0, 1, 0, 1},
        {"65535", 0, 0, 0, 1, 1, 1, 1, 1, 1},
        {"2147483647", 0, 0, 0, 0, 1, 1, 1, 1, 1},
        {"2147483648", 0, 0, 0, 0, 0, 1, 1, 1, 1},
        {"-2147483648", 0, 0, 0, 0, 1, 0, 1, 0, 1},
        {"4294967296", 0, 0, 0, 0, 0, 0, 1, 1, 1},
        {"9223372036854775807", 0, 0, 0, 0, 0, 0, 1, 1, 1},
        {"9223372036854775808", 0, 0, 0, 0, 0, 0, 0, 1, 1},
        {"-9223372036854775808", 0, 0, 0, 0, 0, 0, 1, 0, 1},
        {"18446744073709551615", 0, 0, 0, 0, 0, 0, 0, 1, 1},
        {"1.5", 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {"-0.25", 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {"3.0", 1, 1, 1, 1, 1, 1, 1, 1, 1},
        {"2147483648.0", 0, 0, 0, 0, 0, 1, 1, 1, 1},
        {"9.2233720368547758e18", 0, 0, 0, 0, 0, 0, 0, 1, 1},  // 2^63: one past int64
        {"1.8446744073709552e19", 0, 0, 0, 0, 0, 0, 0, 0, 1},  // 2^64: one past uint64
        {"5.55556e36", 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {"3.4028235e38", 0, 0, 0, 0, 0, 0, 0, 0, 1},
        {"3.4028236e38", 0, 0, 0, 0, 0, 0, 0, 0, 0},  // rounds past the largest float
        {"3.5e38", 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"-1e300", 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"1e-300", 0, 0, 0, 0, 0, 0, 0, 0, 1},  // underflows to 0 in a float: in range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Read<int8_t>(c.text).empty(), c.i8);
        EXPECT_EQ(Read<uint8_t>(c.text).empty(), c.u8);
        EXPECT_EQ(Read<int16_t>(c.text).empty(), c.i16);
        EXPECT_EQ(Read<uint16_t>(c.text).empty(), c.u16);
        EXPECT_EQ(Read<int32_t>(c.text).empty(), c.i32);
        EXPECT_EQ(Read<uint32_t>(c.text).empty(), c.u32);
        EXPECT_EQ(Read<int64_t>(c.text).empty(), c.i64);
        EXPECT_EQ(Read<uint64_t>(c.text).empty(), c.u64);
        EXPECT_EQ(Read<float>(c.text).empty(), c.f32);
        EXPECT_TRUE(Read<double>(c.text).empty());
    }
}

TEST(JsonNumberTest, ValuesThatFitReadExactlyAndErrorsSayWhy) {
    int64_t i = 0;
    EXPECT_EQ(Read<int64_t>("-9223372036854775808", &i), "");
    EXPECT_EQ(i, std::numeric_limits<int64_t>::min());
    uint64_t u = 0;
    EXPECT_EQ(Read<uint64_t>("18446744073709551615", &u), "");
    EXPECT_EQ(u, std::numeric_limits<uint64_t>::max());
    int32_t n = 0;
    EXPECT_EQ(Read<int32_t>("-7.0", &n), "");
    EXPECT_EQ(n, -7);
    EXPECT_EQ(Read<int32_t>("5.55556e36"), "JSON number 5.55556e+36 is out of range for int32");
    EXPECT_EQ(Read<uint16_t>("-1"), "JSON number -1 is out of range for uint16");
    EXPECT_EQ(Read<int8_t>("1.5"), "JSON number 1.5 has a fraction for int8");
}

TEST(JsonNumberTest, NestedConversionsAreCheckedToo) {
    EXPECT_THROW(Json::Parse("[1, 2, 1e36]").get<std::vector<int>>(), std::out_of_range);
    EXPECT_EQ(Json::Parse("[1, 2, 3]").get<std::vector<int>>(), (std::vector<int>{1, 2, 3}));
    // Booleans and texts keep the library's own behaviour.
    EXPECT_EQ(Json::Parse("true").get<int>(), 1);
    EXPECT_THROW(Json::Parse("\"5\"").get<int>(), std::exception);
    // Writing is unchanged.
    EXPECT_EQ(Json::Dump(Json::Value(std::vector<int>{1, -2})), "[1,-2]");
}
