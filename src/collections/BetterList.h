#pragma once
// A growable list whose backing arrays circulate through a pool shared by all lists of the
// same element type, so per-frame list churn stops allocating once the pool is warm.
//
//   PooledArray<T> / BetterArray<T>   fixed-length backing array, shared by handle
//   BetterList<T>                     the list
//   BetterList<T>::Pool (private)     size classes sorted by length, idle arrays per class
//
// Arrays that leave a list (growth, Trim, Release) wait in the pool for the next list that
// needs one; even the linked-list nodes that hold idle arrays are recycled. For trivially
// copyable T a pooled array keeps its old contents; any other T is reset to its default when
// a slot is released, so pooled arrays never keep resources alive.
//
// Main thread only: the pool is not locked.
#include <algorithm>
#include <climits>
#include <functional>
#include <list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Time.h"
#include "src/collections/BufferPlan.h"
#include "src/collections/BufferPoolNodeList.h"

namespace zorvan {

template <typename T>
class PooledArray {
public:
    explicit PooledArray(int length) : items(new T[static_cast<size_t>(length)]()), length(length) {}

    int Length() const { return length; }
    T* data() { return items.get(); }
    const T* data() const { return items.get(); }
    T* begin() { return items.get(); }
    T* end() { return items.get() + length; }
    const T* begin() const { return items.get(); }
    const T* end() const { return items.get() + length; }

    T& operator[](int i) { return items[Checked(i)]; }
    const T& operator[](int i) const { return items[Checked(i)]; }

private:
    size_t Checked(int i) const {
        if (i < 0 || i >= length)
            throw std::out_of_range("PooledArray: index " + std::to_string(i) + " outside length " +
                                    std::to_string(length));
        return static_cast<size_t>(i);
    }

    std::unique_ptr<T[]> items;
    int length;
};

// A list hands its array out by handle (ToArray), so the array outlives any pool move.
template <typename T>
using BetterArray = std::shared_ptr<PooledArray<T>>;

template <typename T>
class BetterList {
public:
    // Greater than 0 means left belongs after right.
    using CompareFunc = std::function<int(const T& left, const T& right)>;

    BetterList() = default;
    ~BetterList() { Release(); }
    BetterList(const BetterList&) = delete;
    BetterList& operator=(const BetterList&) = delete;
    BetterList(BetterList&& other) noexcept {
        int count = other.Size();
        Adopt(other.TakeBuffer(), count);
    }
    BetterList& operator=(BetterList&& other) noexcept {
        if (this != &other) {
            Release();
            int count = other.Size();
            Adopt(other.TakeBuffer(), count);
        }
        return *this;
    }

    int Size() const { return static_cast<int>(itemsEnd - items); }
    int Capacity() const { return static_cast<int>(limit - items); }

    // Bounded by the capacity, not by Size(): slots beyond the size are reachable.
    T& operator[](int i) { return items[CheckedIndex(i)]; }
    const T& operator[](int i) const { return items[CheckedIndex(i)]; }

    void Reserve(int wanted) {
        if (!buffer || Capacity() < wanted) ResizeBuffer(true, wanted);
    }

    void Clear() {
        ResetSlots(0, Size());
        itemsEnd = items;
    }

    void Release() { RecycleBuffer(TakeBuffer()); }

    void Add(T item) {
        if (itemsEnd == limit) [[unlikely]] Grow();
        *itemsEnd++ = std::move(item);
    }

    void AddRange(std::span<const T> collection, int rangeCount = INT_MAX) {
        InsertRange(Size(), 0, collection, rangeCount);
    }

    // 0 <= index < Size() inserts there; any other index appends.
    void Insert(int index, T item) {
        if (itemsEnd == limit) [[unlikely]] Grow();
        const int size = Size();
        if (index >= 0 && index < size) {
            std::move_backward(items + index, items + size, items + size + 1);
            items[index] = std::move(item);
        } else {
            items[size] = std::move(item);
        }
        ++itemsEnd;
    }

    void InsertRange(int index, std::span<const T> collection, int rangeCount = INT_MAX) {
        InsertRange(index, 0, collection, rangeCount);
    }

    // Inserts min(collection length - collectionStartIndex, rangeCount) items at index. Both
    // indices are checked before anything moves, so a failed call leaves the list unchanged.
    void InsertRange(int index, int collectionStartIndex, std::span<const T> collection, int rangeCount = INT_MAX) {
        if (collection.empty()) return;
        const int size = Size();
        if (static_cast<unsigned>(index) > static_cast<unsigned>(size))
            throw std::out_of_range("BetterList::InsertRange: index " + std::to_string(index) + " above size " +
                                    std::to_string(size));
        if (static_cast<size_t>(static_cast<unsigned>(collectionStartIndex)) > collection.size())
            throw std::out_of_range("BetterList::InsertRange: start index " + std::to_string(collectionStartIndex) +
                                    " above collection length " + std::to_string(collection.size()));
        long long available = static_cast<long long>(collection.size()) - collectionStartIndex;
        int n = static_cast<int>(std::min<long long>(available, rangeCount));
        if (n <= 0) return;
        std::span<const T> source = collection.subspan(static_cast<size_t>(collectionStartIndex), static_cast<size_t>(n));
        // A range out of this list's own array would move under the shift or the resize.
        std::vector<T> copy;
        if (Overlaps(source)) {
            copy.assign(source.begin(), source.end());
            source = copy;
        }
        long long needed = static_cast<long long>(size) + n;
        if (Capacity() < needed) ResizeBuffer(true, needed);
        if (index < size) std::move_backward(items + index, items + size, items + size + n);
        std::copy(source.begin(), source.end(), items + index);
        itemsEnd = items + size + n;
    }

