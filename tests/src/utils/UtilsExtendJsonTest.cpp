/*
 * Covers the JSON helpers in both directions: values to text, lists to comma-joined text, and text
 * back to typed values. Decoding doesn't throw at the caller in these cases; a failure gives the
 * type's default and one error in the log. A caller therefore can't tell a failed decode from a
 * real default by the result alone. Reward, with its two conversion functions, stands for any
 * record type.
 */
#include "src/utils/UtilsExtendJson.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Log.h"

namespace zorvan {

struct Reward {
    int id = 0;
    std::string name;
    double rate = 0;
    bool operator==(const Reward&) const = default;
};

void to_json(engine::codec::Json::Value& j, const Reward& r) {
    j = engine::codec::Json::Value{{"id", r.id}, {"name", r.name}, {"rate", r.rate}};
}
// Extra keys are ignored, but a missing one makes at() throw. Such a failure must surface as a
// whole default Reward, not one filled halfway.
void from_json(const engine::codec::Json::Value& j, Reward& r) {
    j.at("id").get_to(r.id);
    j.at("name").get_to(r.name);
    j.at("rate").get_to(r.rate);
}

namespace {

namespace UE = UtilsExtend;

TEST(UtilsExtendJson, EncodeKeepsTextAndWritesTheRest) {
    EXPECT_EQ(UE::EncodeObject(std::string("already {text}")), "already {text}");
    EXPECT_EQ(UE::EncodeObject("literal"), "literal");
    EXPECT_EQ(UE::EncodeObject(5), "5");
    // A whole double keeps its ".0", so the text still shows that the value is not an integer.
    EXPECT_EQ(UE::EncodeObject(1.0), "1.0");
    EXPECT_EQ(UE::EncodeObject(std::vector<int>{1, 2}), "[1,2]");
    EXPECT_EQ(UE::EncodeObject(Reward{7, "金币", 0.5}), R"({"id":7,"name":"金币","rate":0.5})");
    // std::map holds its keys sorted, so "a" comes first although "b" was listed first.
    EXPECT_EQ(UE::EncodeObject(std::map<std::string, int>{{"b", 1}, {"a", 2}}), R"({"a":2,"b":1})");
}

TEST(UtilsExtendJson, ToJsonGivesEmptyTextForNothing) {
    EXPECT_EQ(UE::ToJson(nullptr), "");
    EXPECT_EQ(UE::ToJson(std::optional<Reward>{}), "");
    EXPECT_EQ(UE::ToJson(std::shared_ptr<Reward>{}), "");
    // The casts give typed null pointers, which choose other overloads or template types than a
    // bare nullptr does.
    EXPECT_EQ(UE::ToJson(static_cast<const Reward*>(nullptr)), "");
    EXPECT_EQ(UE::ToJson(static_cast<const char*>(nullptr)), "");
    Reward r{1, "x", 2};
    EXPECT_EQ(UE::ToJson(&r), R"({"id":1,"name":"x","rate":2.0})");
    EXPECT_EQ(UE::ToJson(std::make_shared<Reward>(r)), UE::ToJson(r));
    EXPECT_EQ(UE::ToJson(std::optional<int>{3}), "3");
}

TEST(UtilsExtendJson, FormatJoinsAndTrimsCommas) {
    EXPECT_EQ(UE::Format(std::vector<std::string>{"a", "b"}, "ignored"), "a,b");
    EXPECT_EQ(UE::Format(std::vector<std::string>{}), "");
    // Commas are trimmed from the ends of the joined text, not from the items: the join is
    // ",a,,b," and the result "a,,b". The empty item in the middle keeps its place.
    EXPECT_EQ(UE::Format(std::vector<std::string>{",a", "", "b,"}), "a,,b");
    EXPECT_EQ(UE::Format(std::vector<std::string>{",", ","}), "");
    EXPECT_EQ(UE::Format(std::list<int>{1, 2, 3}), "1,2,3");
    // Items are encoded before joining, so a record appears as its JSON object, with no brackets
    // around the list.
    EXPECT_EQ(UE::Format(std::vector<Reward>{{1, "a", 0}}), R"({"id":1,"name":"a","rate":0.0})");
}

TEST(UtilsExtendJson, DecodeReadsValuesAndRecords) {
    EXPECT_EQ(UE::DecodeJson<Reward>(R"({"rate":1.5,"id":3,"name":"宝石","extra":[1]})"), (Reward{3, "宝石", 1.5}));
    EXPECT_EQ(UE::DecodeJson<std::vector<int>>("[1, 2, 3]"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(UE::DecodeJson<std::string>(R"("\u4e2d")"), "中");
}

TEST(UtilsExtendJson, MalformedTextIsLoggedAndGivesTheDefault) {
    // Besides cut-off text, these include well-formed JSON with a wrong type or a missing key, and
    // 300 open brackets to test deep nesting.
    const std::string bad[] = {"{\"id\":", "", "[1,2", "{\"id\":\"seven\",\"name\":\"x\",\"rate\":1}",
                               "{\"name\":\"x\"}", "nul", std::string(300, '[')};
    for (const std::string& json : bad) {
        engine::LogCapture log;
        EXPECT_EQ(UE::DecodeJson<Reward>(json), Reward{}) << json;
        auto errors = log.Texts(engine::LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u) << json;
        // The log entry ends with the full input on a new line, so the text that failed can be
        // read from the log.
        EXPECT_TRUE(errors[0].ends_with("\n" + json)) << errors[0];
    }
    engine::LogCapture log;
    EXPECT_EQ(UE::DecodeJson<int>("\"text\""), 0);
    EXPECT_EQ(log.Texts(engine::LogLevel::Error).size(), 1u);
}

TEST(UtilsExtendJson, NumbersTheTypeCannotHoldAreADecodeFailure) {
    struct Case {
        std::string json, error;
    } cases[] = {
        {"[1, 5.55556e36]", "JSON number 5.55556e+36 is out of range for int32"},
        {R"({"id":2.5,"name":"x","rate":1})", "JSON number 2.5 has a fraction for int32"},
        {R"({"id":3000000000,"name":"x","rate":1})", "JSON number 3000000000 is out of range for int32"},
    };
    for (const auto& c : cases) {
        engine::LogCapture log;
        // The array row needs its own target type. Its first element is valid, yet the result is
        // empty: one bad number drops the whole list.
        if (c.json.starts_with("["))
            EXPECT_EQ(UE::DecodeJson<std::vector<int>>(c.json), std::vector<int>{}) << c.json;
        else
            EXPECT_EQ(UE::DecodeJson<Reward>(c.json), Reward{}) << c.json;
        auto errors = log.Texts(engine::LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u) << c.json;
        EXPECT_TRUE(errors[0].starts_with(c.error)) << errors[0];
    }
    // A plain cast would turn -1 into 255, and 1e39 is beyond the largest float, about 3.4e38.
    // Both must give 0.
    EXPECT_EQ(UE::DecodeJson<uint8_t>("-1"), 0);
    EXPECT_EQ(UE::DecodeJson<float>("1e39"), 0.f);
}

}  // namespace
}  // namespace zorvan
