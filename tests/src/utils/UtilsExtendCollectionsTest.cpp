/*
 * Checks the collection helpers: adding into map values, lookups with defaults, slicing, casting
 * and a pool of reusable vectors. The map helpers are tested at run time and, for the types they
 * must refuse, at compile time. The pool keeps static state for each element type, so its tests
 * use different types and put the capacity back to 100 at the end.
 */
#include "src/utils/UtilsExtendCollections.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <list>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace zorvan {
namespace {

namespace UE = UtilsExtend;

// Adds to a key that already exists and returns the result. The value type comes first so that the
// key type can stay at its default.
template <typename V, typename K = int>
V Accumulate(V start, V add) {
    std::map<K, V> m{{K(1), start}};
    UE::AddInteger(m, K(1), add);
    return m.at(K(1));
}

// The sum is cut back to the width of the value type. For uint8_t, 250 plus 10 is 260, less 256 is
// 4. For int16_t, 32767 plus 2 is 32769, less 65536 is -32767.
TEST(UtilsExtendCollections, AddIntegerWrapsInTheValueType) {
    EXPECT_EQ(Accumulate<uint8_t>(250, 10), 4);
    EXPECT_EQ(Accumulate<int8_t>(127, 1), -128);
    EXPECT_EQ(Accumulate<int16_t>(32767, 2), -32767);
    EXPECT_EQ(Accumulate<uint16_t>(65535, 1), 0);
    EXPECT_EQ(Accumulate<int32_t>(std::numeric_limits<int32_t>::max(), 1), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(Accumulate<uint32_t>(0, uint32_t(-1)), uint32_t(-1));
    EXPECT_EQ(Accumulate<int64_t>(std::numeric_limits<int64_t>::max(), 1), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(Accumulate<uint64_t>(std::numeric_limits<uint64_t>::max(), 2), 1u);
    EXPECT_EQ((Accumulate<int32_t, int8_t>(-5, -7)), -12);
    EXPECT_FLOAT_EQ((Accumulate<float, double>(1.5f, 2.25f)), 3.75f);
    EXPECT_DOUBLE_EQ((Accumulate<double, uint64_t>(0.1, 0.2)), 0.1 + 0.2);
}

TEST(UtilsExtendCollections, AddIntegerStoresAMissingKeyAsGiven) {
    std::unordered_map<float, uint8_t> m;
    UE::AddInteger(m, 2.5f, uint8_t{200});
    // The key exists by now, so this call adds: 200 plus 100 is 300, less 256 is 44.
    UE::AddInteger(m, 2.5f, uint8_t{100});
    UE::AddInteger(m, -1.f, uint8_t{7});
    EXPECT_EQ(m.at(2.5f), 44);
    EXPECT_EQ(m.at(-1.f), 7);
    EXPECT_EQ(m.size(), 2u);
}

// Asks whether the call compiles for a map type. This works only while AddInteger refuses types in
// its declaration; an error inside its body would stop the build instead of making the concept
// false.
template <typename M>
concept Accumulates = requires(M m) { UE::AddInteger(m, typename M::key_type{}, typename M::mapped_type{}); };
static_assert(Accumulates<std::map<int8_t, double>>);
static_assert(!Accumulates<std::map<bool, int>>);
static_assert(!Accumulates<std::map<int, std::string>>);

TEST(UtilsExtendCollections, GetValueDefaultsAndCountWalks) {
    std::map<std::string, int> m{{"a", 3}};
    EXPECT_EQ(UE::GetValue(m, "a"), 3);
    EXPECT_EQ(UE::GetValue(m, "b"), 0);
    // Looking up a missing key must not insert it, as operator[] would.
    EXPECT_EQ(m.size(), 1u);
    std::map<int, std::string> names{{1, "x"}};
    EXPECT_EQ(UE::GetValue(names, 2), "");
    EXPECT_EQ(UE::Count(std::list<int>{1, 2, 3}), 3);
    EXPECT_EQ(UE::Count(std::vector<int>{}), 0);
}

// The arguments are a start index and a length. A length of zero or less gives an empty result
// before the start is looked at, so even start 9 is accepted. Otherwise the whole slice has to
// fit: 3 plus 3 is 6, more than the five elements, and throws.
TEST(UtilsExtendCollections, CutArraySlicesOrFails) {
    const std::vector<int> arr{0, 1, 2, 3, 4};
    EXPECT_EQ(UE::CutArray(arr, 1, 3), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(UE::CutArray(arr, 0, 5), arr);
    EXPECT_EQ(UE::CutArray(arr, 9, 0), std::vector<int>{});
    EXPECT_EQ(UE::CutArray(arr, 2, -1), std::vector<int>{});
    EXPECT_THROW(UE::CutArray(arr, 3, 3), std::out_of_range);
    EXPECT_THROW(UE::CutArray(arr, -1, 2), std::out_of_range);
    EXPECT_THROW(UE::CutArray(arr, 5, 1), std::out_of_range);
}

TEST(UtilsExtendCollections, ToTypeListCastsInOrder) {
    // The cast drops the fraction towards zero, so -2.7 becomes -2 and not -3.
    auto out = UE::ToTypeList<double, int>({1.9, -2.7, 3.0});
    EXPECT_EQ(out, (std::vector<int>{1, -2, 3}));
    EXPECT_GE(out.capacity(), 3u);
    EXPECT_TRUE((UE::ToTypeList<int, long>({}).empty()));
    std::function<void()> ignore = UE::empty;
    ignore();
}

TEST(UtilsExtendCollections, ListPoolReusesClearedListsUpToCapacity) {
    using Pool = UE::ListPool<short>;
    while (Pool::Pooled() > 0) Pool::Get();  // a repeated run starts from an empty pool
    std::vector<short> fresh = Pool::Get();
    EXPECT_TRUE(fresh.empty());
    fresh.assign(50, 7);
    // The address is remembered to prove later that the pool hands back the same memory and not
    // just another empty vector.
    const short* storage = fresh.data();
    Pool::Release(std::move(fresh));
    EXPECT_EQ(Pool::Pooled(), 1);
    std::vector<short> again = Pool::Get();
    EXPECT_TRUE(again.empty());
    EXPECT_EQ(again.data(), storage);  // the same storage came back
    EXPECT_GE(again.capacity(), 50u);
    EXPECT_EQ(Pool::Pooled(), 0);

    // One list more than the capacity of 100 is released, and the surplus one is dropped.
    for (int i = 0; i < 101; ++i) Pool::Release(std::vector<short>(1));
    EXPECT_EQ(Pool::Pooled(), 100);
    // Lowering the capacity does not discard lists already pooled; it only makes the pool refuse
    // new ones while it is full. After 99 are taken out one is left, so the next release is
    // accepted and gives 2.
    Pool::SetCapacity(2);
    Pool::Release({});
    EXPECT_EQ(Pool::Pooled(), 100);
    for (int i = 0; i < 99; ++i) Pool::Get();
    Pool::Release({});
    EXPECT_EQ(Pool::Pooled(), 2);
    Pool::SetCapacity(100);
}

TEST(UtilsExtendCollections, ListPoolServesManyThreads) {
    using Pool = UE::ListPool<long>;
    Pool::SetCapacity(16);
    // The workers only count problems, and the check is made once after all of them have been
    // joined.
    std::atomic<int> dirty{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([t, &dirty] {
            for (int i = 0; i < 5000; ++i) {
                std::vector<long> l = Pool::Get();
                if (!l.empty()) dirty.fetch_add(1);
                // Fills the list with one to eight copies of a number unique to this thread and
                // round, since i stays below 100000. Any other number found below means that two
                // threads held the same storage.
                for (int k = 0; k <= i % 8; ++k) l.push_back(t * 100000L + i);
                for (long v : l)
                    if (v != t * 100000L + i) dirty.fetch_add(1);  // another thread wrote into our list
                Pool::Release(std::move(l));
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(dirty.load(), 0);
    EXPECT_LE(Pool::Pooled(), 16);
    EXPECT_GE(Pool::Pooled(), 1);
    Pool::SetCapacity(100);
}

}  // namespace
}  // namespace zorvan
