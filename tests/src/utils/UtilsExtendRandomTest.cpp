/*
 * Checks the name tables and the random helpers built on them. Table contents are pinned by count
 * and by sample index, while names, ids and ranges are drawn many times and tested for properties
 * that hold whatever the draw. Where a repeatable sequence matters, the test seeds the engine's
 * random source first, because the draws share that one state.
 */
#include "src/utils/UtilsExtendRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "engine/codec/Utf8.h"
#include "engine/core/Random.h"
#include "src/utils/UtilsExtendNames.h"

namespace zorvan {
namespace {

namespace UE = UtilsExtend;

// The set compares entries by text, so a repeated name makes it smaller than N. A failed ASSERT
// leaves only this helper, and the calling test goes on to the next table.
template <size_t N>
void ExpectTable(const std::array<std::string_view, N>& table, size_t oneCharacter, const char* name) {
    std::set<std::string_view> unique(table.begin(), table.end());
    EXPECT_EQ(unique.size(), N) << name << " has repeats";
    size_t singles = 0;
    for (size_t i = 0; i < N; ++i) {
        size_t length = engine::codec::Utf8::CodePointCount(table[i]);
        ASSERT_TRUE(length == 1 || length == 2) << name << "[" << i << "] " << table[i];
        // Two-character entries first, one-character ones after, or the reverse for surnames.
        singles += length == 1;
    }
    EXPECT_EQ(singles, oneCharacter) << name;
}

TEST(UtilsExtendRandom, NameTablesHaveTheirSizesAndOrder) {
    ExpectTable(UE::firName, 218, "firName");
    ExpectTable(UE::manSecond, 118, "manSecond");
    ExpectTable(UE::womanSecond, 96, "womanSecond");
    EXPECT_EQ(UE::firName[0], "安");
    // Sizes are UTF-8 bytes: one of these ideographs takes 3 and a two-character entry 6.
    EXPECT_EQ(UE::firName[217].size(), 3u);  // the last single surname
    EXPECT_EQ(UE::firName[218], "公冶");
    EXPECT_EQ(UE::firName[282], "左师");
    EXPECT_EQ(UE::manSecond[0], "之玉");
    EXPECT_EQ(UE::manSecond[3], "修杰");
    EXPECT_EQ(UE::manSecond[331].size(), 3u);  // the first one-character name
    EXPECT_EQ(UE::womanSecond[1], "紫萱");
    EXPECT_EQ(UE::womanSecond[1348].size(), 3u);
}

TEST(UtilsExtendRandom, RandomNameJoinsASurnameAndAGivenName) {
    engine::Random::InitState(42);
    // Tries each surname rather than stopping at the first prefix match, since a surname may fit
    // while the rest is not in the given-name table.
    auto splits = [](const std::string& name, const auto& given) {
        for (std::string_view sur : UE::firName)
            if (name.starts_with(sur) &&
                std::find(given.begin(), given.end(), std::string_view(name).substr(sur.size())) != given.end())
                return true;
        return false;
    };
    std::set<std::string> names;
    for (int i = 0; i < 500; ++i) {
        std::string man = UE::RandomName(true);
        std::string woman = UE::RandomName(false);
        ASSERT_TRUE(splits(man, UE::manSecond)) << man;
        ASSERT_TRUE(splits(woman, UE::womanSecond)) << woman;
        names.insert(man);
    }
    // Repeats are allowed, so the bound leaves room for fewer than 50 among 500 draws.
    EXPECT_GT(names.size(), 450u);
    engine::Random::InitState(42);
    std::string first = UE::RandomName(true);
    engine::Random::InitState(42);
    EXPECT_EQ(UE::RandomName(true), first);  // seeded draws replay
}

TEST(UtilsExtendRandom, UuidCarriesTheVersionNibbleAndDiffers) {
    std::set<int64_t> seen;
    for (int i = 0; i < 100; ++i) {
        int64_t id = UE::UUID();
        // The unsigned cast makes the shift fill with zeros, leaving just the top four bits.
        EXPECT_EQ((static_cast<uint64_t>(id) >> 60), 4u);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(UtilsExtendRandom, RangesFollowTheEngineSource) {
    engine::Random::InitState(1);
    for (int i = 0; i < 1000; ++i) {
        int n = UE::RandomRange(3, 6);
        ASSERT_TRUE(n >= 3 && n < 6) << n;
        float f = UE::RandomRange(-1.f, 1.f);
        ASSERT_TRUE(f >= -1.f && f <= 1.f) << f;
    }
    // An empty or reversed range returns its lower argument instead of failing.
    EXPECT_EQ(UE::RandomRange(5, 5), 5);
    EXPECT_EQ(UE::RandomRange(2.f, 1.f), 2.f);
}

}  // namespace
}  // namespace zorvan
