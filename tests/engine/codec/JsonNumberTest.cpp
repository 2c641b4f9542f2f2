// Checked numbers from outside JSON: every target type against its edges.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "engine/codec/JsonNumber.h"

using namespace zorvan::engine::codec;

namespace {

struct Case {
    const char* json;
    std::function<std::string(const Json::Value&)> read;  // the value as text, or throws
    const char* expected;  // text of the value, or the fragment of the error
    bool ok;
};

template <typename T>
std::function<std::string(const Json::Value&)> As() {
    return [](const Json::Value& v) {
        const T t = Json::NumberAs<T>(v, "field");
        if constexpr (std::is_floating_point_v<T>)
            return Json::Dump(Json::Value(t));
        else
            return std::to_string(t);
    };
}

}  // namespace

TEST(JsonNumberTest, ConvertsInRangeAndRefusesTheRest) {
    const Case cases[] = {
        {"127", As<int8_t>(), "127", true},
        {"-128", As<int8_t>(), "-128", true},
        {"128", As<int8_t>(), "outside [-128, 127]", false},
        {"-129", As<int8_t>(), "outside [-128, 127]", false},
        {"255", As<uint8_t>(), "255", true},
        {"256", As<uint8_t>(), "outside [0, 255]", false},
        {"-1", As<uint8_t>(), "outside [0, 255]", false},
        {"-1", As<uint64_t>(), "outside [0, 18446744073709551615]", false},
        {"32767", As<int16_t>(), "32767", true},
        {"65536", As<uint16_t>(), "outside", false},
        {"2147483647", As<int32_t>(), "2147483647", true},
        {"2147483648", As<int32_t>(), "outside [-2147483648, 2147483647]", false},
        {"4294967295", As<uint32_t>(), "4294967295", true},
        {"4294967296", As<uint32_t>(), "outside", false},
        {"9223372036854775807", As<int64_t>(), "9223372036854775807", true},
        {"-9223372036854775808", As<int64_t>(), "-9223372036854775808", true},
        {"9223372036854775808", As<int64_t>(), "outside", false},
        {"18446744073709551615", As<uint64_t>(), "18446744073709551615", true},
        // Whole numbers written as doubles are fine; fractions are not.
        {"3.0", As<int32_t>(), "3", true},
        {"1e3", As<uint16_t>(), "1000", true},
        {"2.5", As<int32_t>(), "a fraction", false},
        {"-0.5", As<uint32_t>(), "a fraction", false},
        {"9.3e18", As<int64_t>(), "outside", false},
        {"1.8446744073709552e19", As<uint64_t>(), "outside", false},
        {"-1e3", As<uint16_t>(), "outside", false},
        {"1e300", As<int32_t>(), "outside", false},
        // Floats: the double range fits, a float refuses what it cannot hold.
        {"0.1", As<double>(), "0.1", true},
        {"1e300", As<double>(), "1e+300", true},
        {"1e300", As<float>(), "outside the range of the target type", false},
        {"-1e39", As<float>(), "outside the range", false},
        {"3.4028234663852886e38", As<float>(), "3.4028234663852886e+38", true},
        {"42", As<float>(), "42.0", true},
        {"18446744073709551615", As<double>(), "1.8446744073709552e+19", true},
        // Not numbers at all.
        {"\"7\"", As<int32_t>(), "expected a number, got string", false},
        {"true", As<int32_t>(), "expected a number, got boolean", false},
        {"null", As<double>(), "expected a number, got null", false},
        {"[1]", As<float>(), "expected a number, got array", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const Json::Value v = Json::Parse(c.json);
        if (c.ok) {
            EXPECT_EQ(c.read(v), c.expected);
        } else {
            try {
                c.read(v);
                ADD_FAILURE() << "accepted";
            } catch (const std::invalid_argument& e) {
                EXPECT_NE(std::string(e.what()).find("field: "), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
            }
        }
    }
}
