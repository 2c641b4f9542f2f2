// JSON: member order, the reader's messages, the nesting limit, and writing odd strings.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/codec/Json.h"

namespace zorvan::engine::codec {
namespace {

TEST(Json, KeepsMemberOrderAndWideIntegers) {
    const std::string text = R"({"Version":7,"Items":{"b":{"Name":"b","CRC":4294967295,"Size":5000000000}},"A":null})";
    const auto value = Json::Parse(text);
    EXPECT_EQ(Json::Dump(value), text);
    EXPECT_EQ(value["Items"]["b"]["CRC"].get<uint32_t>(), 4294967295u);
    EXPECT_EQ(value["Items"]["b"]["Size"].get<int64_t>(), 5000000000);
    Json::Value written;
    written["z"] = 1;
    written["a"] = "正在";
    EXPECT_EQ(Json::Dump(written), R"({"z":1,"a":"正在"})");
    EXPECT_EQ(Json::Dump(written, 1), "{\n \"z\": 1,\n \"a\": \"正在\"\n}");
}

TEST(Json, ParseFailuresCarryTheReadersMessage) {
    for (const char* bad : {"", "{", "{\"a\":}", "[1,2", "nul", "{\"a\":1} trailing"}) {
        try {
            (void)Json::Parse(bad);
            ADD_FAILURE() << bad;
        } catch (const std::invalid_argument& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with("[json.exception.parse_error.101] parse error at line 1"))
                << e.what();
        }
    }
}

TEST(Json, NestingLimit) {
    auto nested = [](int depth) { return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']'); };
    EXPECT_NO_THROW((void)Json::Parse(nested(Json::MaxDepth)));
    EXPECT_THROW((void)Json::Parse(nested(Json::MaxDepth + 1)), std::invalid_argument);
    try {
        (void)Json::Parse(nested(10000));
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "JSON nesting exceeds the limit of 256 levels");
    }
}

TEST(Json, DumpReplacesInvalidUtf8InsteadOfThrowing) {
    Json::Value value = std::string("ok\xFF");
    EXPECT_EQ(Json::Dump(value), "\"ok\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace zorvan::engine::codec