    bool Contains(const T& item) const { return IndexOf(item) >= 0; }

    int IndexOf(const T& item) const {
        for (const T* at = items; at != itemsEnd; ++at)
            if (*at == item) return static_cast<int>(at - items);
        return -1;
    }

    bool Remove(const T& item) {
        int i = IndexOf(item);
        if (i < 0) return false;
        RemoveAt(i);
        return true;
    }

    // Out-of-range indices are ignored.
    void RemoveAt(int index) {
        // Negative indices wrap to huge unsigned values, so one compare covers both ends.
        if (static_cast<size_t>(static_cast<unsigned>(index)) >= static_cast<size_t>(itemsEnd - items)) [[unlikely]]
            return;
        std::move(items + index + 1, itemsEnd, items + index);
        *--itemsEnd = T{};
    }

    // The default value when empty.
    T Pop() {
        if (itemsEnd == items) return T{};
        --itemsEnd;
        T item = std::move(*itemsEnd);
        *itemsEnd = T{};
        return item;
    }

    // Trims, then shares the array itself (none when empty).
    BetterArray<T> ToArray() {
        Trim();
        return buffer;
    }

    // Stable exchange sort: equal items never swap.
    void Sort(const CompareFunc& comparer) {
        if (!comparer) return;
        int start = 0;
        int last = Size() - 1;
        bool changed = true;
        while (changed) {
            changed = false;
            for (int i = start; i < last; ++i) {
                if (comparer(items[i], items[i + 1]) > 0) {
                    std::swap(items[i], items[i + 1]);
                    changed = true;
                } else if (!changed) {
                    start = i == 0 ? 0 : i - 1;
                }
            }
        }
    }

    void Trim() {
        if (Size() <= 0) {
            RecycleBuffer(TakeBuffer());
        } else if (Size() < Capacity()) {
            ResizeBuffer(false, Size());
        }
    }

    // Range-for visits buffer[i] while i < Size(), re-reading the size and the array before
    // every step, so items added during the walk are visited.
    class Iterator {
    public:
        T& operator*() const { return list->items[index]; }
        Iterator& operator++() {
            ++index;
            return *this;
        }
        bool operator!=(std::default_sentinel_t) const { return index < list->Size(); }

    private:
        friend class BetterList;
        Iterator(BetterList* list) : list(list) {}
        BetterList* list;
        int index = 0;
    };
    Iterator begin() { return Iterator(this); }
    std::default_sentinel_t end() { return {}; }

    // Pool diagnostics: idle arrays waiting in the size class of exactly this length.
    static int PooledBufferCount(int length) {
        Pool& pool = Shared();
        auto [i, found] = pool.Find(length);
        return found ? static_cast<int>(pool.bufferMap.buffer[i].bufferPool.size()) : 0;
    }

private:
    static constexpr int CollectCondition = 12000;  // idle frames before an odd-length class is emptied

    struct BufferPoolNode {
        int bufferLength = 0;
        int lastUsedFrame = 0;
        std::list<BetterArray<T>> bufferPool;  // appended at the tail, taken from the head
    };

    struct Pool {
        int collectIndex = 0;
        int lastCleanFrame = 0;
        std::list<BetterArray<T>> invalidNode;  // spare linked-list nodes, items cleared
        BufferPoolNodeList<BufferPoolNode> bufferMap;

        // Index of the class of this length, or its insertion point.
        std::pair<int, bool> Find(int length) const {
            const BufferPoolNode* first = bufferMap.buffer.get();
            const BufferPoolNode* last = first + bufferMap.size;
            const BufferPoolNode* at = std::lower_bound(
                first, last, length, [](const BufferPoolNode& n, int len) { return n.bufferLength < len; });
            return {static_cast<int>(at - first), at != last && at->bufferLength == length};
        }
    };

    // Never destroyed: lists with static storage may still release into it at exit.
    static Pool& Shared() {
        static Pool* pool = new Pool();
        return *pool;
    }

    size_t CheckedIndex(int i) const {
        const auto at = static_cast<size_t>(static_cast<unsigned>(i));
        if (at >= static_cast<size_t>(limit - items)) [[unlikely]] OutOfRange(i);
        return at;
    }

    // Out of line so the checked access stays a compare and a branch where it is inlined.
    [[noreturn, gnu::cold, gnu::noinline]] void OutOfRange(int i) const {
        throw std::out_of_range("BetterList: index " + std::to_string(i) + " outside capacity " +
                                std::to_string(Capacity()));
    }

