#pragma once
// A map keyed by name that keeps the order entries were added in and ignores ASCII case on
// lookup: the registry's snapshot and every manifest walk follow that order.
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/content/ContentNames.h"

namespace zorvan {

template <typename V>
class NameMap {
public:
    struct Entry {
        std::string Key;
        V Value;
    };

    size_t Count() const { return entries.size(); }
    bool Empty() const { return entries.empty(); }

    const V* Find(std::string_view key) const {
        auto it = index.find(engine::LowerAscii(key));
        return it == index.end() ? nullptr : &entries[it->second].Value;
    }
    V* Find(std::string_view key) {
        auto it = index.find(engine::LowerAscii(key));
        return it == index.end() ? nullptr : &entries[it->second].Value;
    }
    // The value under key, or a default-made one.
    V Get(std::string_view key) const {
        const V* v = Find(key);
        return v ? *v : V{};
    }
    bool Contains(std::string_view key) const { return index.count(engine::LowerAscii(key)) != 0; }

    // False, leaving the map unchanged, when the key is present (case ignored).
    bool TryAdd(std::string key, V value) {
        auto [it, added] = index.try_emplace(engine::LowerAscii(key), entries.size());
        if (!added) return false;
        entries.push_back({std::move(key), std::move(value)});
        return true;
    }
    // Adds even when the key collides; lookups then find the first such entry.
    void Append(std::string key, V value) {
        index.try_emplace(engine::LowerAscii(key), entries.size());
        entries.push_back({std::move(key), std::move(value)});
    }
    bool Remove(std::string_view key) {
        auto it = index.find(engine::LowerAscii(key));
        if (it == index.end()) return false;
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(it->second));
        Reindex();
        return true;
    }
    void Clear() {
        entries.clear();
        index.clear();
    }

    typename std::vector<Entry>::const_iterator begin() const { return entries.begin(); }
    typename std::vector<Entry>::const_iterator end() const { return entries.end(); }

private:
    void Reindex() {
        index.clear();
        for (size_t i = 0; i < entries.size(); ++i) index.try_emplace(engine::LowerAscii(entries[i].Key), i);
    }

    std::vector<Entry> entries;
    std::unordered_map<std::string, size_t> index;  // folded key -> first entry
};

}  // namespace zorvan
