/*
 * Checks a growable list whose backing arrays come from pools shared by all lists of one element
 * type. Growing moves the items to a longer array and gives the old one back, and Release or
 * destruction gives back the last one, so a later list may receive it. The pools outlive the
 * lists, so tests that count pooled arrays use element types of their own, and the order in which
 * lists are made and released matters. ToArray hands out the list's own storage, cut to its size,
 * and not a copy.
 */
#include "src/collections/BetterList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Time.h"

namespace zorvan {
namespace {

using engine::Time;

// Each test takes its own element type, so it starts from an empty pool.
template <int Tag>
struct Slot {
    int v = 0;
    bool operator==(const Slot&) const = default;
};

// Stops at Size on purpose: slots behind it can be read too, up to the capacity, and may hold
// leftovers.
template <typename T>
std::vector<T> Items(const BetterList<T>& list) {
    std::vector<T> out;
    for (int i = 0; i < list.Size(); ++i) out.push_back(list[i]);
    return out;
}

std::vector<int> Values(const BetterList<int>& list) { return Items(list); }

void FillInts(BetterList<int>& list, std::initializer_list<int> values) {
    for (int v : values) list.Add(v);
}

class BetterListTest : public ::testing::Test {
protected:
    // Idle pool classes are emptied as engine time passes, so a test starts from a reset clock and
    // leaves one behind.
    void SetUp() override { Time::Reset(); }
    void TearDown() override { Time::Reset(); }
};

TEST_F(BetterListTest, GrowsThroughPowersOfTwoAndPoolsTheOldArray) {
    using S = Slot<1>;
    BetterList<S> list;
    EXPECT_EQ(list.Capacity(), 0);
    list.Add({1});
    EXPECT_EQ(list.Capacity(), 32);
    // 32 items fill the first array exactly, so nothing is pooled yet. The 33rd item forces the
    // move to 64 and sends the old array to the pool.
    for (int i = 2; i <= 32; ++i) list.Add({i});
    EXPECT_EQ(BetterList<S>::PooledBufferCount(32), 0);
    list.Add({33});
    EXPECT_EQ(list.Capacity(), 64);
    EXPECT_EQ(BetterList<S>::PooledBufferCount(32), 1);
    for (int i = 0; i < 33; ++i) EXPECT_EQ(list[i].v, i + 1);
    // 200 items pass through 128 to 256 and leave one array of 64 and one of 128 in the pool.
    for (int i = 34; i <= 200; ++i) list.Add({i});
    EXPECT_EQ(list.Capacity(), 256);
    EXPECT_EQ(BetterList<S>::PooledBufferCount(64), 1);
    EXPECT_EQ(BetterList<S>::PooledBufferCount(128), 1);
    list.Release();
    EXPECT_EQ(list.Capacity(), 0);
    EXPECT_EQ(list.Size(), 0);
    EXPECT_EQ(BetterList<S>::PooledBufferCount(256), 1);
}

TEST_F(BetterListTest, ReserveRoundsUpToTheGrowthSizes) {
    using S = Slot<2>;
    // Reserve does not simply double as Add does: 40 gives 64, but 100 gives 192 although 128
    // would hold it, and 200 gives 384.
    struct Case {
        int reserve;
        int capacity;
    } cases[] = {{1, 32}, {32, 32}, {40, 64}, {100, 192}, {200, 384}};
    std::vector<std::unique_ptr<BetterList<S>>> held;  // kept, so no list reuses another's array
    for (const auto& c : cases) {
        held.push_back(std::make_unique<BetterList<S>>());
        held.back()->Reserve(c.reserve);
        EXPECT_EQ(held.back()->Capacity(), c.capacity) << "Reserve(" << c.reserve << ")";
        EXPECT_EQ(held.back()->Size(), 0);
    }
    held.back()->Reserve(10);  // already large enough
    EXPECT_EQ(held.back()->Capacity(), 384);
}

TEST_F(BetterListTest, InsertOutsideTheItemsAppends) {
    BetterList<int> list;
    FillInts(list, {1, 2, 3});
    // Positions outside the items append here, while InsertRange throws for them.
    list.Insert(-1, 4);
    list.Insert(list.Size() + 5, 5);
    // Positions inside the items shift the rest: 0 goes in front of 1, and then 9 at index 2 lands
    // between 1 and 2.
    list.Insert(0, 0);
    list.Insert(2, 9);
    EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 9, 2, 3, 4, 5}));
}

