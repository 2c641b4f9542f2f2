#pragma once
// Ordered callback list. Handlers may add or remove handlers (themselves included) while
// the event runs: added ones run from the next Invoke on; removed ones are skipped by
// Invoke, and still called by InvokeSnapshot, which calls every handler present at its start.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zorvan::engine {

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Token = uint64_t;

    Token Add(Handler handler) {
        if (!handler) return 0;
        Token token = ++lastToken;
        entries.push_back(std::make_shared<Entry>(Entry{token, std::move(handler), true}));
        return token;
    }

    void Remove(Token token) {
        for (auto& e : entries)
            if (e->token == token) Retire(*e);
        Compact();
    }

    void Clear() {
        for (auto& e : entries) Retire(*e);
        Compact();
    }

    size_t Count() const {
        size_t n = 0;
        for (const auto& e : entries) n += e->live ? 1 : 0;
        return n;
    }

    void Invoke(Args... args) { Run(false, args...); }
    void InvokeSnapshot(Args... args) { Run(true, args...); }

private:
    struct Entry {
        Token token;
        Handler handler;
        bool live;
        uint64_t removedAt = 0;  // the run count when removed: snapshots begun before still call it
    };

    void Retire(Entry& e) {
        if (!e.live) return;
        e.live = false;
        e.removedAt = runs;
    }

    void Run(bool snapshot, Args... args) {
        ++depth;
        const uint64_t start = ++runs;
        const size_t n = entries.size();
        for (size_t i = 0; i < n; ++i) {
            std::shared_ptr<Entry> e = entries[i];  // keeps the handler alive if it removes itself
            if (e->live || (snapshot && e->removedAt >= start)) e->handler(args...);
        }
        --depth;
        Compact();
    }

    void Compact() {
        if (depth > 0) return;
        std::erase_if(entries, [](const std::shared_ptr<Entry>& e) { return !e->live; });
    }

    std::vector<std::shared_ptr<Entry>> entries;
    Token lastToken = 0;
    int depth = 0;
    uint64_t runs = 0;
};

}  // namespace zorvan::engine
