/*
 * Checks weighted random drawing: SetVal adds entries, GetOne picks one and leaves it in the bag,
 * Pop picks one and takes it out. The tests that compare frequencies seed the random generator
 * first, so that their counts can be repeated. Empty bags, zero or negative weights and totals
 * past 32 bits are the edge cases.
 */
#include "src/collections/WeightUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

#include "engine/core/Random.h"

namespace zorvan {
namespace {

TEST(WeightUtil, DrawsInProportionToWeight) {
    engine::Random::InitState(11);
    WeightUtil<std::string> bag;
    bag.SetVal("A", 1);
    bag.SetVal("B", 3);
    bag.SetVal("never", 0);
    std::map<std::string, int> seen;
    const int draws = 40000;
    for (int i = 0; i < draws; ++i) seen[bag.GetOne()]++;
    EXPECT_NEAR(seen["A"] / double(draws), 0.25, 0.015);
    EXPECT_NEAR(seen["B"] / double(draws), 0.75, 0.015);
    EXPECT_EQ(seen.count("never"), 0u);
    // Weight 0 keeps an entry from being drawn, not from being stored.
    EXPECT_EQ(bag.Values().size(), 3u);
}

TEST(WeightUtil, TotalsBeyondInt32StayUnbiased) {
    engine::Random::InitState(3);
    WeightUtil<int> bag;
    for (int i = 0; i < 4; ++i) bag.SetVal(i, 1 << 30);
    bag.SetVal(4, 2);
    // 4 * 2^30 + 2 = 4294967298, more than 32 bits hold, signed or unsigned.
    EXPECT_EQ(bag.TotalWeight(), 4LL * (1 << 30) + 2);
    int counts[5] = {};
    const int draws = 40000;
    for (int i = 0; i < draws; ++i) counts[bag.GetOne()]++;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(counts[i] / double(draws), 0.25, 0.015) << i;
    // Its expected count is 40000 * 2 / 4294967298, about 0.00002, so even a second hit would
    // point to a skewed draw.
    EXPECT_LE(counts[4], 1);
}

TEST(WeightUtil, PopEmptiesTheBag) {
    engine::Random::InitState(7);
    WeightUtil<std::string> bag;
    bag.SetVal("A", 1);
    bag.SetVal("B", 3);
    std::string first = bag.Pop();
    std::string second = bag.Pop();
    EXPECT_NE(first, second);
    EXPECT_TRUE((first == "A" || first == "B") && (second == "A" || second == "B"));
    EXPECT_FALSE(bag.CanPop());
    EXPECT_EQ(bag.TotalWeight(), 0);
    EXPECT_EQ(bag.Pop(), "");
    EXPECT_EQ(bag.GetOne(), "");
}

TEST(WeightUtil, ZeroWeightEntriesAreNeverDrawn) {
    WeightUtil<int> bag;
    EXPECT_FALSE(bag.CanPop());
    EXPECT_EQ(bag.GetOne(), 0);
    bag.SetVal(5, 0);
    bag.SetVal(6, 0);
    EXPECT_TRUE(bag.CanPop());
    // 0 is the default int, not an entry: the bag holds only 5 and 6.
    EXPECT_EQ(bag.Pop(), 0);
    EXPECT_EQ(bag.GetOne(), 0);
    EXPECT_EQ(bag.Values().size(), 2u);  // nothing removed: CanPop stays true
}

TEST(WeightUtil, NegativeWeightsAreRefused) {
    WeightUtil<int> bag;
    bag.SetVal(1, 2);
    EXPECT_THROW(bag.SetVal(2, -1), std::invalid_argument);
    EXPECT_EQ(bag.TotalWeight(), 2);
    EXPECT_EQ(bag.Values().size(), 1u);
}

TEST(WeightUtil, AddingAfterADrawSortsAgain) {
    WeightUtil<char> bag;
    bag.SetVal('c', 5);
    bag.SetVal('a', 1);
    bag.GetOne();
    ASSERT_EQ(bag.Values()[0].val, 'a');
    bag.SetVal('z', 0);
    bag.SetVal('b', 1);
    // SetVal appends: 'b' with weight 1 stays behind 'c' with weight 5 until the next draw sorts.
    EXPECT_EQ(bag.Values().back().val, 'b');
    bag.GetOne();
    std::string order;
    for (const auto& v : bag.Values()) order += v.val;
    EXPECT_EQ(order, "zabc");  // by weight, insertion order among equals
    // Pops after the re-sort still draw from the current entries only.
    std::string popped;
    while (bag.TotalWeight() > 0) popped += bag.Pop();
    std::sort(popped.begin(), popped.end());
    EXPECT_EQ(popped, "abc");
}

}  // namespace
}  // namespace zorvan