TEST_F(BetterListTest, InsertRangeChecksBothIndicesBeforeMoving) {
    const std::vector<int> source{10, 11, 12, 13, 14};
    // The index is a place in the list, while start and count choose from the five source items.
    // With start 3 and count 5 only 13 and 14 remain, so two items go in; INT_MAX therefore means
    // up to the end.
    struct Case {
        const char* name;
        int index, start, count;
        std::vector<int> expected;  // empty: throws
    } cases[] = {
        {"append at size", 3, 0, 2, {1, 2, 3, 10, 11}},
        {"front", 0, 0, 1, {10, 1, 2, 3}},
        {"middle, whole collection", 1, 0, INT_MAX, {1, 10, 11, 12, 13, 14, 2, 3}},
        {"start index clips the count", 1, 3, 5, {1, 13, 14, 2, 3}},
        {"start index above the list size", 3, 4, 9, {1, 2, 3, 14}},
        {"start index at the end", 1, 5, 2, {1, 2, 3}},
        {"zero count", 1, 0, 0, {1, 2, 3}},
        {"negative count", 1, 0, -4, {1, 2, 3}},
        {"index above size", 4, 0, 1, {}},
        {"negative index", -1, 0, 1, {}},
        {"start index past the collection", 0, 6, 1, {}},
        {"negative start index", 0, -1, 1, {}},
    };
    for (const auto& c : cases) {
        BetterList<int> list;
        FillInts(list, {1, 2, 3});
        // The list starts with three items, so no successful insert can leave it empty, and an
        // empty vector is free to mark the rows that throw.
        if (c.expected.empty()) {
            EXPECT_THROW(list.InsertRange(c.index, c.start, source, c.count), std::out_of_range) << c.name;
            // A refused call must leave the items as they were, so nothing may move before both
            // indices have been checked.
            EXPECT_EQ(Values(list), (std::vector<int>{1, 2, 3})) << c.name;
        } else {
            list.InsertRange(c.index, c.start, source, c.count);
            EXPECT_EQ(Values(list), c.expected) << c.name;
        }
    }
}

TEST_F(BetterListTest, InsertRangeGrowsAndAcceptsItsOwnItems) {
    BetterList<int> list;
    std::vector<int> many(70);
    for (int i = 0; i < 70; ++i) many[i] = i;
    list.AddRange(many);
    EXPECT_EQ(list.Size(), 70);
    // 70 items do not fit into 64 slots, so the next doubling is needed.
    EXPECT_EQ(list.Capacity(), 128);
    EXPECT_EQ(Values(list), many);

    BetterList<int> self;
    FillInts(self, {1, 2, 3, 4});
    auto array = self.ToArray();  // exactly 4 long: the insert must grow while reading from it
    // The handle above holds a share of the old storage, so the span still points at live memory
    // after the list has moved to a longer array.
    self.InsertRange(1, std::span<const int>(array->data(), 4));
    EXPECT_EQ(Values(self), (std::vector<int>{1, 1, 2, 3, 4, 2, 3, 4}));

    BetterList<int> shifted;
    FillInts(shifted, {1, 2, 3, 4});
    // 64 slots leave room for the insert, so the items shift within one array. Reading the source
    // slots only after the shift by two would give 2, 1 instead of 2, 3.
    shifted.Reserve(64);
    shifted.InsertRange(0, 1, std::span<const int>(&shifted[0], 4), 2);  // source moves under the shift
    EXPECT_EQ(Values(shifted), (std::vector<int>{2, 3, 1, 2, 3, 4}));
}

TEST_F(BetterListTest, TrimAndToArrayShareTheExactArray) {
    using S = Slot<3>;
    BetterList<S> list;
    for (int i = 0; i < 10; ++i) list.Add({i});
    // Moves the ten items into an array of exactly that length and gives the array of 32 back to
    // the pool.
    list.Trim();
    EXPECT_EQ(list.Capacity(), 10);
    EXPECT_EQ(BetterList<S>::PooledBufferCount(32), 1);
    BetterArray<S> array = list.ToArray();
    ASSERT_TRUE(array);
    EXPECT_EQ(array->Length(), 10);
    (*array)[3].v = 42;  // the list keeps sharing it
    EXPECT_EQ(list[3].v, 42);
    EXPECT_THROW((*array)[10], std::out_of_range);

    BetterList<S> empty;
    empty.Add({1});  // takes the pooled 32-array
    EXPECT_EQ(BetterList<S>::PooledBufferCount(32), 0);
    empty.Clear();
    // With no items there is no array to hand out: the result is null, and the list ends up
    // without storage, its array back in the pool.
    EXPECT_EQ(empty.ToArray(), nullptr);
    EXPECT_EQ(empty.Capacity(), 0);
    EXPECT_EQ(BetterList<S>::PooledBufferCount(32), 1);
}

