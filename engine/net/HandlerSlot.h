#pragma once
// Memory for one queued asio handler at a time, so a post made on every write allocates
// nothing once warm. Larger handlers, or a second one while the slot is taken, use the heap.
// Internal to engine/net.
#include <atomic>
#include <cstddef>
#include <new>

namespace zorvan::engine::detail {

class HandlerSlot {
public:
    void* Allocate(size_t size) {
        bool expected = false;
        if (size <= sizeof(storage) && used.compare_exchange_strong(expected, true)) return storage;
        return ::operator new(size);
    }
    void Deallocate(void* p) {
        if (p == storage)
            used.store(false);
        else
            ::operator delete(p);
    }

private:
    alignas(std::max_align_t) unsigned char storage[256];
    std::atomic<bool> used{false};
};

template <typename T>
struct SlotAllocator {
    using value_type = T;

    explicit SlotAllocator(HandlerSlot& slot) : slot(&slot) {}
    template <typename U>
    SlotAllocator(const SlotAllocator<U>& other) : slot(other.slot) {}

    T* allocate(size_t n) { return static_cast<T*>(slot->Allocate(n * sizeof(T))); }
    void deallocate(T* p, size_t) { slot->Deallocate(p); }
    template <typename U>
    bool operator==(const SlotAllocator<U>& other) const {
        return slot == other.slot;
    }

    HandlerSlot* slot;
};

}  // namespace zorvan::engine::detail
