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
    EXPECT_EQ(UE::EncodeObject(1.0), "1.0");
    EXPECT_EQ(UE::EncodeObject(std::vector<int>{1, 2}), "[1,2]");
    EXPECT_EQ(UE::EncodeObject(Reward{7, "金币", 0.5}), R"({"id":7,"name":"金币","rate":0.5})");
    EXPECT_EQ(UE::EncodeObject(std::map<std::string, int>{{"b", 1}, {"a", 2}}), R"({"a":2,"b":1})");
}

TEST(UtilsExtendJson, ToJsonGivesEmptyTextForNothing) {
    EXPECT_EQ(UE::ToJson(nullptr), "");
    EXPECT_EQ(UE::ToJson(std::optional<Reward>{}), "");
    EXPECT_EQ(UE::ToJson(std::shared_ptr<Reward>{}), "");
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
    EXPECT_EQ(UE::Format(std::vector<std::string>{",a", "", "b,"}), "a,,b");
    EXPECT_EQ(UE::Format(std::vector<std::string>{",", ","}), "");
    EXPECT_EQ(UE::Format(std::list<int>{1, 2, 3}), "1,2,3");
    EXPECT_EQ(UE::Format(std::vector<Reward>{{1, "a", 0}}), R"({"id":1,"name":"a","rate":0.0})");
}

TEST(UtilsExtendJson, DecodeReadsValuesAndRecords) {
    EXPECT_EQ(UE::DecodeJson<Reward>(R"({"rate":1.5,"id":3,"name":"宝石","extra":[1]})"), (Reward{3, "宝石", 1.5}));
    EXPECT_EQ(UE::DecodeJson<std::vector<int>>("[1, 2, 3]"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(UE::DecodeJson<std::string>(R"("\u4e2d")"), "中");
}

TEST(UtilsExtendJson, MalformedTextIsLoggedAndGivesTheDefault) {
    const std::string bad[] = {"{\"id\":", "", "[1,2", "{\"id\":\"seven\",\"name\":\"x\",\"rate\":1}",
                               "{\"name\":\"x\"}", "nul", std::string(300, '[')};
    for (const std::string& json : bad) {
        engine::LogCapture log;
        EXPECT_EQ(UE::DecodeJson<Reward>(json), Reward{}) << json;
        auto errors = log.Texts(engine::LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u) << json;
        EXPECT_TRUE(errors[0].ends_with("\n" + json)) << errors[0];
    }
    engine::LogCapture log;
    EXPECT_EQ(UE::DecodeJson<int>("\"text\""), 0);
    EXPECT_EQ(log.Texts(engine::LogLevel::Error).size(), 1u);
}

}  // namespace
}  // namespace zorvan
