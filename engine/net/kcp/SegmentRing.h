/*
 * Keeps its elements in a circular array: element i lives in slot (head + i) & mask, which wraps
 * because the array size is a power of two and mask is one less. With 8 slots and head at 6,
 * element 3 is in slot 1. Indexing, Front and PopFront check nothing, so the caller must keep i
 * below Size() and the ring non-empty.
 */
#pragma once
// Double-ended queue over one power-of-two array: sliding windows of segments without the
// block allocations of std::deque. Internal to the KCP core.
#include <cstddef>
#include <utility>
#include <vector>

namespace zorvan::engine::detail {

template <typename T>
class SegmentRing {
public:
    size_t Size() const { return count; }
    bool Empty() const { return count == 0; }

    T& operator[](size_t i) { return slots[(head + i) & mask]; }
    const T& operator[](size_t i) const { return slots[(head + i) & mask]; }
    T& Front() { return slots[head]; }
    const T& Front() const { return slots[head]; }

    void PushBack(T value) {
        if (count == slots.size()) Grow(count == 0 ? 8 : count * 2);
        slots[(head + count) & mask] = std::move(value);
        ++count;
    }

    T PopFront() {
        T value = std::move(slots[head]);
        // Overwriting the moved-from slot releases whatever it still owns now, not when the slot
        // is next filled.
        slots[head] = T();
        head = (head + 1) & mask;
        --count;
        return value;
    }

    void Reserve(size_t capacity) {
        if (capacity > slots.size()) Grow(capacity);
    }

private:
    void Grow(size_t wanted) {
        size_t capacity = 8;
        while (capacity < wanted) capacity *= 2;
        std::vector<T> bigger(capacity);
        // Copies in queue order using the old head and mask, so those two may change only after
        // this loop.
        for (size_t i = 0; i < count; ++i) bigger[i] = std::move((*this)[i]);
        slots = std::move(bigger);
        head = 0;
        mask = capacity - 1;
    }

    std::vector<T> slots;
    size_t head = 0;
    size_t count = 0;
    size_t mask = 0;
};

}  // namespace zorvan::engine::detail
