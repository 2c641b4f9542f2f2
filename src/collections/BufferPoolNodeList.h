#pragma once
// The minimal growable list that holds a pool's size classes: doubles from 4, never shrinks.
#include <algorithm>
#include <memory>
#include <utility>

namespace zorvan {

template <typename T>
class BufferPoolNodeList {
public:
    std::unique_ptr<T[]> buffer;
    int size = 0;

    void Add(T item) {
        if (!buffer || size == capacity) EnsureCapacity();
        buffer[size++] = std::move(item);
    }

    // 0 <= index < size shifts the tail up; any other index appends.
    void Insert(int index, T item) {
        if (!buffer || size == capacity) EnsureCapacity();
        if (index >= 0 && index < size) {
            std::move_backward(buffer.get() + index, buffer.get() + size, buffer.get() + size + 1);
            buffer[index] = std::move(item);
            ++size;
        } else {
            buffer[size++] = std::move(item);
        }
    }

    int Count() const { return size; }

    void EnsureCapacity() {
        int grown = capacity == 0 ? 4 : capacity * 2;
        auto next = std::make_unique<T[]>(grown);
        std::move(buffer.get(), buffer.get() + size, next.get());
        buffer = std::move(next);
        capacity = grown;
    }

private:
    int capacity = 0;
};

}  // namespace zorvan