TEST_F(BetterListTest, PooledArraysKeepPlainValuesButDropOwnedOnes) {
    BetterList<Slot<4>> first;
    // Fills all 32 slots, so each one holds a known value when the array goes to the pool.
    for (int i = 0; i < 32; ++i) first.Add({i});
    first.Release();
    BetterList<Slot<4>> second;
    second.Add({100});
    EXPECT_EQ(second[0].v, 100);
    EXPECT_EQ(second[1].v, 1);  // the released array came back with its old contents
    EXPECT_EQ(second[31].v, 31);

    auto owned = std::make_shared<int>(7);
    std::weak_ptr<int> watch = owned;
    BetterList<std::shared_ptr<int>> holders;
    holders.Add(owned);
    holders.Add(owned);
    // From here on the two list slots hold the only shares, so the weak pointer expires just when
    // both have been reset.
    owned.reset();
    holders.Clear();
    EXPECT_TRUE(watch.expired()) << "Clear keeps an owned item alive";
    holders.Add(std::make_shared<int>(8));
    watch = holders[0];
    holders.Release();
    EXPECT_TRUE(watch.expired()) << "a pooled array keeps an owned item alive";
    BetterList<std::shared_ptr<int>> next;
    next.Add(nullptr);
    // Slot 1 lies behind the single item and must read as null, whether the array is new or came
    // from the pool.
    EXPECT_EQ(next[1], nullptr);
}

TEST_F(BetterListTest, RemovalsResetTheVacatedSlot) {
    BetterList<std::string> list;
    // On an empty list Pop gives a default value and the removals do nothing; none of them throws.
    EXPECT_EQ(list.Pop(), "");
    list.RemoveAt(0);
    EXPECT_FALSE(list.Remove("a"));
    EXPECT_FALSE(list.Contains("a"));
    for (const char* s : {"a", "b", "c", "d"}) list.Add(s);
    EXPECT_TRUE(list.Remove("b"));
    // Removing "b" closes the gap and leaves slot 3 vacated. It can still be read because it lies
    // within the capacity, so a leftover "d" would show.
    EXPECT_EQ(list[3], "");
    list.RemoveAt(-1);
    list.RemoveAt(3);  // at the size: ignored
    EXPECT_EQ(list.Size(), 3);
    EXPECT_EQ(list.Pop(), "d");
    EXPECT_EQ(list[2], "");
    EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(list.IndexOf("c"), 1);
    EXPECT_EQ(list.IndexOf("d"), -1);
}

TEST_F(BetterListTest, IndexingIsBoundedByCapacity) {
    BetterList<int> list;
    // Even index 0 throws while the list has no array, since the bound is the capacity and that is
    // 0.
    EXPECT_THROW(list[0], std::out_of_range);
    list.Add(5);
    list[31] = 9;  // beyond the size, inside the capacity
    EXPECT_EQ(list[31], 9);
    EXPECT_EQ(list.Size(), 1);
    EXPECT_FALSE(list.Contains(9));  // searches stop at the size
    EXPECT_THROW(list[32], std::out_of_range);
    EXPECT_THROW(list[-1], std::out_of_range);
}

