// Number fields of outside JSON: refusals name the field and say why.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/codec/JsonField.h"

using namespace zorvan::engine::codec;

TEST(JsonFieldTest, NumbersOrNamedRefusals) {
    EXPECT_EQ(Json::NumberField<int>(Json::Parse("7"), "level"), 7);
    EXPECT_FLOAT_EQ(Json::NumberField<float>(Json::Parse("0.25"), "time"), 0.25f);
    EXPECT_EQ(Json::NumberField<uint8_t>(Json::Parse("2.0"), "count"), 2);
    const std::pair<const char*, const char*> refused[] = {
        {"true", "level: expected a number, got boolean"},
        {"\"7\"", "level: expected a number, got string"},
        {"null", "level: expected a number, got null"},
        {"[1]", "level: expected a number, got array"},
        {"1e10", "level: JSON number 1e+10 is out of range for int32"},
        {"1.5", "level: JSON number 1.5 has a fraction"},
    };
    for (const auto& [json, message] : refused) {
        SCOPED_TRACE(json);
        try {
            Json::NumberField<int32_t>(Json::Parse(json), "level");
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()).rfind(message, 0), 0u) << e.what();
        }
    }
    EXPECT_THROW(Json::NumberField<uint32_t>(Json::Parse("-1"), "level"), std::invalid_argument);
    EXPECT_THROW(Json::NumberField<float>(Json::Parse("1e39"), "level"), std::invalid_argument);
}
