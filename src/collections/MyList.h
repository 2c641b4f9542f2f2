#pragma once
// A list that keeps items unique on Add and tells listeners about every item that Add, Remove
// or Clear moves in or out. The other operations (Insert, assignment by index, RemoveAt, Sort)
// change the contents silently and skip the uniqueness rule. Main thread only.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Event.h"

namespace zorvan {

template <typename T>
class MyList {
public:
    using Listeners = engine::Event<bool, const T&>;
    // (added, value), called over a snapshot of the listeners.
    Listeners myListChangedEvent;

    void Add(const T& item) {
        if (Contains(item)) return;
        items.push_back(item);
        Notify(true, item);
    }

    bool Remove(const T& item) {
        auto it = std::find(items.begin(), items.end(), item);
        if (it == items.end()) return false;
        T removed = std::move(*it);  // item may be a reference into this list
        items.erase(it);
        Notify(false, removed);
        return true;
    }

    // Notices go out after the list is empty, in the former order.
    void Clear() {
        std::vector<T> former;
        former.swap(items);
        for (const T& x : former) Notify(false, x);
    }

    void Notify(bool added, const T& value) { myListChangedEvent.InvokeSnapshot(added, value); }

    int Count() const { return static_cast<int>(items.size()); }
    bool Contains(const T& item) const { return std::find(items.begin(), items.end(), item) != items.end(); }
    int IndexOf(const T& item) const {
        auto it = std::find(items.begin(), items.end(), item);
        return it == items.end() ? -1 : static_cast<int>(it - items.begin());
    }

    T& operator[](int index) { return items[Checked(index, Count() - 1)]; }
    const T& operator[](int index) const { return items[Checked(index, Count() - 1)]; }

    void Insert(int index, T item) { items.insert(items.begin() + Checked(index, Count()), std::move(item)); }
    void RemoveAt(int index) { items.erase(items.begin() + Checked(index, Count() - 1)); }
    template <typename Less = std::less<T>>
    void Sort(Less less = {}) {
        std::stable_sort(items.begin(), items.end(), less);
    }

    const std::vector<T>& Items() const { return items; }
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }

private:
    static size_t Checked(int index, int highest) {
        if (index < 0 || index > highest)
            throw std::out_of_range("MyList: index " + std::to_string(index) + " outside 0.." + std::to_string(highest));
        return static_cast<size_t>(index);
    }

    std::vector<T> items;
};

}  // namespace zorvan
