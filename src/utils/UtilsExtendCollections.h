#pragma once
// Collection helpers of UtilsExtend: accumulate into map entries, read with a default, count,
// slice and convert sequences, and ListPool<T>, a pool of reusable lists safe from any thread.
#include <atomic>
#include <concepts>
#include <cstdint>
#include <ranges>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <concurrentqueue/concurrentqueue.h>

namespace zorvan::UtilsExtend {

// The ten numeric types of the accumulate family: 8- to 64-bit integers of both signs, float, double.
template <typename T>
concept AccumulableNumber =
    (std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
     !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
     !std::is_same_v<T, char32_t>) ||
    std::is_same_v<T, float> || std::is_same_v<T, double>;

namespace detail {
// Integers wrap around in their own width, as the value type's arithmetic does.
template <AccumulableNumber V>
V WrappingAdd(V a, V b) {
    if constexpr (std::is_integral_v<V>) {
        using U = std::make_unsigned_t<V>;
        return static_cast<V>(static_cast<U>(static_cast<U>(a) + static_cast<U>(b)));
    } else {
        return a + b;
    }
}
}  // namespace detail

// M[k] += v, or M[k] = v when k is missing.
template <typename Map>
    requires AccumulableNumber<typename Map::key_type> && AccumulableNumber<typename Map::mapped_type>
void AddInteger(Map& M, const typename Map::key_type& k, typename Map::mapped_type v) {
    auto it = M.find(k);
    if (it == M.end())
        M.emplace(k, v);
    else
        it->second = detail::WrappingAdd(it->second, v);
}

// The entry for key, or the value type's default.
template <typename Map>
typename Map::mapped_type GetValue(const Map& map, const typename Map::key_type& key) {
    auto it = map.find(key);
    return it == map.end() ? typename Map::mapped_type{} : it->second;
}

// Number of elements, by walking the sequence once.
template <std::ranges::input_range R>
int Count(R&& col) {
    int n = 0;
    for (auto it = std::ranges::begin(col); it != std::ranges::end(col); ++it) ++n;
    return n;
}

// count elements from start; empty when count <= 0; std::out_of_range past either end.
template <typename T>
std::vector<T> CutArray(const std::vector<T>& arr, int start, int count) {
    if (count <= 0) return {};
    if (start < 0 || static_cast<size_t>(start) + static_cast<size_t>(count) > arr.size())
        throw std::out_of_range("CutArray: " + std::to_string(count) + " elements from " + std::to_string(start) +
                                " exceed length " + std::to_string(arr.size()));
    return std::vector<T>(arr.begin() + start, arr.begin() + start + count);
}

// Each element converted by a plain cast, in order.
template <typename TFrom, typename TTo>
std::vector<TTo> ToTypeList(const std::vector<TFrom>& list) {
    std::vector<TTo> out;
    out.reserve(static_cast<size_t>(Count(list)));
    for (const TFrom& x : list) out.push_back(static_cast<TTo>(x));
    return out;
}

// A callback that ignores its call.
void empty();

// Reusable lists of T for per-frame work. Any thread may get and release; a list taken
// belongs to the caller until released. At most Capacity lists wait in the pool.
template <typename T>
class ListPool {
public:
    static std::vector<T> Get() {
        std::vector<T> list;
        if (Queue().try_dequeue(list)) held.fetch_sub(1, std::memory_order_relaxed);
        return list;
    }

    // Cleared and kept while the pool holds fewer than Capacity lists, else dropped.
    static void Release(std::vector<T> l) {
        // Reserve the place before queueing, so racing releases never overfill the pool.
        int n = held.load(std::memory_order_relaxed);
        do {
            if (n >= capacity.load(std::memory_order_relaxed)) return;
        } while (!held.compare_exchange_weak(n, n + 1, std::memory_order_relaxed));
        l.clear();
        Queue().enqueue(std::move(l));
    }

    static void SetCapacity(int capa) { capacity.store(capa, std::memory_order_relaxed); }

    // Lists waiting in the pool (those being released right now included).
    static int Pooled() { return held.load(std::memory_order_relaxed); }

private:
    // Never destroyed: threads may still release while the process exits.
    static moodycamel::ConcurrentQueue<std::vector<T>>& Queue() {
        static auto* queue = new moodycamel::ConcurrentQueue<std::vector<T>>();
        return *queue;
    }

    inline static std::atomic<int> capacity{100};
    inline static std::atomic<int> held{0};
};

}  // namespace zorvan::UtilsExtend