TEST_F(BetterListTest, WalkVisitsItemsAddedDuringIt) {
    BetterList<int> list;
    // Walking a list that never had an array must not enter the body at all.
    for (int x : list) ADD_FAILURE() << x;
    std::vector<int> expected;
    for (int i = 0; i < 31; ++i) list.Add(i), expected.push_back(i);
    for (int i = 0; i < 31; ++i) expected.push_back(i + 100);
    std::vector<int> seen;
    // Each of the 31 starting values adds one of 100 or more, and those add nothing, so the walk
    // ends after 62 items. The loop variable is a copy and stays valid when growth replaces the
    // array.
    for (int x : list) {
        seen.push_back(x);
        if (x < 100) list.Add(x + 100);  // grows past 32 while walking
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(list.Capacity(), 64);
}

TEST_F(BetterListTest, SortIsStableByKey) {
    struct Item {
        int key;
        char tag;
    };
    BetterList<Item> list;
    for (Item it : {Item{3, 'a'}, Item{1, 'b'}, Item{2, 'c'}, Item{1, 'd'}}) list.Add(it);
    // The comparer returns a signed difference, negative when the left item comes first, and not a
    // bool as the standard algorithms take.
    list.Sort([](const Item& l, const Item& r) { return l.key - r.key; });
    std::string order;
    for (const Item& it : list) order += std::to_string(it.key) + it.tag;
    // The two items with key 1 keep the order in which they were added, "b" before "d".
    EXPECT_EQ(order, "1b1d2c3a");

    // The fixed seed gives the same lists on each run. Keys run from 0 to 9, so 300 items must
    // contain many equal keys, and the tags show whether those kept their order.
    std::mt19937 rng(5);
    for (int n : {0, 1, 2, 7, 64, 300}) {
        BetterList<Item> random;
        std::vector<Item> expected;
        for (int i = 0; i < n; ++i) {
            Item it{static_cast<int>(rng() % 10), static_cast<char>('a' + i % 26)};
            random.Add(it);
            expected.push_back(it);
        }
        std::stable_sort(expected.begin(), expected.end(), [](const Item& l, const Item& r) { return l.key < r.key; });
        random.Sort([](const Item& l, const Item& r) { return l.key - r.key; });
        for (int i = 0; i < n; ++i) {
            ASSERT_EQ(random[i].key, expected[i].key) << "n=" << n << " i=" << i;
            ASSERT_EQ(random[i].tag, expected[i].tag) << "n=" << n << " i=" << i;
        }
    }
}

TEST_F(BetterListTest, OddLengthClassesEmptyAfterLongIdlenessPowersOfTwoNever) {
    using S = Slot<5>;
    // Starts a new frame 16 ms after the last one; the mutable capture carries the time from call
    // to call.
    auto frame = [frameTime = 0.0]() mutable { Time::BeginFrame(frameTime += 0.016); };
    frame();
    BetterList<S> odd;
    for (int i = 0; i < 10; ++i) odd.Add({i});
    odd.Trim();  // class 10 created, the 32-array pooled
    BetterArray<S> kept = odd.ToArray();
    odd.Release();
    BetterList<S> big;
    // 33 items need an array of 64, which gives a power-of-two class to compare with the class of
    // 10.
    for (int i = 0; i < 33; ++i) big.Add({i});
    big.Release();
    ASSERT_EQ(BetterList<S>::PooledBufferCount(10), 1);
    ASSERT_EQ(BetterList<S>::PooledBufferCount(64), 1);

    // Lookups for 32-arrays every frame keep the cleaning cursor moving.
    auto churn = [] {
        // Goes out of scope at the end of the call, which returns its array of 32 for the next
        // lookup.
        BetterList<S> l;
        l.Add({});
    };
    // 11,990 frames of 16 ms are about 191.8 s and must not be enough. The 20 frames after them
    // pass 192 s, and by then the class of 10 has to be empty, while the class of 64, idle for as
    // long, keeps its array.
    for (int i = 0; i < 11990; ++i) {
        frame();
        churn();
    }
    EXPECT_EQ(BetterList<S>::PooledBufferCount(10), 1) << "emptied too early";
    for (int i = 0; i < 20; ++i) {
        frame();
        churn();
    }
    EXPECT_EQ(BetterList<S>::PooledBufferCount(10), 0);
    EXPECT_EQ(BetterList<S>::PooledBufferCount(64), 1);
    EXPECT_EQ(kept->Length(), 10);  // a shared array outlives its class being emptied
    EXPECT_EQ((*kept)[9].v, 9);

    // The class itself stays and takes arrays again.
    BetterList<S> again;
    for (int i = 0; i < 10; ++i) again.Add({i});
    again.Trim();
    again.Release();
    EXPECT_EQ(BetterList<S>::PooledBufferCount(10), 1);
}

TEST_F(BetterListTest, ReleasedArrayServesAnotherListWithoutStaleReads) {
    using S = Slot<6>;
    BetterArray<S> shared;
    {
        BetterList<S> first;
        // 40 items sit in an array of 64, so ToArray has to move them into one of exactly 40.
        for (int i = 0; i < 40; ++i) first.Add({i});
        shared = first.ToArray();  // 40 long, also held here
    }  // destruction releases into the pool
    EXPECT_EQ(BetterList<S>::PooledBufferCount(40), 1);
    BetterList<S> second;
    second.Reserve(40);  // non-strict lookups take any idle array long enough
    EXPECT_EQ(second.Capacity(), 40);
    EXPECT_EQ(BetterList<S>::PooledBufferCount(40), 0);
    second.Add({-1});
    EXPECT_EQ((*shared)[0].v, -1);  // the same array, as the handle promised
    // Moving hands over the array itself and leaves the source with no capacity. Such a list can
    // be filled again by assignment, as the next move shows.
    BetterList<S> moved(std::move(second));
    EXPECT_EQ(second.Capacity(), 0);
    EXPECT_EQ(moved[0].v, -1);
    second = std::move(moved);
    EXPECT_EQ(second.Size(), 1);
}

}  // namespace
}  // namespace zorvan