    [[gnu::noinline]] void Grow() { ResizeBuffer(true, 1); }

    bool Overlaps(std::span<const T> source) const {
        if (!items) return false;
        std::less<const T*> before;
        const T* lo = items;
        const T* hi = limit;
        return before(source.data(), hi) && before(lo, source.data() + source.size());
    }

    void ResetSlots(int from, int to) {
        if constexpr (!std::is_trivially_copyable_v<T>) {
            std::fill(items + from, items + to, T{});
        }
    }

    void ResizeBuffer(bool expand, long long min) {
        detail::BufferPlan plan = detail::PlanBuffer(expand, buffer ? Capacity() : -1, min);
        const int size = Size();
        Pool& pool = Shared();
        BetterArray<T> fresh;
        {
            BufferPoolNode& node = GetCachedBufferPoolNode(plan.minLength, plan.desiredLength, plan.strict);
            if (!node.bufferPool.empty()) {
                fresh = std::move(node.bufferPool.front());
                pool.invalidNode.splice(pool.invalidNode.end(), node.bufferPool, node.bufferPool.begin());
            } else {
                fresh = std::make_shared<PooledArray<T>>(plan.desiredLength);
            }
        }
        if constexpr (std::is_trivially_copyable_v<T>)
            std::copy(items, items + size, fresh->data());
        else
            std::move(items, items + size, fresh->data());
        RecycleBuffer(TakeBuffer());
        Adopt(std::move(fresh), size);
    }

    static void RecycleBuffer(BetterArray<T> dirtyBuffer) {
        if (!dirtyBuffer) return;
        if constexpr (!std::is_trivially_copyable_v<T>) std::fill(dirtyBuffer->begin(), dirtyBuffer->end(), T{});
        int length = dirtyBuffer->Length();
        AppendBufferNode(GetCachedBufferPoolNode(length, length, true).bufferPool, std::move(dirtyBuffer));
    }

    static void AppendBufferNode(std::list<BetterArray<T>>& bufferPool, BetterArray<T> recyclingBuffer) {
        Pool& pool = Shared();
        if (!pool.invalidNode.empty()) {
            bufferPool.splice(bufferPool.end(), pool.invalidNode, std::prev(pool.invalidNode.end()));
            bufferPool.back() = std::move(recyclingBuffer);
        } else {
            bufferPool.push_back(std::move(recyclingBuffer));
        }
    }

    // The returned class is valid until the next lookup (a new class may move the others).
    static BufferPoolNode& GetCachedBufferPoolNode(int minLength, int desiredLength, bool strict) {
        const int now = engine::Time::FrameCount();
        CleanOldBuffer(now);
        Pool& pool = Shared();
        auto& map = pool.bufferMap;
        if (map.size > 0) {
            auto [i, found] = pool.Find(minLength);
            if (!strict)
                while (i < map.size && map.buffer[i].bufferPool.empty()) ++i;
            if (i < map.size && !(strict && !found)) {
                map.buffer[i].lastUsedFrame = now;
                return map.buffer[i];
            }
        }
        auto [i, found] = pool.Find(desiredLength);
        if (!found) map.Insert(i, CreateNewNode(desiredLength));
        map.buffer[i].lastUsedFrame = now;
        return map.buffer[i];
    }

    static BufferPoolNode CreateNewNode(int bufferLen) {
        BufferPoolNode node;
        node.bufferLength = bufferLen;
        node.lastUsedFrame = engine::Time::FrameCount();
        return node;
    }

    // One class per frame, round robin. Growth sizes (powers of two) stay pooled for good;
    // odd lengths from Trim and ToArray are dropped after CollectCondition idle frames.
    static void CleanOldBuffer(int now) {
        Pool& pool = Shared();
        if (pool.bufferMap.size == 0 || pool.lastCleanFrame == now) return;
        pool.lastCleanFrame = now;
        if (pool.collectIndex >= pool.bufferMap.size) pool.collectIndex = 0;
        BufferPoolNode& node = pool.bufferMap.buffer[pool.collectIndex++];
        if (detail::IsPowerOfTwo(node.bufferLength)) return;
        if (now - node.lastUsedFrame >= CollectCondition) {
            for (auto& idle : node.bufferPool) idle.reset();
            pool.invalidNode.splice(pool.invalidNode.end(), node.bufferPool);
            node.lastUsedFrame = now;
        }
    }

    void Adopt(BetterArray<T> array, int count) {
        buffer = std::move(array);
        items = buffer ? buffer->data() : nullptr;
        itemsEnd = items ? items + count : nullptr;
        limit = items ? items + buffer->Length() : nullptr;
    }

    BetterArray<T> TakeBuffer() {
        items = itemsEnd = limit = nullptr;
        return std::move(buffer);
    }

    BetterArray<T> buffer;
    // Views of buffer kept as pointers, like std::vector does: the hot paths touch no
    // shared_ptr, and storing an item cannot alias the end pointer, so Add stays in registers.
    T* items = nullptr;
    T* itemsEnd = nullptr;  // one past the last item in use
    T* limit = nullptr;     // one past the last slot
};

}  // namespace zorvan
